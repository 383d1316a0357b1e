#pragma once

#include "app/FrameHost.h"

#include <string>

namespace tulk::test {

// A main window whose surroundings do nothing: offline without a network
// core, nothing shared or transcoding, every question answered "no" and
// every dialog cancelled.
// Recording hosts derive from it and override what they record.
class NullFrameHost : public IFrameHost {
public:
    VadroNetCore* Core() const override { return nullptr; }
    bool IsOnline() override { return false; }
    bool IsSharingAlbums() override { return false; }
    bool IsTranscoding() override { return false; }
    bool IsWorkingOffline() override { return false; }
    void PollPendingActions() override {}
    void ExpireIdleWriters() override {}
    void PollContactsOnlineStatus() override {}
    void RegisterWatchedFolderNotifications(platform::MessageTargetRef, std::uint32_t) override {}
    void StartTranscoding() override {}
    void UnsubscribeNetworkEvents() override {}
    void SwitchUser() override {}
    void QuitMessageLoop() override {}
    int RunSignInDialog(QWidget*) override { return 2; } // IDCANCEL
    void RunSignOut(QWidget*) override {}
    bool Confirm(unsigned, const char*, CLiveOption&, QWidget*) override { return false; }
    void ShowMessage(unsigned) override {}
    void ShowMessageText(const std::string&) override {}
    void ShowErrorMessageBox(const std::string&) override {}
    bool RunProductUpdate(QWidget*, const std::string&, int) override { return false; }
    void OnContactBalloonClicked() override {}
};

} // namespace tulk::test
