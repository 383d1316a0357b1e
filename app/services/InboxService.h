#pragma once

#include <string>

namespace ccm {
class ClaimCoupon;
class ContactAction;
class SendComment;
class ShareNotify;
class UserAction;
}
namespace scm {
class Action;
class InviteRecipientStatus;
class RelayedPackage;
}

// What the network side hands to the inbox, invitation and history code,
// which stands above it; the application makes one current for a session.
// Called on the server-response thread and the core's workers.
class IInboxService {
public:
    virtual ~IInboxService() = default;
    // One pending server action of the invitation kinds (an invitation, or a
    // publish, view, failure or expiry notice).
    virtual void HandleInviteAction(const scm::Action& action) = 0;
    // One recipient of a delivery notice.
    virtual void HandleInviteRecipientStatus(const scm::InviteRecipientStatus& status) = 0;
    // One element of a contact's NotifyUserAction and NotifyContactAction.
    virtual void HandleUserAction(const std::string& sender, const ccm::UserAction& action) = 0;
    virtual void HandleContactAction(const std::string& sender, const ccm::ContactAction& action) = 0;
    // A contact accepted one of this user's invitations.
    virtual void HandleCouponClaim(const std::string& sender, const ccm::ClaimCoupon& claim) = 0;
    // A contact's comment on a file and notice of a shared album.
    virtual void HandleComment(const std::string& sender, const ccm::SendComment& comment) = 0;
    virtual void HandleShareNotice(const std::string& sender, const ccm::ShareNotify& notice) = 0;
    // A message of the network's for the inbox.
    virtual void AddServerMessage(const std::string& text, const std::string& fromName,
                                  const std::string& description, const std::string& linkName,
                                  const std::string& linkAddress) = 0;
    // One file of the server's "ExternalRelay" action, whose file name,
    // endpoint and album name are not empty; on the pending actions' thread.
    virtual void RelayFile(const scm::RelayedPackage& package) = 0;
};
