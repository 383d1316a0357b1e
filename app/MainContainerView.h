#pragma once

class CGuidList;

// What the workspace and main panes ask of the main container pane in the
// middle of the workspace: which view it shows and which files are selected
// there. The container pane implements it; a container that does not shows
// nothing and has nothing selected.
class IMainContainerView {
public:
    // The view modes: none before creation, the HTML page, the picture viewer
    // and the thumbnail view.
    static constexpr int kViewNone = -1;
    static constexpr int kViewHtml = 0;
    static constexpr int kViewPicture = 1;
    static constexpr int kViewThumbnails = 2;

    virtual ~IMainContainerView() = default;
    virtual int GetViewMode() const = 0;
    virtual void SetViewMode(int mode) = 0;
    virtual void ShowBlankPage() = 0;
    // The keys of the shown picture or of the selected thumbnails.
    virtual void GetSelectedFileGuids(CGuidList& keys) const = 0;
    virtual bool IsShowingSearchResults() const = 0;
    // Every selected file belongs to someone else (true for no selection).
    virtual bool AreAllSelectedRemote() const = 0;
    // A key the main pane did not handle, for the shown view.
    virtual void ForwardKey(int key) = 0;
};
