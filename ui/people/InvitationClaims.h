#pragma once

#include <functional>
#include <string>
#include <vector>

class CT_InBox;

// Coupons of accepted invitations: the server's, which wait in the list of
// netcore/requests/PendingServerCoupons.h until the server has answered their
// claim, and the inviter's, claimed with a peer request. The inviter's side
// of such a claim runs on the core's workers.
// The coupon waits in the list until the server answers its claim, so that
// a claim that fails or is never answered goes again at the next sign-in.
// Sent at once while signed in.
void ClaimServerCoupon(const std::string& coupon);

// "0000", "1003" and "1004": an invitation of such a batch grants nothing.
bool IsBatchClosed(const std::string& batchStatus);
// A member accepted an invitation of this user's: the first acceptance of a
// private album's invitation grants its top-level album, others make the
// claimer a contact; the recipient's counters go up either way.
void HandleClaimCoupon(const std::string& claimer, const std::string& coupon, const std::string& userName,
                       const std::string& alias, const std::string& claimCode);

// The peer request ClaimCoupon to the inviter (the first 32 characters of
// its client GUID), answered on the client-reply event within 60 seconds.
// ClaimCode "0002": the claimer saw the inviter online; "0001": the web
// album. True when the core took it (never while signed out).
bool SendClaimCoupon(const std::string& inviter, const std::string& coupon, const std::string& userName,
                     const std::string& alias, const std::string& claimCode);
// Sends the inviter's claim with SendClaimCoupon's arguments; true when it
// went out.
using ClaimSender = std::function<bool(const std::string& inviter, const std::string& coupon,
                                       const std::string& userName, const std::string& alias,
                                       const std::string& claimCode)>;
// The user accepts an album invitation of the inbox (what the inbox window
// runs on a double click; safe on any thread but the database's): the
// inviter becomes a contact, the item's server coupon is claimed (or waits
// for the next sign-in) and the inviter is told with sendClaim. True when
// the inviter's claim went out.
bool AcceptInvitation(const CT_InBox& item, const ClaimSender& sendClaim = SendClaimCoupon);
