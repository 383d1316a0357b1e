#pragma once

#include "app/services/ClientResponseHost.h"
#include "app/services/PeerRequestHost.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/NetworkApplication.h"

#include <mutex>
#include <string>
#include <vector>

// The application's answer to what the network core's application side
// needs: the settings stores (those of the services, ServiceSettings), the
// named UI events, and the calls into the album, contact, inbox, profile and
// search windows. Each such call is logged and kept as a line (Calls) so that
// the program and its tests can see what arrived; invitation actions go on
// to the session's inbox service (IInboxService), profiles and avatar lists
// to its profile service (IProfileService), collection messages to the
// thumbnail views, and the rest stop there until their windows exist.
class CNetworkApplication : public INetworkApplication {
public:
    CNetworkApplication();

    // The peer reply handler, whose event carries the answers to the peer
    // requests this client sends; started and stopped with the user's session.
    [[nodiscard]] bool StartPeerReplies();
    void StopPeerReplies();
    // The main frame, which takes the chat that peers send.
    void SetChatWindow(platform::MessageTargetRef window);

    CLiveOption* UserSettings() override;
    CLiveOption* GlobalSettings() override;
    CLiveEvent* GetEvent(NetEvent which) override;

    void DispatchPeerRequest(const std::string& peerId, ccm::message& request, ccm::message& reply,
                             int accessLevel) override;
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

    // What reached the stand-ins, in order.
    std::vector<std::string> Calls() const;

private:
    void Record(const std::string& line);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    CPeerRequestHost m_requestHost;
    CClientResponseHost m_responseHost;
    CClientResponseHandler m_replies{m_responseHost};
};
