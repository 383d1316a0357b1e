#pragma once

#include <string>

// What the inbox window needs of the program around it: the sign-in check,
// the inviter's claim of an accepted invitation, the contact pane and the
// chat windows. The application implements it over its frame.
class IInboxDlgHost {
public:
    virtual ~IInboxDlgHost() = default;

    // True when signed in; otherwise offers the sign-in and answers false.
    virtual bool CheckSignedIn() = 0;
    // The peer request "ClaimCoupon" to the inviter (its first 32 characters);
    // true when it went out.
    virtual bool SendClaimCoupon(const std::string& inviter, const std::string& coupon, const std::string& userName,
                                 const std::string& alias, const std::string& claimCode) = 0;
    // Shows the inviter's album in the contact pane.
    virtual void BrowseToInvitedAlbum(const std::string& inviter, const std::string& albumGuid) = 0;
    // The contact's chat window, brought to the front.
    virtual void OpenChat(const std::string& contactGuid) = 0;
};
