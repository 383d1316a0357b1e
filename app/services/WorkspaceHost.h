#pragma once

#include <string>

// What the album, contact and search panes call of the workspace pane, the
// middle column of the main window.
class IWorkspaceHost {
public:
    virtual ~IWorkspaceHost() = default;
    // Opens the search pane; nothing when it is open already.
    virtual void ShowSearchPane() = 0;
    // Thumbnail style 1 to 4 or 6, stored and shown.
    virtual void SetThumbStyle(int style) = 0;
    // Sort key 1 to 5, stored and applied.
    virtual void SetSortBy(int key) = 0;
    // The thumbnails when the view has a collection, else the blank page.
    virtual void ShowThumbnailsOrBlank() = 0;
    // The title strip's two lines, repainted.
    virtual void SetTitle(const std::string& title, const std::string& subtitle) = 0;
};
