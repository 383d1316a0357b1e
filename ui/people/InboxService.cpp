#include "ui/people/InboxService.h"

#include "protocol/ActionBody.h"
#include "ui/people/InvitationNotices.h"

void CInboxService::HandleInviteAction(const scm::Action& action)
{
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
