#include "app/AppInboxHost.h"

#include "app/AppShareHelperHost.h"
#include "app/FrameCommands.h"
#include "app/MissingWindows.h"
#include "app/VadroFrame.h"
#include "core/live/ArgList.h"
#include "ui/controls/UiEvents.h"
#include "ui/people/InvitationClaims.h"
#include "ui/people/ShareHelper.h"

bool CAppInboxHost::CheckSignedIn()
{
    CAppShareHelperHost host(m_services, m_parent);
    return CShareHelper(host).CheckSignedIn();
}

bool CAppInboxHost::SendClaimCoupon(const std::string& inviter, const std::string& coupon,
                                    const std::string& userName, const std::string& alias,
                                    const std::string& claimCode)
{
    return ::SendClaimCoupon(inviter, coupon, userName, alias, claimCode);
}

void CAppInboxHost::BrowseToInvitedAlbum(const std::string& inviter, const std::string& albumGuid)
{
    if (albumGuid.empty())
        return;
    EV_CP_BROWSE_TO_ALBUM.Fire(albumGuid, inviter);
}

void CAppInboxHost::OpenChat(const std::string& contactGuid)
{
    if (CVadroFrame* const frame = GetMainFrame(); frame != nullptr && frame->Commands() != nullptr)
        (void)frame->Commands()->OpenChat(contactGuid, true);
}
