#pragma once

#include "ui/people/windows/InboxDlgHost.h"

class IFrameServices;
class QWidget;

// The inbox window's needs in the program: the share helper's sign-in
// check, the contact pane's "CP_BROWSE_TO_ALBUM" and the frame's chat
// windows, and the inviter's claim of an accepted invitation through the
// router.
class CAppInboxHost : public IInboxDlgHost {
public:
    CAppInboxHost(IFrameServices& services, QWidget* parent)
        : m_services(services), m_parent(parent)
    {
    }

    bool CheckSignedIn() override;
    bool SendClaimCoupon(const std::string& inviter, const std::string& coupon, const std::string& userName,
                         const std::string& alias, const std::string& claimCode) override;
    void BrowseToInvitedAlbum(const std::string& inviter, const std::string& albumGuid) override;
    void OpenChat(const std::string& contactGuid) override;

private:
    IFrameServices& m_services;
    QWidget* m_parent;
};
