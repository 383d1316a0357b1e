#pragma once

#include "netcore/requests/IPeerRequestHost.h"
#include "netcore/shared/UiBridge.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class VadroNetCore;

// The application's side of the peer request builders. The user's identity
// and status, the sends and the contact, identity, profile and pending-action
// code are the network core's; the pictures' transformation id is the
// watermark manager's; pictures go out through the core, media streams
// through the core the application sets, written by the media stream
// manager. Contacts' actions, coupon claims, comments and share notices go
// to the session's inbox service (IInboxService); chat is posted to the
// main frame once it has one, so the delivery thread never waits for the
// UI thread.
class CPeerRequestHost : public IPeerRequestHost {
public:
    // The window that takes chat from peers; without one chat is logged and dropped.
    void SetChatWindow(platform::MessageTargetRef window);
    // The core that opens the media streams peers ask for; null while none
    // runs. Set on the UI thread, read on the core's threads.
    void SetCore(VadroNetCore* core) { m_core.store(core); }

    std::string GetClientGUID() override;
    std::string GetOnlineStatus() override;
    void ShowChatMessage(const std::string& peerId, const std::string& text) override;
    void ShowChatInvite(const std::string& peerId, const ccm::SendChatInvite& invite) override;
    void ShowChatWriting(const std::string& peerId) override;
    void SendClientImage(const std::string& peerId, const std::vector<ImageRequestItem>& items) override;
    void AskForAlbums(const std::string& peerId) override;
    void RequestPeerNetworkIdentity(const std::string& peerId) override;
    void SendInformPeerType(const std::string& peerId) override;
    void SetContactStatus(const std::string& peerId, const std::string& status) override;
    void PollPendingActions() override;
    void RequestPeerProfile(const std::string& peerId) override;
    void RequestPeerAvatarList(const std::string& peerId) override;
    void ApplyPeerUserAction(const std::string& peerId, const ccm::UserAction& action) override;
    void ApplyPeerContactAction(const std::string& peerId, const ccm::ContactAction& action) override;
    void AcceptCouponClaim(const std::string& peerId, const ccm::ClaimCoupon& claim) override;
    void StoreReceivedComment(const std::string& peerId, const ccm::SendComment& comment) override;
    void StoreShareNotice(const std::string& peerId, const ccm::ShareNotify& notice) override;
    std::string GetAlbumTransformationGuid(const std::string& fileId, const std::string& albumId) override;
    bool HasStreamToPeer(const std::string& peerId) override;
    bool HasFreeSlot() override;
    std::uint32_t GetTotalSlots() override;
    void StartMediaStream(const std::string& peerId, const std::string& fileGuid, const std::string& descriptor,
                          const std::string& streamId) override;

private:
    // False when no chat window is set.
    bool PostChat(std::uint32_t message, const std::string& peerId, const std::string& text);

    std::mutex m_mutex;
    platform::MessageTargetRef m_chatWindow;
    std::atomic<VadroNetCore*> m_core {nullptr};
};
