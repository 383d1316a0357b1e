#pragma once

#include <string>
#include <vector>

class CBaseCollection;
class CThumbViewer;
class QKeyEvent;

// Which of its three views the main container pane shows.
enum ContainerViewMode : int {
    ViewNone = -1,     // only between construction and creation
    ViewHtml = 0,      // the HTML page view
    ViewPicture = 1,   // the picture viewer
    ViewThumbnails = 2 // the thumbnail view
};

// The main container pane as the album, contact and search windows reach it
// (through the frame's accessors). UI thread only.
class IMainContainerPane {
public:
    virtual ~IMainContainerPane() = default;

    virtual int GetViewMode() const = 0;
    virtual CThumbViewer* GetThumbViewer() = 0;
    virtual void SetViewMode(int mode) = 0;
    // Attaches the thumbnail view to the collection; with the flag the view
    // is shown.
    virtual void ShowCollection(CBaseCollection* collection, bool switchToThumbnails) = 0;
    virtual void ShowBlankPage() = 0;
    // Whether the thumbnail view is shown and lists this collection.
    virtual bool IsShowingCollection(const CBaseCollection* collection) const = 0;
    virtual void SelectAllThumbs() = 0;
    // In the picture viewer the key of the shown picture, in the thumbnail
    // view the keys of the selected items in view order, else none.
    virtual void GetSelectedFileGuids(std::vector<std::string>& guids) const = 0;
    // Over the selected files: all the user's own (flag set) or all others'.
    virtual bool AreAllSelectedFiles(bool own) const = 0;
    virtual bool AreAllSelectedRemote() const = 0;
    virtual bool IsShowingSearchResults() const = 0;
    virtual bool IsShowingContactAlbum() const = 0;
    // A key pressed elsewhere in the main window, with its modifiers.
    virtual void ForwardKey(const QKeyEvent& event) = 0;
};
