#pragma once

#include "app/services/ClientResponseHost.h"
#include "app/services/PeerRequestHost.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/PeerRequestAnswerer.h"
#include "netcore/shared/NetworkApplication.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QObject;
namespace platform {
class QtCallQueue;
}

// The application's answer to what the network core's application side
// needs: the settings stores (those of the services, ServiceSettings), the
// named UI events, and the calls into the album, contact, inbox, profile and
// search windows: invitation actions go on to the session's inbox service
// (IInboxService), profiles and avatar lists to its profile service
// (IProfileService), collection messages to the thumbnail views, the
// server's roster to the network-entry collection, and a server message to
// be shown at once to the message dialog on the UI thread.
class CNetworkApplication : public INetworkApplication {
public:
    CNetworkApplication();
    ~CNetworkApplication() override;

    // The peer reply handler, whose event carries the answers to the peer
    // requests this client sends; started and stopped with the user's session.
    [[nodiscard]] bool StartPeerReplies();
    void StopPeerReplies();
    // What answers peers' requests: the peer request dispatcher over the
    // application's host. The network core and the server's relayed
    // requests use it.
    IPeerRequestAnswerer& PeerRequests() { return m_peerRequests; }
    // The main frame, which takes the chat that peers send.
    void SetChatWindow(platform::MessageTargetRef window);
    // The running core, which opens the media streams that peers ask for;
    // null once it stops.
    void SetNetworkCore(VadroNetCore* core) { m_requestHost.SetCore(core); }
    // What expands the album pane's network group once the server's roster
    // is in; it runs on the UI thread.
    void SetRosterExpander(std::function<void()> expand);

    CLiveOption* UserSettings() override;
    CLiveOption* GlobalSettings() override;
    CLiveEvent* GetEvent(NetEvent which) override;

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
    std::mutex m_mutex;
    std::function<void()> m_expandRoster;
    // The UI thread's queue, in a program with windows.
    std::unique_ptr<QObject> m_uiReceiver;
    std::unique_ptr<platform::QtCallQueue> m_uiCalls;
    CPeerRequestHost m_requestHost;
    PeerRequestAnswerer m_peerRequests {m_requestHost};
    CClientResponseHost m_responseHost;
    CClientResponseHandler m_replies{m_responseHost};
};
