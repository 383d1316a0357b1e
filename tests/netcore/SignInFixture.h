#pragma once

#include "core/live/BaseCollection.h"
#include "core/live/LiveEvent.h"
#include "core/settings/LiveOption.h"
#include "database/tables/ProfileDatabases.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/peers/IPeerRequestAnswerer.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "tests/netcore/NetCoreFixture.h"
#include "tests/support/NullNetworkApplication.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/TempHome.h"
#include "tests/support/UserSettingsScope.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>


namespace tulk::test {

// The application as the sign-in code sees it: a per-user settings store
// with the options it uses, one live event per name, and the calls into the
// window subsystems and the relayed peer requests recorded as lines.
class FakeNetworkApplication : public NullNetworkApplication, public IPeerRequestAnswerer {
public:
    FakeNetworkApplication();
    ~FakeNetworkApplication() override;

    CLiveOption* UserSettings() override { return &m_user; }
    CLiveOption* GlobalSettings() override { return &m_global; }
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

    std::vector<std::string> Calls() const;
    std::string Setting(const std::string& name);
    std::uint32_t Number(const std::string& name);

    // Every firing of the event, as its first two values (when present).
    std::vector<std::vector<std::uintptr_t>> Fired(NetEvent which);

private:
    void Record(std::string line);

    CLiveOption m_user;
    UserSettingsScope m_identity{m_user};
    CLiveOption m_global;
    std::map<NetEvent, RefCountImpl<CLiveEvent>*> m_events;
    std::map<NetEvent, std::uint32_t> m_cookies;
    std::map<NetEvent, std::unique_ptr<ArgListQueue>> m_queues;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// The loopback server and a core (from NetCoreTest), the profile's
// databases with the dispatcher, the contact collection, the fake
// application made current, and the server response handler running.
class SignInTest : public NetCoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a contact with the flags and status.
    void AddContact(const std::string& guid, const std::string& themToMe, const std::string& status);
    // The stored StatusFlag / ThemToMeTypeFlag of a contact; nullopt when unknown.
    std::optional<std::string> ContactField(const std::string& guid, const std::string& field);
    // The number of recorded requests of the element.
    int RequestCount(const std::string& element);

    TempHome m_home;
    ScopedCredentials m_credentials;
    CProfileDatabases m_databases;
    std::unique_ptr<FakeNetworkApplication> m_app;
    std::optional<CurrentInstance<INetworkApplication>::Scope> m_appScope;
    std::unique_ptr<CSelfManagedCollection> m_contacts;
    // The server's relayed peer requests go to the fake application.
    class ApplicationPeerRequests : public IPeerRequestAnswerer {
    public:
        explicit ApplicationPeerRequests(std::unique_ptr<FakeNetworkApplication>& app) : m_app(app) {}
        void Answer(const std::string& peerId, ccm::message& request, SignatureStatus status,
                    ccm::message& reply) override
        {
            if (m_app)
                m_app->Answer(peerId, request, status, reply);
        }

    private:
        std::unique_ptr<FakeNetworkApplication>& m_app;
    } m_peerRequests{m_app};
    CServerResponseHandler m_handler{m_peerRequests};
};

} // namespace tulk::test
