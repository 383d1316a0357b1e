/*
 * Builds the surroundings of the sign-in tests: a fake application that notes calls as text lines,
 * and a fixture that ties it to the databases, the core and the test server. Calls from the
 * network code end in Record, and tests read them back through Calls. Fired events collect in one
 * queue per event until Fired drains them. SetUp builds from the databases up to the message
 * handler, and TearDown starts by stopping that handler. RoutingEventHandler closes the loop from
 * the core back to the application's events.
 */
#include "tests/netcore/SignInFixture.h"

#include "core/live/BaseCollection.h"
#include "core/threads/Dispatcher.h"
#include "core/runtime/PPL_Socket.h"
#include "database/people/ContactFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/PeerRequestAnswerer.h"
#include "protocol/ActionBody.h"

#include <sstream>
#include <netinet/in.h>

namespace tulk::test {

namespace {

// The constructor creates just these events. GetEvent throws for one that is not listed, so a test
// that needs another has to add it here first.
constexpr NetEvent kEvents[] = {NetEvent::NsStatusChange,       NetEvent::ContactNsStatusChange,
                                NetEvent::CoRoutingServerFail,  NetEvent::LocalPeerDiscovery,
                                NetEvent::StartAutoReconnect,   NetEvent::CoServerMessageFail,
                                NetEvent::MyPeerIdentityChange, NetEvent::HomeProxyRestored};

// The application's answer to the core's events, as far as these tests
// need it: a lost home proxy is a routing failure.
class RoutingEventHandler : public NullEventHandler {
public:
    // The router restart test depends on this step: without it a lost home proxy would not become
    // a routing failure, and no retry would follow.
    void OnHomeProxyError(VNCResult) override { FireNetEvent<NetEvent::CoRoutingServerFail>(); }
};

} // namespace

FakeNetworkApplication::FakeNetworkApplication()
{
    (void)m_user.Open("Software\\Project Tulk\\SignInTest\\User", nullptr);
    (void)m_global.Open("Software\\Project Tulk\\SignInTest\\Global", nullptr);
    // Names are registered with a default before anything sets or reads them, so each test
    // application begins with a known set of settings.
    for (const char* name : {"OnlineStatus", "StickyOnlineStatus"})
        m_user.RegisterString(name, "Network", "0000", false);
    for (const char* name : {"ClientGUID", "LocalClientGUID", "MachineGUID", "PublicKey", "ISOCountry",
                             "ISOLanguage", "Username", "Password", "Version", "RequiredTwinspotSignatureType",
                             "RedirectURL", "ScreenName", "HomeProxyHostname", "HomeProxyNodeID", "IPAddress",
                             "PendingServerCoupons", "EmailAddress"})
        m_user.RegisterString(name, "Network", "", false);
    for (const char* name : {"PingUpdateFrequency", "MaxPublicUpload", "PublicSearchEnabled", "IsFirewalled",
                             "HomeProxyPort", "AdRunningTime", "ListenPort", "UseUPNPPortForwarding",
                             "ActiveSlots", "InitialContactAdded"})
        m_user.RegisterDWORD(name, "Network", 0, false);
    // These three start at 1, unlike the numbers in the loop above, which start at 0.
    m_user.RegisterDWORD("ConnectionType", "Network", 1, false);
    m_user.RegisterDWORD("TotalSlots", "Network", 1, false);
    m_user.RegisterDWORD("SearchLocalNetwork", "Network", 1, false);
    m_global.RegisterString("ProductCode", "Global", "PT-TEST-0001", false);
    // A placeholder only: SetUp replaces it with the address of the running test server.
    m_global.RegisterString("NetworkDirectoryURL", "Global", "https://127.0.0.1/directory", false);
    for (const NetEvent which : kEvents) {
        RefCountImpl<CLiveEvent>* event = nullptr;
        RefCountImpl<CLiveEvent>::CreateInstance(&event);
        // The map keeps the reference from CreateInstance, and the destructor gives it back.
        m_events[which] = event;
        m_queues[which] = std::make_unique<ArgListQueue>();
        // Each event has its own queue, so a test can drain one event without disturbing the lists
        // of another.
        m_cookies[which] = event->SubscribeQueue(m_queues[which].get(), 1);
    }
}

FakeNetworkApplication::~FakeNetworkApplication()
{
    // Unsubscribing comes first: the queues are members and go away after this body, and the event
    // must no longer post to them by then.
    for (const auto& [which, event] : m_events) {
        (void)event->Unsubscribe(m_cookies[which]);
        event->Release();
    }
}

CLiveEvent* FakeNetworkApplication::GetEvent(NetEvent which)
{
    return m_events.at(which);
}

// Empties the queue of one event and returns the lists in the order of delivery. A second call
// returns only what was fired in between.
std::vector<std::vector<std::uintptr_t>> FakeNetworkApplication::Fired(NetEvent which)
{
    std::vector<std::vector<std::uintptr_t>> lists;
    std::uint32_t message = 0;
    ArgList delivery;
    // A wait of 0 takes what is there and does not block. A test that expects an event still on
    // its way has to call this repeatedly.
    while (m_queues[which]->Wait(&message, &delivery, 0) == 1) {
        if (ArgList* const args = m_events[which]->PopArgs(m_cookies[which])) {
            // Copies the plain words only. A word that is a pointer must not be followed by the
            // caller, because the list is released below.
            lists.emplace_back(args->begin(), args->end());
            // Owned texts are copied into the record by the tests that read them.
            if (which == NetEvent::CoServerMessageFail)
                if (const auto failure = NetEventArgs<NetEvent::CoServerMessageFail>::Read(*args))
                    Record("CO_SERVER_MESSAGE_FAIL " + std::to_string(std::get<0>(*failure)) + " " +
                           std::get<1>(*failure));
            // The text and the flag are saved before the release. A peer "AB" with a true flag
            // becomes "CONTACT_NS_STATUS_CHANGE AB 1".
            if (which == NetEvent::ContactNsStatusChange)
                if (const auto status = NetEventArgs<NetEvent::ContactNsStatusChange>::Read(*args))
                    Record("CONTACT_NS_STATUS_CHANGE " + std::get<0>(*status) + " " +
                           (std::get<1>(*status) ? "1" : "0"));
            args->Release();
        }
        delivery.Release();
        delivery = ArgList();
    }
    return lists;
}

void FakeNetworkApplication::Record(std::string line)
{
    // Calls can arrive on a handler's thread while a test reads the list, so both sides take the
    // lock.
    const std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(line));
}

