/*
 * Unpacks parsed server and peer messages into calls to the free functions that do the inbox work.
 * The object keeps no data of its own, so no call here prepares for another. For peer messages the
 * sender arrives beside the message and is passed on as the first argument, apart from the names
 * written in the body. Results are dropped, so the network side is not told whether an item was
 * handled.
 */
#include "ui/people/InboxService.h"

#include "protocol/ActionBody.h"
#include "protocol/PeerChatMessages.h"
#include "ui/people/InvitationClaims.h"
#include "ui/people/InvitationNotices.h"
#include "ui/people/PeerInboxItems.h"
#include "ui/people/RelayDownload.h"

void CInboxService::HandleInviteAction(const scm::Action& action)
{
    // One part is handled per action: the first one set, in this order, hides the others. An
    // action with none of the five is ignored.
    if (action.PeerInvite)
        (void)HandlePeerInviteAction(*action.PeerInvite);
    else if (action.InviteViewNotification)
        (void)HandleInviteViewNotice(*action.InviteViewNotification);
    else if (action.InvitePublishNotification)
        (void)HandleInvitePublishNotice(*action.InvitePublishNotification);
    else if (action.InviteFailureNotification)
        (void)HandleInviteFailureNotice(*action.InviteFailureNotification);
    else if (action.InviteExpiryNotification)
        (void)HandleInviteExpiryNotice(*action.InviteExpiryNotification);
}

void CInboxService::HandleInviteRecipientStatus(const scm::InviteRecipientStatus& status)
{
    (void)HandleRecipientStatus(status);
}

void CInboxService::HandleUserAction(const std::string& sender, const ccm::UserAction& action)
{
    (void)HandleUserActionNotice(sender, action);
}

void CInboxService::HandleContactAction(const std::string& sender, const ccm::ContactAction& action)
{
    (void)HandleContactActionNotice(sender, action);
}

void CInboxService::HandleCouponClaim(const std::string& sender, const ccm::ClaimCoupon& claim)
{
    // The sender becomes the claimer, who is checked against the blocked contacts and may be given
    // the album permit, so it must not be taken from the message body.
    HandleClaimCoupon(sender, claim.Coupon, claim.UserName, claim.Alias, claim.ClaimCode);
}

void CInboxService::HandleComment(const std::string& sender, const ccm::SendComment& comment)
{
    AddCommentItem(sender, comment.CommentGUID, comment.FromUserName, comment.FromAlias, comment.ToFilename,
                   comment.ToFileGuid, comment.Message);
}

void CInboxService::HandleShareNotice(const std::string& sender, const ccm::ShareNotify& notice)
{
    AddShareItem(sender, notice.UniGUID, notice.FromUserName, notice.FromAlias, notice.AlbumGUID, notice.AlbumName,
                 notice.IsAdult);
}

void CInboxService::AddServerMessage(const std::string& text, const std::string& fromName,
                                     const std::string& description, const std::string& linkName,
                                     const std::string& linkAddress)
{
    AddServerMessageItem(text, fromName, description, linkName, linkAddress);
}

void CInboxService::RelayFile(const scm::RelayedPackage& package)
{
    // Source and Type are the server's own: nothing here uses them.
    (void)RelayDownload(package.Filename, package.Endpoint, package.AlbumName, package.Description);
}
