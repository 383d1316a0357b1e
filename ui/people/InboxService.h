/*
 * Gives the network side one object, behind IInboxService, through which server and peer messages
 * reach the inbox code. The members with a sender take peer messages, the others take what the
 * server sends. A new kind of message needs its method in the interface first, as each one here is
 * an override.
 */
#pragma once

#include "app/services/InboxService.h"

// The session's inbox and invitation handlers as the network side calls them.
class CInboxService : public IInboxService {
public:
    void HandleInviteAction(const scm::Action& action) override;
    void HandleInviteRecipientStatus(const scm::InviteRecipientStatus& status) override;
    void HandleUserAction(const std::string& sender, const ccm::UserAction& action) override;
    void HandleContactAction(const std::string& sender, const ccm::ContactAction& action) override;
    void HandleCouponClaim(const std::string& sender, const ccm::ClaimCoupon& claim) override;
    void HandleComment(const std::string& sender, const ccm::SendComment& comment) override;
    void HandleShareNotice(const std::string& sender, const ccm::ShareNotify& notice) override;
    void AddServerMessage(const std::string& text, const std::string& fromName, const std::string& description,
                          const std::string& linkName, const std::string& linkAddress) override;
    void RelayFile(const scm::RelayedPackage& package) override;
};