std::vector<std::string> FakeNetworkApplication::Calls() const
{
    const std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, which a test can search while further calls are being
    // recorded.
    return m_calls;
}

std::string FakeNetworkApplication::Setting(const std::string& name)
{
    std::string value;
    (void)m_user.GetStdString(name, value);
    return value;
}

std::uint32_t FakeNetworkApplication::Number(const std::string& name)
{
    std::uint32_t value = 0;
    (void)m_user.GetDWORD(name, value);
    return value;
}

void FakeNetworkApplication::Answer(const std::string& peerId, ccm::message&, SignatureStatus status, ccm::message&)
{
    // The number at the end is what SenderVerification makes of the status; the relayed action in
    // the pending action test expects 0. The reply message is left as it came.
    Record("PeerRequest " + peerId + " " + std::to_string(SenderVerification(status)));
}

void FakeNetworkApplication::HandleInviteAction(const scm::Action& action)
{
    // PeerInvite is looked at first, then InviteViewNotification; whatever remains shares one
    // line. That is why publish, failure and expiry add up to three "InviteAction" lines.
    Record(action.PeerInvite ? "PeerInvite" : action.InviteViewNotification ? "InviteViewNotification"
                                                                            : "InviteAction");
}

void FakeNetworkApplication::HandleInviteRecipientStatus(const scm::InviteRecipientStatus& status)
{
    Record("InviteRecipientStatus " + status.ClientCoupon);
}

void FakeNetworkApplication::AddServerMessageToInbox(const std::string& text, const std::string& fromName,
                                                     const std::string&, const std::string& linkName,
                                                     const std::string& linkAddress)
{
    // The third text is left out of the line, so no test can check it here. The link name comes
    // before the link address.
    Record("Inbox " + text + "|" + fromName + "|" + linkName + "|" + linkAddress);
}

