#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImageRequestItem;
namespace ccm {
class ClaimCoupon;
class ContactAction;
class SendChatInvite;
class SendComment;
class ShareNotify;
class UserAction;
}

// What the peer request builders need beyond the database: the user's
// identity and status, the chat windows (posted, so the delivery thread never
// waits for the UI thread), the requests they send on, the inbox and contact
// code, the pictures' transformation id and the media stream manager. The
// application implements it; tests record the calls.
class IPeerRequestHost {
public:
    virtual ~IPeerRequestHost() = default;

    virtual std::string GetClientGUID() = 0;
    virtual std::string GetOnlineStatus() = 0;

    virtual void ShowChatMessage(const std::string& peerId, const std::string& text) = 0;
    virtual void ShowChatInvite(const std::string& peerId, const ccm::SendChatInvite& invite) = 0;
    // Only to a chat window already open with the peer.
    virtual void ShowChatWriting(const std::string& peerId) = 0;

    // The pictures go out as image streams; the reply does not wait for them.
    virtual void SendClientImage(const std::string& peerId, const std::vector<ImageRequestItem>& items) = 0;
    // A GetAlbumInfoList with GetHierarchy true, answered to the reply handler.
    virtual void AskForAlbums(const std::string& peerId) = 0;
    virtual void RequestPeerNetworkIdentity(const std::string& peerId) = 0;
    virtual void SendInformPeerType(const std::string& peerId) = 0;
    virtual void SetContactStatus(const std::string& peerId, const std::string& status) = 0;
    virtual void PollPendingActions() = 0;
    virtual void RequestPeerProfile(const std::string& peerId) = 0;
    virtual void RequestPeerAvatarList(const std::string& peerId) = 0;

    virtual void ApplyPeerUserAction(const std::string& peerId, const ccm::UserAction& action) = 0;
    virtual void ApplyPeerContactAction(const std::string& peerId, const ccm::ContactAction& action) = 0;
    virtual void AcceptCouponClaim(const std::string& peerId, const ccm::ClaimCoupon& claim) = 0;
    virtual void StoreReceivedComment(const std::string& peerId, const ccm::SendComment& comment) = 0;
    virtual void StoreShareNotice(const std::string& peerId, const ccm::ShareNotify& notice) = 0;

    virtual std::string GetAlbumTransformationGuid(const std::string& fileId, const std::string& albumId) = 0;

    virtual bool HasStreamToPeer(const std::string& peerId) = 0;
    // "ActiveSlots" below "TotalSlots".
    virtual bool HasFreeSlot() = 0;
    virtual std::uint32_t GetTotalSlots() = 0;
    // Opens a peer stream carrying the descriptor and, when it opens, starts
    // writing the file into it.
    virtual void StartMediaStream(const std::string& peerId, const std::string& fileGuid,
                                  const std::string& descriptor, const std::string& streamId) = 0;
};
