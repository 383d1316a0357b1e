#pragma once

#include "app/services/NetworkCoreSource.h"
#include "platform/MessageTarget.h"

#include <cstdint>
#include <string>

class CLiveOption;
class QWidget;

// What the main window calls of the subsystems around it: the network side
// (the running core among it), the application, and the dialogs of the
// account, album and contact windows.
class IFrameHost : public INetworkCoreSource {
public:
    virtual ~IFrameHost() = default;

    // The user's own status is not "0000".
    virtual bool IsOnline() = 0;
    // An own album is public or private.
    virtual bool IsSharingAlbums() = 0;
    // Media files are being prepared for sharing.
    virtual bool IsTranscoding() = 0;
    // The system says the machine works offline.
    virtual bool IsWorkingOffline() = 0;

    // The frame's timers: 1, 2 and 3.
    virtual void PollPendingActions() = 0;
    virtual void ExpireIdleWriters() = 0;
    virtual void PollContactsOnlineStatus() = 0;
    // What the automatic sign-in starts besides it. The watched folders'
    // changes go to the target as the message.
    virtual void RegisterWatchedFolderNotifications(platform::MessageTargetRef target, std::uint32_t message) = 0;
    virtual void StartTranscoding() = 0;

    // The application: the network watcher goes with the frame's close;
    // switching the user runs later on the UI thread.
    virtual void UnsubscribeNetworkEvents() = 0;
    virtual void SwitchUser() = 0;
    // The frame has closed for good: the message loop ends.
    virtual void QuitMessageLoop() = 0;

    // The sign-in dialog: its result (IDOK, IDCANCEL or 200 for another
    // account). It stores the password and "AutoLogin" itself.
    virtual int RunSignInDialog(QWidget* parent) = 0;
    // The sign-out dialog, modal: tells contacts and server, ends offline.
    virtual void RunSignOut(QWidget* parent) = 0;
    // The confirmation with its don't-ask-again box bound to the key of the
    // store; true for Yes.
    virtual bool Confirm(unsigned stringId, const char* key, CLiveOption& settings, QWidget* parent) = 0;
    // The program's message dialog, without parent.
    virtual void ShowMessage(unsigned stringId) = 0;
    virtual void ShowMessageText(const std::string& text) = 0;
    // The system's error box, captioned with the product name.
    virtual void ShowErrorMessageBox(const std::string& text) = 0;
    // Offers the update (mandatory for kind 2); true when it was started.
    virtual bool RunProductUpdate(QWidget* parent, const std::string& url, int kind) = 0;
    // The click on a balloon of kind 1000: the contact pane's follow-up.
    virtual void OnContactBalloonClicked() = 0;
};