void FakeNetworkApplication::ShowServerMessage(const std::string& text)
{
    Record("Show " + text);
}

void FakeNetworkApplication::DownloadRelayedPackage(const scm::RelayedPackage& package)
{
    // A package without a name would leave a line ending in a blank, which is the line a test
    // counts to prove that such packages are skipped.
    Record("DownloadRelayedPackage " + package.Filename);
}

void FakeNetworkApplication::StorePeerProfile(const std::string& peerId, const csm::GetPeerProfileResponse&)
{
    Record("StorePeerProfile " + peerId);
}

void FakeNetworkApplication::StorePeerAvatarList(const std::string& peerId, const csm::GetPeerAvatarListResponse&)
{
    Record("StorePeerAvatarList " + peerId);
}

int FakeNetworkApplication::StorePublicSearchResults(const std::string& collectionId, const csm::PublicSearchResponse&)
{
    Record("StorePublicSearchResults " + collectionId);
    // Reports 0 whatever the response holds, so code that uses the result sees an empty search.
    return 0;
}

void FakeNetworkApplication::SetCollectionMessage(const std::string& collectionId, unsigned stringId)
{
    Record("SetCollectionMessage " + collectionId + " " + std::to_string(stringId));
}

void FakeNetworkApplication::RemovePrePopulatedEntries()
{
    Record("RemovePrePopulatedEntries");
}

void FakeNetworkApplication::AddPrePopulatedEntry(const std::string& name, bool isDefault, const std::string& path)
{
    // The flag stands between name and path, as in "AddPrePopulatedEntry Cats 1 " followed by the
    // path.
    Record("AddPrePopulatedEntry " + name + " " + (isDefault ? "1 " : "0 ") + path);
}

void FakeNetworkApplication::ExpandRosterNode()
{
    Record("ExpandRosterNode");
}

void FakeNetworkApplication::IndexPublicAlbumFiles()
{
    Record("IndexPublicAlbumFiles");
}

void FakeNetworkApplication::AnnouncePublicFiles()
{
    Record("AnnouncePublicFiles");
}

void FakeNetworkApplication::AnnounceNewPublicFiles()
{
    Record("AnnounceNewPublicFiles");
}

void SignInTest::SetUp()
{
    NetCoreTest::SetUp();
    // A failed ASSERT leaves only the function it stands in. Without this check, setup would go on
    // after the base class had given up.
    if (HasFatalFailure())
        return;
    // The databases and their dispatch come first, since the handler started at the end records
    // processed actions in them.
    ASSERT_TRUE(OpenDatabases(m_home.path().string()));
    ASSERT_TRUE(StartDatabaseDispatch());
    m_app = std::make_unique<FakeNetworkApplication>();
    m_app->GlobalSettings()->SetString("NetworkDirectoryURL", Server().HttpsUrl("/directory"), true);
    m_appScope.emplace(*m_app);
    m_contacts.reset(CSelfManagedCollection::Create("ContactCollection"));
    // The global is a plain pointer to the collection that m_contacts owns, so TearDown has to
    // clear it before the collection goes.
    ContactCollection = m_contacts.get();
    const auto handler = MakeRefCounted<RoutingEventHandler>();
    const auto database = MakeRefCounted<NullDatabase>();
    // Runs after the application scope is set, so the application is already in place when the
    // core starts.
    ASSERT_EQ(VadroNetCore::Startup(handler.get(), database.get(), NoPeerRequests(), Clock::Real(), &m_core), VNC_OK);
    Core().SetProperty("Version", "2.0.0.1");
    Core().SetProperty("CertificatePath", Server().CaPath());
    Core().SetProperty("NetworkDirectoryURL", Server().HttpsUrl("/directory"));
    // Discovery, which a sign-in starts, stays on the loopback network: a
    // free port and the loopback broadcast address.
    PPL_Socket probe;
    ASSERT_EQ(probe.OpenDatagram(), PPL_OK);
    PPL_SockAddr any;
    any.SetAnyAddress();
    ASSERT_EQ(probe.Bind(any), PPL_OK);
    PPL_SockAddr bound;
    ASSERT_EQ(probe.GetLocalAddress(bound), PPL_OK);
    std::uint16_t port = 0;
    ASSERT_EQ(bound.GetPort(port), PPL_OK);
    // The socket served only to find a free port. It is closed so that discovery can bind that
    // port itself.
    probe.Close();
    PPL_SockAddr broadcast;
    // The top byte 0x7F is the loopback network 127, and the 24 set bits below it make this its
    // broadcast address.
    broadcast.SetAddress(0x7FFFFFFF);
    broadcast.SetPort(port);
    Core().SetDiscoverySettings({port, broadcast, 0x7F000002});
    Core().SetListenAddress(INADDR_LOOPBACK);
    ASSERT_EQ(LoadDirectory("endpoints"), VNC_OK);
    ASSERT_EQ(Server().Command("reset_signin"), "ok");
    ASSERT_EQ(Server().Command("identity_fill on"), "ok");
    // Cleared after the directory was loaded, so RequestCount starts at zero and counts only what
    // the test itself causes.
    ASSERT_EQ(Server().Command("clear"), "ok");
    // Started last, when everything its handling reaches (core, application, contacts and
    // database) is in place.
    ASSERT_EQ(m_handler.Start(&Core()), 1);
}

