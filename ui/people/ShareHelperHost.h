#pragma once

#include "ui/people/ShareRecipient.h"

#include <string>
#include <vector>

// What the share helper needs of the program's windows and network: the
// sign-in state and its prompt, the suggest-add dialog and the quick share
// dialog. The application implements it over its frame and dialogs.
class IShareHelperHost {
public:
    virtual ~IShareHelperHost() = default;

    virtual bool IsSignInInProgress() = 0;
    virtual bool IsOnline() = 0;
    // The sign-in prompt; true when the member chose to sign in.
    virtual bool ConfirmSignIn() = 0;
    // Starts a sign-in in the background: stored credentials when automatic
    // sign-in is on, else the sign-in dialog.
    virtual void SignIn() = 0;
    // The suggest-add dialog and what its choice runs (the album dialog or
    // the folder scan); the new album's GUID when the album dialog made one.
    virtual std::string SuggestAddAlbum() = 0;
    // Runs the quick share dialog with the album preselected (empty: none);
    // true when it shared.
    virtual bool RunQuickShare(const std::string& albumGuid, const std::vector<ShareRecipient>& recipients) = 0;
};
