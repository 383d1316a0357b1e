/*
 * Carries what peers ask for to the part of the application that handles it. Chat goes through
 * PostChat to the window held under the mutex; contact actions, coupon claims, comments and share
 * notices go to the current inbox service; stream questions go to the media stream manager. Much
 * of the rest forwards to global functions of the same name. A missing window, inbox service,
 * manager or core ends in a log line, a dropped request or a false or zero answer.
 */
#include "app/services/PeerRequestHost.h"

#include "app/services/InboxService.h"
#include "core/runtime/CurrentInstance.h"
#include "core/runtime/Log.h"
#include "core/settings/ClientIdentity.h"
#include "core/xml/XmlDocument.h"
#include "imaging/watermarks/AlbumTransformationGuid.h"
#include "media/MediaStreamMgr.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/ContactNotifications.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/requests/PeerIdentityRequests.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "netcore/requests/ProfileRequests.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "netcore/VadroNetCore.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/PeerChatMessages.h"

#include <memory>
#include <utility>

namespace {

constexpr int kMediaChunkSize = 16384;

} // namespace

std::string CPeerRequestHost::GetClientGUID()
{
    // The lookup's own result is dropped, so a caller can judge success only by the text it gets
    // back.
    std::string guid;
    (void)::GetClientGUID(guid);
    return guid;
}

std::string CPeerRequestHost::GetOnlineStatus()
{
    std::string status;
    ::GetOnlineStatus(status);
    return status;
}

void CPeerRequestHost::SetChatWindow(platform::MessageTargetRef window)
{
    const std::lock_guard lock(m_mutex);
    m_chatWindow = std::move(window);
}

// Copies the window reference under the lock and posts after releasing it, so the mutex is never
// held during the post and SetChatWindow need not wait for one.
bool CPeerRequestHost::PostChat(std::uint32_t message, const std::string& peerId, const std::string& text)
{
    platform::MessageTargetRef window;
    {
        const std::lock_guard lock(m_mutex);
        window = m_chatWindow;
    }
    // Tests the local copy: a window set from here on takes only later messages.
    if (window.expired())
        return false;
    UiBridge(window).PostChat(message, peerId, text);
    return true;
}

void CPeerRequestHost::ShowChatMessage(const std::string& peerId, const std::string& text)
{
    if (!PostChat(UiBridge::kChatMessage, peerId, text))
        PPL_LogPrint(2, "Chat from %s arrived before the main window", peerId.c_str());
}

// PostChat carries only text, so the invitation travels as XML and the message number tells the
// receiver to read it as such.
void CPeerRequestHost::ShowChatInvite(const std::string& peerId, const ccm::SendChatInvite& invite)
{
    std::string xml;
    SaveXmlToString(invite, xml);
    if (!PostChat(UiBridge::kChatInvite, peerId, xml))
        PPL_LogPrint(2, "A chat invitation from %s arrived before the main window", peerId.c_str());
}

void CPeerRequestHost::ShowChatWriting(const std::string& peerId)
{
    (void)PostChat(UiBridge::kChatWriting, peerId, {}); // no window, nobody to tell
}

void CPeerRequestHost::SendClientImage(const std::string& peerId, const std::vector<ImageRequestItem>& items)
{
    (void)::SendClientImage(items, peerId, nullptr);
}

// The album list is not returned here: the request is sent with the client response event.
void CPeerRequestHost::AskForAlbums(const std::string& peerId)
{
    (void)SendAlbumListRequest(peerId, GetClientResponseEvent());
}

// The leading :: is needed here and in the similar forwards below: without it the name would find
// this method, which would call itself without end.
void CPeerRequestHost::RequestPeerNetworkIdentity(const std::string& peerId)
{
    ::RequestPeerNetworkIdentity(peerId);
}

void CPeerRequestHost::SendInformPeerType(const std::string& peerId)
{
    ::SendInformPeerType(peerId);
}

void CPeerRequestHost::SetContactStatus(const std::string& peerId, const std::string& status)
{
    ::SetContactStatus(peerId, status);
}

void CPeerRequestHost::PollPendingActions()
{
    ::PollPendingActions();
}

void CPeerRequestHost::RequestPeerProfile(const std::string& peerId)
{
    ::RequestPeerProfile(peerId);
}

void CPeerRequestHost::RequestPeerAvatarList(const std::string& peerId)
{
    ::RequestPeerAvatarList(peerId);
}

// Without a current inbox service the action is dropped and the caller is not told; the four
// methods after this one behave the same way.
void CPeerRequestHost::ApplyPeerUserAction(const std::string& peerId, const ccm::UserAction& action)
{
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->HandleUserAction(peerId, action);
}

void CPeerRequestHost::ApplyPeerContactAction(const std::string& peerId, const ccm::ContactAction& action)
{
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->HandleContactAction(peerId, action);
}

void CPeerRequestHost::AcceptCouponClaim(const std::string& peerId, const ccm::ClaimCoupon& claim)
{
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->HandleCouponClaim(peerId, claim);
}

void CPeerRequestHost::StoreReceivedComment(const std::string& peerId, const ccm::SendComment& comment)
{
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->HandleComment(peerId, comment);
}

void CPeerRequestHost::StoreShareNotice(const std::string& peerId, const ccm::ShareNotify& notice)
{
    if (IInboxService* const inbox = CurrentInstance<IInboxService>::Get())
        inbox->HandleShareNotice(peerId, notice);
}

std::string CPeerRequestHost::GetAlbumTransformationGuid(const std::string& fileId, const std::string& albumId)
{
    return ::GetAlbumTransformationGuid(fileId, albumId);
}

// Without a manager the answer is false, the same as for a peer that has no stream.
bool CPeerRequestHost::HasStreamToPeer(const std::string& peerId)
{
    const CMediaStreamMgr* const manager = GetMediaStreamMgr();
    return manager && manager->HasStreamToPeer(peerId);
}

bool CPeerRequestHost::HasFreeSlot()
{
    const CMediaStreamMgr* const manager = GetMediaStreamMgr();
    return manager && manager->HasFreeSlot();
}

// Zero without a manager, which agrees with HasFreeSlot giving false in that case.
std::uint32_t CPeerRequestHost::GetTotalSlots()
{
    const CMediaStreamMgr* const manager = GetMediaStreamMgr();
    return manager ? manager->GetTotalSlots() : 0;
}

void CPeerRequestHost::StartMediaStream(const std::string& peerId, const std::string& fileGuid,
                                        const std::string& descriptor, const std::string& streamId)
{
    // Loaded once, so the null check and the call below use the same pointer even if SetCore
    // stores another value in between.
    VadroNetCore* const core = m_core.load();
    CMediaStreamMgr* const manager = GetMediaStreamMgr();
    if (!core || !manager)
        return;
    int chunkSize = kMediaChunkSize;
    RefPtr<OutgoingPeerStream> stream;
    // Needs both a zero result and a stream that was filled in; otherwise no writer starts, and
    // the caller gets no sign of it.
    if (core->OpenPeerStream(peerId, descriptor, streamId, &chunkSize, &stream, true) == 0 && stream)
        (void)manager->StartMediaWriter(fileGuid, peerId, stream);
}