void SignInTest::TearDown()
{
    // GoogleTest also calls TearDown after SetUp failed halfway, so members may still be empty;
    // reset on an empty pointer does nothing. The handler stops first, and the base class finishes
    // while application and databases still exist. The databases close last, after their dispatch
    // has stopped.
    m_handler.Stop();
    NetCoreTest::TearDown();
    ContactCollection = nullptr;
    m_contacts.reset();
    m_appScope.reset();
    m_app.reset();
    DispatchStop(GetDBDispatch());
    CloseDatabases();
}

// Puts a contact into the database and into the live collection, so code that consults either one
// finds it. The ASSERTs leave only this function: a caller that cannot go on without the contact
// has to check HasFatalFailure.
void SignInTest::AddContact(const std::string& guid, const std::string& themToMe, const std::string& status)
{
    auto record = std::make_unique<CT_ContactBaseInfo>();
    record->UserGUID.SetValue(guid);
    // The name comes from the first four characters of the id: "A11CE…" gives "user-A11C". Ids
    // that start alike therefore share a name.
    record->Username.SetValue("user-" + guid.substr(0, 4));
    record->MeToThemTypeFlag.SetValue("0001");
    record->ThemToMeTypeFlag.SetValue(themToMe);
    record->StatusFlag.SetValue(status);
    ASSERT_TRUE(DB_AddContactInfoNow(record.get()));
    ASSERT_TRUE(WaitForDatabaseIdle());
    // The record is moved into the collection, so the database has to be finished with it before
    // this line. A negative result means that it was not added.
    ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
}

// An empty optional means either that the contact is not stored or that the field is not one of
// the four below. A misspelt field name thus looks like a missing contact.
std::optional<std::string> SignInTest::ContactField(const std::string& guid, const std::string& field)
{
    CT_ContactBaseInfo stored;
    // A read can succeed and still find nobody, so the id in the record is checked as well.
    if (!DB_GetContactInfo(guid, &stored) || stored.UserGUID.GetValue().empty())
        return std::nullopt;
    if (field == "StatusFlag")
        return stored.StatusFlag.GetValue();
    if (field == "ThemToMeTypeFlag")
        return stored.ThemToMeTypeFlag.GetValue();
    if (field == "Username")
        return stored.Username.GetValue();
    if (field == "InternalHostname")
        return stored.InternalHostname.GetValue();
    return std::nullopt;
}

int SignInTest::RequestCount(const std::string& element)
{
    // The total is read once, so a request that arrives during the loop is left for the next call.
    // Each entry costs one query to the server.
    const int total = std::stoi(Server().Command("count"));
    int found = 0;
    for (int i = 0; i < total; ++i)
        found += Server().Recorded(i, "element") == element ? 1 : 0;
    return found;
}

} // namespace tulk::test
