#pragma once

#include "netcore/shared/NetworkApplication.h"
#include "netcore/peers/IPeerRequestAnswerer.h"

#include <mutex>
#include <string>
#include <vector>

namespace tulk::test {

// Stands between the network core and an application: every call, and
// every peer's request, is kept as a line, in order, and then handed to the
// application or its answerer, so that a test sees what arrived while the
// program's own application does the work. A profile or an avatar list is
// kept once the application stored it, so that a test that sees its line
// also sees what it changed.
class RecordingNetworkApplication : public INetworkApplication, public IPeerRequestAnswerer {
public:
    RecordingNetworkApplication(INetworkApplication& application, IPeerRequestAnswerer& peerRequests)
        : m_application(application), m_peerRequests(peerRequests)
    {
    }

    // What arrived, in order.
    std::vector<std::string> Calls() const;

    CLiveOption* UserSettings() override { return m_application.UserSettings(); }
    CLiveOption* GlobalSettings() override { return m_application.GlobalSettings(); }
    // Kept as "own identity stored" for the member's own identity.
    CLiveEvent* GetEvent(NetEvent which) override;
    void Answer(const std::string& peerId, ccm::message& request, SignatureStatus status,
                ccm::message& reply) override;
    void HandleInviteAction(const scm::Action& action) override;
    void HandleInviteRecipientStatus(const scm::InviteRecipientStatus& status) override;
    void AddServerMessageToInbox(const std::string& text, const std::string& fromName, const std::string& description,
                                 const std::string& linkName, const std::string& linkAddress) override;
    void ShowServerMessage(const std::string& text) override;
    void DownloadRelayedPackage(const scm::RelayedPackage& package) override;
    void StorePeerProfile(const std::string& peerId, const csm::GetPeerProfileResponse& profile) override;
    void StorePeerAvatarList(const std::string& peerId, const csm::GetPeerAvatarListResponse& avatars) override;
    int StorePublicSearchResults(const std::string& collectionId, const csm::PublicSearchResponse& results) override;
    void SetCollectionMessage(const std::string& collectionId, unsigned stringId) override;
    void RemovePrePopulatedEntries() override;
    void AddPrePopulatedEntry(const std::string& name, bool isDefault, const std::string& path) override;
    void ExpandRosterNode() override;
    void IndexPublicAlbumFiles() override;
    void AnnouncePublicFiles() override;
    void AnnounceNewPublicFiles() override;

private:
    void Record(const std::string& line);

    INetworkApplication& m_application;
    IPeerRequestAnswerer& m_peerRequests;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace tulk::test
