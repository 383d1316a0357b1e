#pragma once

#include "app/services/InboxService.h"

// The session's inbox and invitation handlers as the network side calls them.
class CInboxService : public IInboxService {
public:
    void HandleInviteAction(const scm::Action& action) override;
    void HandleInviteRecipientStatus(const scm::InviteRecipientStatus& status) override;
    void HandleUserAction(const std::string& sender, const ccm::UserAction& action) override;
    void HandleContactAction(const std::string& sender, const ccm::ContactAction& action) override;
};
