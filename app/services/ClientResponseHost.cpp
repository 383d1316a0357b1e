#include "app/services/ClientResponseHost.h"

#include "app/services/OwnedText.h"
#include "core/live/ArgList.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/NetworkApplication.h"
#include "netcore/peers/PeerIdentityRequests.h"
#include "netcore/requests/SendFunctions.h"
#include "ui/controls/LogWnd.h"
#include "ui/controls/LogWndHolder.h"
#include "ui/controls/UiEvents.h"

void CClientResponseHost::Log(const std::string& line)
{
    CLogWnd::AppendFormat(&GetLogWnd(), "%s", line.c_str());
}

void CClientResponseHost::SetCollectionMessage(const std::string& albumId, unsigned stringId)
{
    if (INetworkApplication* const app = GetNetworkApplication())
        app->SetCollectionMessage(albumId, stringId);
}

void CClientResponseHost::AskForAlbums(const std::string& peerId, CLiveEvent* replyEvent)
{
    (void)SendAlbumListRequest(peerId, replyEvent);
}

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
    ArgList args;
    AddOwnedText(args, peerId);
    FireOwnedArgs(EV_CONTACT_ALBUM_TREE_CHANGE, args);
}

void CClientResponseHost::FireRemoteAlbumUpdate(const std::string& albumId)
{
    ArgList args;
    AddOwnedKey(args, albumId);
    FireOwnedArgs(EV_CP_REMOTE_ALBUM_UPDATE, args);
}
