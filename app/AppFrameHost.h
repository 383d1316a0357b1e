#pragma once

#include "app/FrameHost.h"

#include <memory>

class CVadroApp;
class CWatchedFolderRegistration;
class QObject;
namespace platform {
class QtCallQueue;
}

// The main window's host in the program: the network core's status and
// polls, the application's loop and user switch, and the program's dialogs.
// The dialogs of the windows not built yet answer as cancelled, with one
// log line each.
class CAppFrameHost : public IFrameHost {
public:
    explicit CAppFrameHost(CVadroApp& app);
    ~CAppFrameHost() override;

    // The core of the application's network services.
    VadroNetCore* Core() const override;

    bool IsOnline() override;
    // An own album (not a download album) is public or private.
    bool IsSharingAlbums() override;
    bool IsTranscoding() override;
    // The network manager's networking is switched off.
    bool IsWorkingOffline() override;
    void PollPendingActions() override;
    // Stops the media writers whose peers stopped taking data.
    void ExpireIdleWriters() override;
    void PollContactsOnlineStatus() override;
    // The session's watcher watches the watched folders (read anew each time).
    void RegisterWatchedFolderNotifications(platform::MessageTargetRef target, std::uint32_t message) override;
    void StartTranscoding() override;
    void UnsubscribeNetworkEvents() override;
    void SwitchUser() override;
    void QuitMessageLoop() override;
    // The application's running core.
    int RunSignInDialog(QWidget* parent) override;
    void RunSignOut(QWidget* parent) override;
    bool Confirm(unsigned stringId, const char* key, CLiveOption& settings, QWidget* parent) override;
    void ShowMessage(unsigned stringId) override;
    void ShowMessageText(const std::string& text) override;
    void ShowErrorMessageBox(const std::string& text) override;
    bool RunProductUpdate(QWidget* parent, const std::string& url, int kind) override;
    // The contact pane's new-inbox balloon opens the inbox.
    void OnContactBalloonClicked() override;

private:
    CVadroApp& m_app;
    std::unique_ptr<QObject> m_receiver;
    std::unique_ptr<platform::QtCallQueue> m_calls;
    std::unique_ptr<CWatchedFolderRegistration> m_watchedFolders;
};
