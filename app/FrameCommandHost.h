#pragma once

#include <string>

class QWidget;

// What the main window's commands and messages (CFrameCommands) need of the
// frame and of the panes inside it. The frame implements it; every call is
// made on the UI thread.
class IFrameCommandHost {
public:
    virtual ~IFrameCommandHost() = default;

    // The frame window: owner of the menus and parent of its dialogs.
    virtual QWidget* FrameWindow() = 0;

    // Sign-in and closing.
    virtual bool IsSignedIn() = 0;
    // A sign-in attempt runs (the frame holds a sign-in controller).
    virtual bool IsSignInInProgress() = 0;
    // 1 when an attempt was started or runs already, 0 when the user cancelled.
    virtual int SignIn(bool allowAutomatic, bool silent) = 0;
    // The sign-out dialog, when signed in.
    virtual void SignOut() = 0;
    // Closes this frame for the profile choice (the application's switch).
    virtual void RequestSwitchUser() = 0;
    // The close handling, as the close box (nothing marked for exit).
    virtual void CloseFrame() = 0;
    // The tray's Exit: marked for exit, then the close handling.
    virtual void ExitFromTray() = 0;
    // Restored when minimised, shown when hidden, brought to the front.
    virtual void OpenMainWindow() = 0;

    // Status bar and tool-tip.
    virtual bool HasStatusBar() = 0;
    virtual void SetStatusPaneText(int pane, const std::string& text) = 0;
    virtual void HideToolTip() = 0;

    // Main pane: the side columns and the activity pane below.
    virtual bool IsAlbumPaneHidden() = 0;
    virtual bool IsContactPaneHidden() = 0;
    virtual void ToggleAlbumPane() = 0;
    virtual void ToggleContactPane() = 0;
    virtual void HideSidePanes() = 0;
    virtual void ShowSidePanes() = 0;
    virtual bool IsActivityPaneCollapsed() = 0;
    virtual void SetActivityPaneCollapsed(bool collapsed) = 0;

    // Workspace and main container pane.
    // Opens or closes the search pane as its own button does; nothing
    // without a workspace pane.
    virtual void ToggleSearchPane() = 0;
    virtual void SetThumbStyle(int style) = 0;
    virtual bool IsPictureViewActive() = 0;
    virtual bool IsThumbViewActive() = 0;
    // The picture viewer between its pane and full screen.
    virtual void TogglePictureFullScreen() = 0;
    virtual void SelectAllThumbs() = 0;
    // The container pane's empty page.
    virtual void ShowBlankPage() = 0;

    // Album and contact panes.
    virtual void SortAlbumGroups() = 0;
    virtual void ReselectCurrentAlbum() = 0;
    // The watches of the watched folders made anew from the stored list.
    virtual void RegisterWatchedFolders() = 0;
    // The album that a share command acts on (empty when none).
    virtual std::string ShareAlbumGuid() = 0;
    // The panes' "more" buttons, below which their menus open; null when
    // there is no such pane.
    virtual QWidget* AlbumMoreButton() = 0;
    virtual QWidget* ContactMoreButton() = 0;
};
