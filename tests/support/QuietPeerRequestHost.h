/*
 * Stands in for a peer request host with fixed answers and empty actions, so code under test can
 * call it without setting anything up. The client GUID given at construction is its one piece of
 * per-object state, and nothing changes it afterwards. Calls may therefore come in any order
 * without affecting later answers.
 */
#pragma once

#include "netcore/requests/IPeerRequestHost.h"

#include <string>
#include <vector>

namespace tulk::test {

// A peer request host for code that answers only album and file requests:
// every call does nothing, and the pictures' transformation id is a fixed
// one (the MD5 of no watermark).
class QuietPeerRequestHost : public IPeerRequestHost {
public:
    // Being inline, the constant needs no source file of its own; tests can compare against it by
    // name.
    static inline const std::string kTransformation = "d41d8cd98f00b204e9800998ecf8427e";

    // The GUID is taken by value and moved into the member, so the host keeps its own copy and
    // does not depend on the caller's string.
    explicit QuietPeerRequestHost(std::string clientGuid) : m_clientGuid(std::move(clientGuid)) {}

    std::string GetClientGUID() override { return m_clientGuid; }
    std::string GetOnlineStatus() override { return "0001"; }
    void ShowChatMessage(const std::string&, const std::string&) override {}
    void ShowChatInvite(const std::string&, const ccm::SendChatInvite&) override {}
    void ShowChatWriting(const std::string&) override {}
    void SendClientImage(const std::string&, const std::vector<ImageRequestItem>&) override {}
    void AskForAlbums(const std::string&) override {}
    void RequestPeerNetworkIdentity(const std::string&) override {}
    void SendInformPeerType(const std::string&) override {}
    void SetContactStatus(const std::string&, const std::string&) override {}
    void PollPendingActions() override {}
    void RequestPeerProfile(const std::string&) override {}
    void RequestPeerAvatarList(const std::string&) override {}
    void ApplyPeerUserAction(const std::string&, const ccm::UserAction&) override {}
    void ApplyPeerContactAction(const std::string&, const ccm::ContactAction&) override {}
    void AcceptCouponClaim(const std::string&, const ccm::ClaimCoupon&) override {}
    void StoreReceivedComment(const std::string&, const ccm::SendComment&) override {}
    void StoreShareNotice(const std::string&, const ccm::ShareNotify&) override {}
    // Both arguments are ignored: two different albums get the same id.
    std::string GetAlbumTransformationGuid(const std::string&, const std::string&) override { return kTransformation; }
    // This answer and the two slot answers below agree with each other: no stream is open, no slot
    // is free and the total is 0.
    bool HasStreamToPeer(const std::string&) override { return false; }
    bool HasFreeSlot() override { return false; }
    std::uint32_t GetTotalSlots() override { return 0; }
    void StartMediaStream(const std::string&, const std::string&, const std::string&, const std::string&) override {}

private:
    std::string m_clientGuid;
};

} // namespace tulk::test
