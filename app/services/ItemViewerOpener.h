#pragma once

#include <string>
#include <vector>

class QWidget;

// Opens the modal item viewer ("Mini Viewer") for the windows that stand
// below it (albums, contacts, history, inbox, the thumbnail preview); the
// application makes one current (CurrentInstance) while its frame lives.
// UI thread.
class IItemViewerOpener {
public:
    virtual ~IItemViewerOpener() = default;
    // One file by its GUID text; nothing when the file has no local path.
    virtual void OpenItemViewer(QWidget* parent, const std::string& fileGuid) = 0;
    // A list of file GUIDs to step through, from the first; the list stays
    // the caller's.
    virtual void OpenItemViewerForList(QWidget* parent, const std::vector<std::string>& fileGuids) = 0;
};
