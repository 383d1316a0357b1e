#pragma once

#include "platform/MessageTarget.h"

#include <cstdint>
#include <string>

class CLiveOption;
class QWidget;

// What the main window calls of the subsystems around it: the network side,
// the application, and the dialogs of the account, album and contact
// windows. Each answer defaults to doing nothing (a question to "no", a
// dialog to cancelled), so a part that is not wired in changes nothing.
class IFrameHost {
public:
    virtual ~IFrameHost() = default;

    // The user's own status is not "0000".
    virtual bool IsOnline() { return false; }
    // An own album is public or private.
    virtual bool IsSharingAlbums() { return false; }
    // Media files are being prepared for sharing.
    virtual bool IsTranscoding() { return false; }
    // The system says the machine works offline.
    virtual bool IsWorkingOffline() { return false; }

    // The frame's timers: 1, 2 and 3.
    virtual void PollPendingActions() {}
    virtual void ExpireIdleWriters() {}
    virtual void PollContactsOnlineStatus() {}
    // What the automatic sign-in starts besides it. The watched folders'
    // changes go to the target as the message.
    virtual void RegisterWatchedFolderNotifications(platform::MessageTargetRef /*target*/, std::uint32_t /*message*/)
    {
    }
    virtual void StartTranscoding() {}

    // The application: the network watcher goes with the frame's close;
    // switching the user runs later on the UI thread.
    virtual void UnsubscribeNetworkEvents() {}
    virtual void SwitchUser() {}
    // The frame has closed for good: the message loop ends.
    virtual void QuitMessageLoop() {}

    // A modal dialog is in front (the sign-in, sign-out or any other).
    virtual bool IsDialogInForeground() { return false; }
    // The sign-in dialog: its result (IDOK, IDCANCEL or 200 for another
    // account). It stores the password and "AutoLogin" itself.
    virtual int RunSignInDialog(QWidget* /*parent*/) { return 2; }
    // The sign-out dialog, modal: tells contacts and server, ends offline.
    virtual void RunSignOut(QWidget* /*parent*/) {}
    // The confirmation with its don't-ask-again box bound to the key of the
    // store; true for Yes.
    virtual bool Confirm(unsigned /*stringId*/, const char* /*key*/, CLiveOption& /*settings*/, QWidget* /*parent*/)
    {
        return false;
    }
    // The program's message dialog, without parent.
    virtual void ShowMessage(unsigned /*stringId*/) {}
    virtual void ShowMessageText(const std::string& /*text*/) {}
    // The system's error box, captioned with the product name.
    virtual void ShowErrorMessageBox(const std::string& /*text*/) {}
    // Offers the update (mandatory for kind 2); true when it was started.
    virtual bool RunProductUpdate(QWidget* /*parent*/, const std::string& /*url*/, int /*kind*/) { return false; }
    // The click on a balloon of kind 1000: the contact pane's follow-up.
    virtual void OnContactBalloonClicked() {}
};
