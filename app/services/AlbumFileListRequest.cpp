/*
 * Sends the peer request for an album's file list and recognises the replies to it. Both sides
 * rest on the same GetAlbumFileInfoList element: the first puts it into the message, the second
 * looks for it in the sent message that a reply carries.
 */
#include "app/services/AlbumFileListRequest.h"

#include "core/live/ArgList.h"
#include "netcore/requests/SendFunctions.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"

#include <memory>

namespace {

// A contact may take its time to list a large album.
constexpr int kTimeoutSeconds = 60;

} // namespace

bool SendAlbumFileListRequest(const std::string& albumKey, const std::string& ownerGuid, CLiveEvent* replyEvent)
{
    auto message = std::make_unique<ccm::message>();
    message->request = std::make_unique<ccm::request>();
    message->request->Add<ccm::GetAlbumFileInfoList>().AlbumGUID = albumKey;
    return SendClientMessage(std::move(message), ownerGuid, replyEvent, false, kTimeoutSeconds);
}

bool IsAlbumFileListReply(const ArgList& reply)
{
    // A list of fewer than three entries has no index 2 and counts as no match.
    const auto* const sent = reply.size() > 2 ? reply.Get<const ccm::message*>(2) : nullptr;
    return sent != nullptr && sent->request && sent->request->Get<ccm::GetAlbumFileInfoList>() != nullptr;
}
