/*
 * Stands in for the main frame where a test drives code through IFrameCommandHost. Queries answer
 * from public fields that the test can set beforehand. Pane changes and status texts write to
 * those same fields, so later queries and the test see the result, while the other actions only
 * append a line to `calls`. Arguments that are logged become part of that line, and tests match it
 * as exact text.
 */
#pragma once

#include "app/FrameCommandHost.h"

#include <map>
#include <string>
#include <vector>

// A frame and its panes as plain state; records what the commands asked.
class FakeFrameCommandHost : public IFrameCommandHost {
public:
    QWidget* FrameWindow() override { return window; }
    bool IsSignedIn() override { return signedIn; }
    bool IsSignInInProgress() override { return signingIn; }
    int SignIn(bool allowAutomatic, bool silent) override
    {
        // The flags print as digits: SignIn(true, false) logs "SignIn 10". signedIn does not
        // change, so a test that needs a signed-in frame sets it itself.
        Call("SignIn " + std::to_string(allowAutomatic) + std::to_string(silent));
        return 1;
    }
    void SignOut() override { Call("SignOut"); }
    void RequestSwitchUser() override { Call("RequestSwitchUser"); }
    void CloseFrame() override { Call("CloseFrame"); }
    void ExitFromTray() override { Call("ExitFromTray"); }
    void OpenMainWindow() override { Call("OpenMainWindow"); }
    bool HasStatusBar() override { return statusBar; }
    // Keeps the last text of each pane; an earlier one is overwritten.
    void SetStatusPaneText(int pane, const std::string& text) override { panes[pane] = text; }
    void HideToolTip() override { Call("HideToolTip"); }
    bool IsAlbumPaneHidden() override { return albumPaneHidden; }
    bool IsContactPaneHidden() override { return contactPaneHidden; }
    // The toggles leave no entry in `calls`; a test reads the flag instead.
    void ToggleAlbumPane() override { albumPaneHidden = !albumPaneHidden; }
    void ToggleContactPane() override { contactPaneHidden = !contactPaneHidden; }
    // Sets both flags whatever they were, so hiding and then showing ends with both panes visible,
    // even if one was hidden before.
    void HideSidePanes() override { albumPaneHidden = contactPaneHidden = true; }
    void ShowSidePanes() override { albumPaneHidden = contactPaneHidden = false; }
    bool IsActivityPaneCollapsed() override { return activityCollapsed; }
    void SetActivityPaneCollapsed(bool collapsed) override { activityCollapsed = collapsed; }
    void ToggleSearchPane() override { Call("ToggleSearchPane"); }
    void SetThumbStyle(int style) override { Call("SetThumbStyle " + std::to_string(style)); }
    bool IsPictureViewActive() override { return pictureView; }
    bool IsThumbViewActive() override { return thumbView; }
    void TogglePictureFullScreen() override { Call("TogglePictureFullScreen"); }
    void SelectAllThumbs() override { Call("SelectAllThumbs"); }
    void ShowBlankPage() override { Call("ShowBlankPage"); }
    void SortAlbumGroups() override { Call("SortAlbumGroups"); }
    void ReselectCurrentAlbum() override { Call("ReselectCurrentAlbum"); }
    void RegisterWatchedFolders() override { Call("RegisterWatchedFolders"); }
    std::string ShareAlbumGuid() override { return shareAlbum; }
    QWidget* AlbumMoreButton() override { return nullptr; }
    QWidget* ContactMoreButton() override { return nullptr; }

    void Call(const std::string& what) { calls.push_back(what); }
    // Compares whole lines: after SignIn(true, false), Count("SignIn 10") is 1 and Count("SignIn")
    // is 0.
    int Count(const std::string& what) const
    {
        int count = 0;
        for (const std::string& call : calls)
            count += call == what ? 1 : 0;
        return count;
    }

    // Stays the test's own: the fake hands the pointer out and never deletes it.
    QWidget* window = nullptr;
    bool signedIn = false;
    bool signingIn = false;
    bool statusBar = true;
    bool albumPaneHidden = false;
    bool contactPaneHidden = false;
    bool activityCollapsed = false;
    bool pictureView = false;
    bool thumbView = false;
    std::string shareAlbum;
    std::map<int, std::string> panes;
    std::vector<std::string> calls;
};
