/*
 * Carries out both ends of an invitation coupon. On the invited side AcceptInvitation adds the
 * inviter as a contact, claims the server coupon if the item has one, and sends the peer claim
 * through the given sender, whose shape SendClaimCoupon fits. On the inviting side
 * HandleClaimCoupon finds the invitation, gives the claimer an album permit or adds a contact,
 * counts the view and fires the notice. Signed out, a server coupon stays on the pending list,
 * while SendClaimCoupon refuses at once.
 */
#include "ui/people/InvitationClaims.h"

#include "core/settings/LiveOption.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumTree.h"
#include "database/people/BlockedContacts.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/inbox/InvitationCmds.h"
#include "database/tables/Tables.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/requests/PendingServerCoupons.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerChatMessages.h"
#include "protocol/UploadCapacityMessages.h"
#include "ui/people/InvitationNotices.h"

#include <memory>
#include <optional>

namespace {

constexpr int kClaimTimeoutSeconds = 60;

struct ClaimedInvite {
    std::string batchGuid;
    std::string inviteType;
    std::string batchStatus;
    std::string albumGuid;
    // Empty while the record holds no client GUID, which HandleClaimCoupon takes as a first claim.
    std::string firstClaimer;
};

// The invitation record of the coupon and its batch, read in one command;
// nothing when either is missing.
std::optional<ClaimedInvite> ReadClaimedInvite(const std::string& coupon)
{
    // DB_Call wraps the answer in an optional of its own; the value_or at the end turns a command
    // that did not run into the same empty answer as a missing row.
    return DB_Call([&coupon](CLiveDB& database) -> std::optional<ClaimedInvite> {
               CT_InviteRecord record;
               CGetInviteCmd readRecord(coupon, &record);
               // The empty coupon is ruled out before any read, and the key is compared afterwards
               // so that a record not filled with this coupon is refused.
               if (coupon.empty() || readRecord.Execute(database) == 0 || record.InviteGUID.GetValue() != coupon)
                   return std::nullopt;
               const std::string batchGuid = record.BatchGUID.GetValue();
               CT_InviteBatch batch;
               CSimpleSelectCmd readBatch(&batch, &batch.BatchGUID, batchGuid);
               if (batchGuid.empty() || readBatch.Execute(database) == 0 || batch.BatchGUID.GetValue() != batchGuid)
                   return std::nullopt;
               return ClaimedInvite{batchGuid, batch.InviteType.GetValue(), batch.BatchStatus.GetValue(),
                                    batch.AlbumGUID.GetValue(), record.InviteStatus_ClientGuidCreated.GetValue()};
           }).value_or(std::nullopt);
}

void GrantTopLevelAlbum(const std::string& albumGuid, const std::string& claimer)
{
    std::string top;
    // The permit goes to the top of the tree: the album itself if it is there already, else the
    // one looked up. A failed lookup clears the text, and then no permit is written.
    if (DB_IsTopLevelAlbumGuid(albumGuid) != 0)
        top = albumGuid;
    else if (DB_GetTopLevelAlbumGuid(albumGuid, &top) == 0)
        top.clear();
    if (!top.empty())
        (void)DB_AddAlbumPermit(0, top, claimer);
}

} // namespace

void ClaimServerCoupon(const std::string& coupon)
{
    // The order matters: the coupon goes on the pending list before the online test, so a
    // signed-out claim is kept there. A false from the list ends the claim without a send.
    if (!AddPendingServerCoupon(coupon) || !IsOnline())
        return;
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    message->request->Add<csm::ClaimCoupon>().Coupon = coupon;
    // The reply takes the coupon off the list; a refused send leaves it there.
    (void)SendServerMessage(std::move(message), GetServerResponseEvent());
}

bool IsBatchClosed(const std::string& batchStatus)
{
    // Any other status, an empty one included, counts as open.
    return batchStatus == "0000" || batchStatus == "1003" || batchStatus == "1004";
}

void HandleClaimCoupon(const std::string& claimer, const std::string& coupon, const std::string& userName,
                       const std::string& alias, const std::string& claimCode)
{
    // Tested before the coupon is read, so a blocked claimer gets no permit and no contact entry,
    // and his claim is not counted.
    if (DB_IsBlockedContactCached(claimer) != 0)
        return;
    const std::optional<ClaimedInvite> invite = ReadClaimedInvite(coupon);
    if (!invite)
        return;
    const bool first = invite->firstClaimer.empty();
    // For a "0001" invitation the first claimer gets the album and a second claimer of the same
    // coupon is added as a contact. If the batch is closed, the first claimer gets neither, but
    // the view is still counted below.
    if (invite->inviteType == "0001" && first) {
        if (!IsBatchClosed(invite->batchStatus))
            GrantTopLevelAlbum(invite->albumGuid, claimer);
    } else {
        (void)AddInvitationContact(claimer, userName, alias);
    }
    // Taken once, so the counted view and the notice carry the same time.
    const std::string now = GetUtcTimestampNow();
    const std::string firstClaimer = first ? claimer : std::string();
    // Any code but "0002" counts as a web view, an empty or unknown one too.
    if (claimCode == "0002")
        CountInviteClientView(coupon, now, firstClaimer);
    else
        CountInviteWebView(coupon, now, firstClaimer);
    FireInviteViewNotice(now, coupon);
}

bool SendClaimCoupon(const std::string& inviter, const std::string& coupon, const std::string& userName,
                     const std::string& alias, const std::string& claimCode)
{
    // Signed out, a claim handed to the core reached the inviter after the
    // next sign-in only at times; only the server coupon waits for it.
    if (!IsOnline())
        return false;
    auto message = std::make_unique<ccm::message>();
    message->request = std::make_unique<ccm::request>();
    ccm::ClaimCoupon& claim = message->request->Add<ccm::ClaimCoupon>();
    claim.Coupon = coupon;
    claim.UserName = userName;
    claim.Alias = alias;
    claim.ClaimCode = claimCode;
    // The claim is a reference into the message, so its fields must be filled before the message
    // is moved away.
    return SendClientMessage(std::move(message), inviter.substr(0, 32), GetClientResponseEvent(), false,
                             kClaimTimeoutSeconds);
}

// The result is that of the peer claim alone: when it is false, the contact and the server
// coupon's claim from the steps before it are not taken back.
bool AcceptInvitation(const CT_InBox& item, const ClaimSender& sendClaim)
{
    const std::string inviter = item.SenderClientGUID.GetValue();
    (void)AddInvitationContact(inviter, item.SenderUserName.GetValue(), item.SenderAlias.GetValue());
    if (const std::string serverCoupon = item.ServerCoupon.GetValue(); !serverCoupon.empty())
        ClaimServerCoupon(serverCoupon);
    // The inviter's side counts "0002" as a client view and "0001" as a web view, so his online
    // state at this moment decides which count rises.
    const char* const claimCode = IsContactOnline(inviter) ? "0002" : "0001";
    return sendClaim(inviter.substr(0, 32), item.SenderCouponGUID.GetValue(), GetUserSettingText("Username"),
                     GetUserSettingText("ScreenName"), claimCode);
}
