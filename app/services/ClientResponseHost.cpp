/*
 * Carries out the peer reply handler's requests by passing each to the log window, the network
 * application, a free function or a UI event. It holds no state of its own.
 */
#include "app/services/ClientResponseHost.h"

#include "core/text/Guid.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/PeerIdentityRequests.h"
#include "netcore/requests/SendFunctions.h"
#include "ui/controls/LogWnd.h"
#include "ui/controls/LogWndHolder.h"
#include "ui/controls/UiEvents.h"

void CClientResponseHost::Log(const std::string& line)
{
    // The line goes in as an argument, not as the format, so a percent sign in it is printed as it
    // stands.
    CLogWnd::AppendFormat(&GetLogWnd(), "%s", line.c_str());
}

void CClientResponseHost::SetCollectionMessage(const std::string& albumId, unsigned stringId)
{
    // Without a network application the message is dropped.
    if (INetworkApplication* const app = GetNetworkApplication())
        app->SetCollectionMessage(albumId, stringId);
}

void CClientResponseHost::AskForAlbums(const std::string& peerId, CLiveEvent* replyEvent)
{
    (void)SendAlbumListRequest(peerId, replyEvent);
}

// The leading :: picks the free function; without it the name would find this method and call
// itself without end. The same holds for the two methods below.
void CClientResponseHost::RequestPeerNetworkIdentity(const std::string& peerId)
{
    ::RequestPeerNetworkIdentity(peerId);
}

void CClientResponseHost::SetContactStatus(const std::string& peerId, const std::string& status)
{
    ::SetContactStatus(peerId, status);
}

std::string CClientResponseHost::GetContactDisplayName(const std::string& peerId)
{
    return ::GetContactDisplayName(peerId);
}

void CClientResponseHost::FireContactAlbumTreeChange(const std::string& peerId)
{
    EV_CONTACT_ALBUM_TREE_CHANGE.Fire(peerId);
}

void CClientResponseHost::FireRemoteAlbumUpdate(const std::string& albumId)
{
    EV_CP_REMOTE_ALBUM_UPDATE.Fire(albumId.substr(0, GuidKey::kLength));
}
