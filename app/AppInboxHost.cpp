#include "app/AppInboxHost.h"

#include "app/AppShareHelperHost.h"
#include "app/FrameCommands.h"
#include "app/MissingWindows.h"
#include "app/VadroFrame.h"
#include "core/live/ArgList.h"
#include "ui/controls/UiEvents.h"
#include "netcore/requests/PeerIdentityRequests.h"
#include "netcore/requests/OnlineStatus.h"
#include "ui/people/InvitationClaims.h"
#include "ui/people/ShareHelper.h"
#include "ui/people/windows/ContactPane.h"

#include <QApplication>
#include <QTimer>

namespace {

// How often the sender's status is looked at again before the browse goes
// ahead anyway, and the first wait (each next one 100 ms longer).
constexpr int kIdentityTries = 6;
constexpr int kFirstWaitMs = 500;
constexpr int kWaitStepMs = 100;

// The sender's row is opened, which asks for his albums, and the container
// browses to the album, waiting for the list there.
void BrowseToSendersAlbum(const std::string& inviter, const std::string& albumGuid)
{
    if (CContactPane* const contacts = GetContactPane())
        contacts->ExpandContactItem(inviter);
    EV_CP_BROWSE_TO_ALBUM.Fire(albumGuid, inviter);
}

// Looks at the sender's status after each wait until he is on line or the
// tries are used up; the UI thread goes on meanwhile, under a wait cursor.
void BrowseOnceOnline(const std::string& inviter, const std::string& albumGuid, int tried)
{
    if (!IsContactOnline(inviter) && tried < kIdentityTries) {
        QTimer::singleShot(kFirstWaitMs + kWaitStepMs * tried, qApp,
                           [inviter, albumGuid, tried] { BrowseOnceOnline(inviter, albumGuid, tried + 1); });
        return;
    }
    QApplication::restoreOverrideCursor();
    BrowseToSendersAlbum(inviter, albumGuid);
}

} // namespace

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
    // The sender's address is asked for first: his albums come from him.
    RequestPeerNetworkIdentity(inviter);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BrowseOnceOnline(inviter, albumGuid, 0);
}

void CAppInboxHost::OpenChat(const std::string& contactGuid)
{
    if (CVadroFrame* const frame = GetMainFrame(); frame != nullptr && frame->Commands() != nullptr)
        (void)frame->Commands()->OpenChat(contactGuid, true);
}
