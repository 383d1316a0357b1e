/*
 * Runs one network core, as client A, against bare Switchboards in the same process: a router that
 * serves as its home proxy and another that stands for peer B. PeerMessagingTest::SetUp joins them
 * over loopback; a test then sends through the core and reads what B's recorder got, or packs and
 * signs a packet as B and watches the database, the event handler and the Outcome objects. Those
 * are shared between threads, so they lock and the tests poll them with WaitFor. Time-outs run on
 * a fake clock that AdvanceUntil moves. Derived fixtures add a second relay or a discovery
 * broadcast; the tests at the end check datagram and body decoding without a core.
 */
#include "core/crypto/Crypto.h"
#include "core/threads/PPL_Lock.h"
#include "core/xml/XmlDocument.h"
#include "fuzz/bodies/FuzzBodies.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/ContactNotifications.h"
#include "netcore/discovery/DiscoveryDatagram.h"
#include "netcore/peers/IClientMessageEventHandler.h"
#include "netcore/discovery/LocalDiscovery.h"
#include "netcore/peers/IClientMulticastMessageEventHandler.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/peers/PeerBody.h"
#include "netcore/peers/PeerMessenger.h"
#include "protocol/CcmMessage.h"
#include "protocol/CcmPayloads.h"
#include "protocol/PeerChatMessages.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnectionStatus.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "tests/netcore/NetCoreFixture.h"
#include "tests/relay/EventRecorder.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/WaitFor.h"
#include "tests/support/NullNetCore.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <netinet/in.h>

namespace tulk::test {
namespace {

namespace H = SwitchboardHeader;
namespace F = NetCoreField;
using PeerMessage = MixinRefCountedImpl<ccm::message>;

// Both ids have the 32 hex digits that IsPeerClientId demands; a sender id of another form is
// dropped before the application hears of it.
const std::string kClientA = "0123456789ABCDEF0123456789ABCDEF";
const std::string kClientB = "FEDCBA9876543210FEDCBA9876543210";
// A and B are both recorded under this node id with the same proxy address, so the core can reach
// B over the connection it already has.
const std::string kNode = "node-1";

struct KeyPair {
    std::string privateKey;
    std::string publicKey;
};

// The pairs are made once, at the first call, because generating RSA keys is slow. Pair 0 signs
// for the core, pair 1 is B's, and pair 2 is a stranger's, used where a signature must fail to
// match. Another index makes at() throw.
const KeyPair& Keys(int which)
{
    static const auto pairs = [] {
        std::vector<KeyPair> made(3);
        for (auto& pair : made)
            RsaGenerateKeyPair(1024, pair.privateKey, pair.publicKey);
        return made;
    }();
    return pairs.at(static_cast<std::size_t>(which));
}

// Many callers pass get() of the returned temporary, so this reference to the message ends with
// the statement that makes the call.
RefPtr<PeerMessage> OnlineStatusQuery()
{
    auto message = RefPtr<PeerMessage>::Adopt(new RefCountImpl<PeerMessage>);
    message->request = std::make_unique<ccm::request>();
    message->request->Add<ccm::GetOnlineStatus>();
    return message;
}

// The tests compare this text byte for byte with what arrives in a packet, so it has to come from
// the same serializer settings as the core's own messages.
std::string ToXml(const ccm::message& message)
{
    std::string xml;
    SaveXmlToString(message, xml);
    return xml;
}

// Undoes the compression of a packet the core sent. It takes the size from the packet's own length
// header, so it suits packets whose header is right and is no model for reading untrusted input.
std::string Inflate(const SwitchboardPacket& packet)
{
    int length = 0;
    // EXPECT and not ASSERT, since a fatal gtest assertion can't be used in a function that
    // returns a value. Without the header, length stays 0 and the inflation below fails the test
    // too.
    EXPECT_TRUE(packet.GetIntHeader(F::UnCompLen, length));
    std::string text(static_cast<std::size_t>(length), '\0');
    // Goes in as the room in the buffer and comes out as the number of bytes written, by which the
    // text is then cut.
    uLongf produced = static_cast<uLongf>(text.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(text.data()), &produced, packet.GetBody(), packet.GetBodyLength()),
              Z_OK);
    text.resize(produced);
    return text;
}

// The application's records of the peers, as the core reads them.
class PeerDatabase : public IVadroNetDatabase {
public:
    // The field mask is ignored and the whole record is copied out. The count goes up before the
    // search, so look-ups of unknown peers count as well.
    int GetPeerIdentity(const std::string& peerId, int, PeerNetworkIdentity& identity) override
    {
        std::lock_guard lock(m_mutex);
        ++lookups;
        const auto found = peers.find(peerId);
        if (found == peers.end())
            return VNC_NoRecord;
        identity = found->second;
        return VNC_OK;
    }
    // Keeps only the status, and only when its bit is set; other fields are dropped though the
    // call still reports success. An update for an unknown peer creates a record that holds
    // nothing but the status.
    int UpdatePeerIdentity(const std::string& peerId, int fields, const PeerNetworkIdentity& identity) override
    {
        std::lock_guard lock(m_mutex);
        if (fields & kPeerIdentityStatusField)
            peers[peerId].statusCode = identity.statusCode;
        return VNC_OK;
    }
    void GetScreenName(std::string& name) override { name = "Alice"; }

    void Set(const std::string& peerId, const PeerNetworkIdentity& identity)
    {
        std::lock_guard lock(m_mutex);
        peers[peerId] = identity;
    }
    int Lookups()
    {
        std::lock_guard lock(m_mutex);
        return lookups;
    }
    // Asking for an unknown peer adds an empty record, which GetPeerIdentity would find from then
    // on. The fixture stores B in SetUp, so for B this only reads.
    std::string Status(const std::string& peerId)
    {
        std::lock_guard lock(m_mutex);
        return peers[peerId].statusCode;
    }

    // Guards the map and the counter, which the core and the test's own thread both use.
    std::mutex m_mutex;
    std::map<std::string, PeerNetworkIdentity> peers;
    int lookups = 0;
};

// The application's side of incoming requests: answers GetOnlineStatus.
class PeerEvents : public tulk::test::NullEventHandler, public IPeerRequestAnswerer {
public:
    struct Seen {
        std::string peer;
        SignatureStatus status;
    };
    // Records the request, wakes WaitForRequest, then stays here for as long as Hold is in force.
    // The request's content isn't looked at: the reply has status 0001 whatever was asked, which
    // the tests then find in the packet at B.
    void Answer(const std::string& peerId, ccm::message&, SignatureStatus status, ccm::message& reply) override
    {
        {
            std::unique_lock lock(m_mutex);
            requests.push_back({peerId, status});
            m_changed.notify_all();
            // Waiting gives up the mutex, so LetGo and Requests can get in while the request is
            // held. One condition variable serves both this wait and WaitForRequest, which is why
            // the notifications go to all waiters.
            m_changed.wait(lock, [&] { return !m_holding; });
        }
        reply.response = std::make_unique<ccm::response>();
        reply.response->Add<ccm::GetOnlineStatusResponse>().StatusCode = "0001";
        ccm::AddSuccessAck(*reply.response);
    }
    void OnHomeProxyError(VNCResult result) override
    {
        std::lock_guard lock(m_mutex);
        proxyErrors.push_back(result);
    }
    void OnLocalPeerFound(const std::string& clientId, const std::string& username,
                          const std::string& alias) override
    {
        std::lock_guard lock(m_mutex);
        localPeers.push_back(clientId + " " + username + " " + alias);
    }

    // Requests wait in the handler until released.
    void Hold()
    {
        // Has to be set before the request is sent, or the handler may be through before the hold
        // takes effect. A test that holds must also call LetGo, since a held request keeps its
        // thread in Answer with no time limit.
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    void LetGo()
    {
        std::lock_guard lock(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }
    // True at once if a request has been recorded earlier in the test, since the list isn't
    // cleared; false if none comes within kWaitMs.
    bool WaitForRequest()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return !requests.empty(); });
    }

    std::vector<std::string> LocalPeers()
    {
        std::lock_guard lock(m_mutex);
        return localPeers;
    }
    std::vector<Seen> Requests()
    {
        std::lock_guard lock(m_mutex);
        return requests;
    }
    std::vector<VNCResult> ProxyErrors()
    {
        std::lock_guard lock(m_mutex);
        return proxyErrors;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    std::vector<Seen> requests;
    std::vector<VNCResult> proxyErrors;
    // One entry per peer heard, as "id username alias" with single spaces, so a test can compare
    // all three in one string.
    std::vector<std::string> localPeers;
};

// What a sender hears of its requests.
class Outcome : public IClientMessageEventHandler {
public:
    void OnReply(const std::string&, PeerMessage*, PeerMessage* reply, SignatureStatus signature) override
    {
        std::lock_guard lock(m_mutex);
        // One counter for the three possible endings, so that Calls() == 1 also shows that a
        // request hasn't ended in two ways. It is raised before the fields are set, but under the
        // same lock, so whoever sees the new count sees the fields too.
        ++calls;
        status = signature;
        if (reply->response && reply->response->Get<ccm::GetOnlineStatusResponse>())
            statusCode = reply->response->Get<ccm::GetOnlineStatusResponse>()->StatusCode;
    }
    void OnRelayedToServer(const std::string&, PeerMessage*) override
    {
        std::lock_guard lock(m_mutex);
        ++calls;
        relayed = true;
    }
    void OnFailure(const std::string&, PeerMessage*, VNCResult code) override
    {
        std::lock_guard lock(m_mutex);
        ++calls;
        failure = code;
    }
    int Calls()
    {
        std::lock_guard lock(m_mutex);
        return calls;
    }

    // The callbacks write the fields below under this mutex. Tests read them without it, but only
    // once Calls() has shown the ending or GoOffline has returned.
    std::mutex m_mutex;
    int calls = 0;
    // Stays unset until a reply comes, and an unset optional equals no value, so comparing it with
    // an expected status also fails when there was no reply.
    std::optional<SignatureStatus> status;
    std::string statusCode;
    bool relayed = false;
    std::optional<VNCResult> failure;
};

// What a multicast's sender hears.
class MulticastOutcome : public IClientMulticastMessageEventHandler {
public:
    // Success and failure go into one list in the order they come, so comparing the list with a
    // single expected result also catches a second ending.
    void OnDelivered(const std::set<std::string>&, PeerMessage*) override
    {
        std::lock_guard lock(m_mutex);
        results.push_back(VNC_OK);
    }
    void OnFailure(const std::set<std::string>&, PeerMessage*, VNCResult code) override
    {
        std::lock_guard lock(m_mutex);
        results.push_back(code);
    }
    std::vector<VNCResult> Results()
    {
        std::lock_guard lock(m_mutex);
        return results;
    }

private:
    std::mutex m_mutex;
    std::vector<VNCResult> results;
};

// A router Switchboard (the home proxy), peer B as a bare Switchboard of its
// own behind it, and the core as client A on a fake clock.
class PeerMessagingTest : public NetCoreTest {
protected:
    // The order matters: the router's port must be known before B connects to it and before B's
    // record is written, and the core needs its directory, id, key and certificate path before it
    // goes online.
    void SetUp() override
    {
        NetCoreTest::SetUp();
        m_router = std::make_unique<Switchboard>();
        m_router->SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
        // Port 0 lets the system choose a free port, so that test processes running side by side
        // don't collide; the chosen one is read back on the next line.
        ASSERT_EQ(m_router->StartListener(INADDR_LOOPBACK, 0), SwitchboardResult::NoError);
        ASSERT_TRUE(m_router->GetListenPort(m_routerPort));

        m_peer = std::make_unique<Switchboard>();
        m_peerEvents = MakeRefCounted<EventRecorder>();
        m_peer->SetEventHandler(m_peerEvents.get());
        // Makes B a client of this Switchboard itself, so packets addressed to B end here, at the
        // recorder, and aren't passed on.
        m_peer->AddLocalClient(kClientB);
        ASSERT_EQ(m_peer->StartListener(INADDR_LOOPBACK, 0), SwitchboardResult::NoError);
        ASSERT_TRUE(m_peer->GetListenPort(m_peerPort));
        ASSERT_EQ(m_peer->ConnectIfNew(LoopbackAddress(m_routerPort), 0, 0), SwitchboardResult::NoError);

        m_database = MakeRefCounted<PeerDatabase>();
        m_events = MakeRefCounted<PeerEvents>();
        // The same object is given as event handler and as the answerer of peer requests, so one
        // place shows both what the core reports and what B asks.
        ASSERT_EQ(VadroNetCore::Startup(m_events.get(), m_database.get(), *m_events, m_clock, &m_core), VNC_OK);
        Core().SetProperty("CertificatePath", Server().CaPath());
        Core().SetProperty("NetworkDirectoryURL", Server().HttpsUrl("/directory"));
        Core().SetProperty("ClientGUID", kClientA);
        Core().SetProperty("PrivateKey", Keys(0).privateKey);
        SetPeerB(Keys(1).publicKey);
        ASSERT_EQ(Core().GoOnline(0), VNC_OK);
        ASSERT_EQ(Core().SetHomeProxy("127.0.0.1", m_routerPort, kNode), VNC_OK);
        // Both clients must be announced at the router before a test sends anything; otherwise the
        // first packet could find no way to its receiver.
        ASSERT_TRUE(WaitFor([&] {
            return m_router->IsClientAnnounced(kClientA) == SwitchboardResult::NoError &&
                   m_router->IsClientAnnounced(kClientB) == SwitchboardResult::NoError;
        }));
        // Tells B's Switchboard that A is to be found behind the router, so that packets
        // SendTextFromB addresses to A have a route.
        ASSERT_EQ(m_peer->RegisterClientAtAddress(LoopbackAddress(m_routerPort), kClientA), SwitchboardResult::NoError);
    }

    // The base class is torn down first, while the router and B still run, so the core doesn't
    // lose its relay in the middle of stopping.
    void TearDown() override
    {
        NetCoreTest::TearDown();
        // Reset by hand because members are destroyed in reverse order: left to the destructor,
        // the recorder declared further down would be released before the Switchboard that was
        // given a bare pointer to it.
        m_peer.reset();
        m_router.reset();
    }

    // Writes B's whole record anew, so a test can call it again to change the key or the status,
    // and doing so undoes any direct address stored before. The firewall field keeps its default,
    // which makes B a peer reached through the home proxy. The name Bob is what the log lines
    // about this peer show.
    void SetPeerB(const std::string& publicKey, const std::string& status = "0001")
    {
        PeerNetworkIdentity identity;
        identity.homeProxyHost = "127.0.0.1";
        identity.homeProxyPort = m_routerPort;
        identity.homeProxyNodeId = kNode;
        identity.statusCode = status;
        identity.publicKey = publicKey;
        identity.screenName = "Bob";
        m_database->Set(kClientB, identity);
    }

    // Packets of a type that reached B so far.
    std::vector<SwitchboardPacketPtr> AtPeer(const std::string& type)
    {
        // Goes through everything recorded since SetUp, so the counts are running totals: a test
        // that expects one more packet must wait for the old count plus one, and back() is the
        // newest of its type.
        std::vector<SwitchboardPacketPtr> found;
        for (const auto& seen : m_peerEvents->Packets())
            if (seen.type == type)
                found.push_back(seen.packet);
        return found;
    }

    // B sends a compressed body signed with `key` (unsigned when empty).
    void SendFromB(const std::string& type, const std::string& id, const ccm::message& message,
                   const std::string& key, const std::string& source = kClientB)
    {
        SendTextFromB(type, id, ToXml(message), key, source);
    }

    // The same with any text as the body, XML or not.
    void SendTextFromB(const std::string& type, const std::string& id, const std::string& text,
                       const std::string& key, const std::string& source = kClientB)
    {
        // The assertions in this helper leave only the helper when they fail; the test that called
        // it goes on to its next line.
        const SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildSequencedDataPacket(*packet, source, kClientA, F::PeerSequenceId, type);
        // An empty id leaves the header out, which is how a message that expects no answer looks
        // on the wire.
        if (!id.empty())
            packet->AddHeader(F::MsgID, id);
        // Packing comes before signing because the signature covers the compressed bytes: the
        // tests verify the core's own packets over the same GetBody range. Signing the plain text
        // would make a good key look wrong.
        ASSERT_EQ(PackPeerBody(*packet, text, true, nullptr), VNC_OK);
        std::string signature;
        if (!key.empty()) {
            ASSERT_TRUE(RsaSign(key, packet->GetBody(), packet->GetBodyLength(), signature));
            packet->AddHeader(F::Sig, signature);
            packet->AddHeader(F::SigType, F::RsaSignatureType);
        }
        ASSERT_EQ(m_peer->SendRoutedPacket(packet), SwitchboardResult::NoError);
    }

    // Moves the core's clock in timer periods until the condition holds.
    template <class Condition>
    bool AdvanceUntil(Condition condition)
    {
        // Takes at most 100 steps of 4 seconds, which is 400 seconds of fake time in about 2
        // seconds of real time. The condition is tested before the first step, so if it already
        // holds the clock isn't moved.
        for (int i = 0; i < 100; ++i) {
            if (condition())
                return true;
            m_clock.Advance(std::chrono::seconds(4));
            // The clock moves at once but the core's threads need real time to act on it; without
            // the pause the steps would run out before a timer's work is done.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The last step of the loop moved the clock without a check after it, so the condition
        // gets one more chance.
        return condition();
    }

    std::size_t ConnectionCount()
    {
        std::vector<SwitchboardConnectionStatus> rows;
        (void)Core().GetSwitchboard().GetConnectionStatus(rows);
        return rows.size();
    }

    // Handed to the core at Startup; as the first member it is destroyed after the others of this
    // class.
    FakeClock m_clock;
    std::unique_ptr<Switchboard> m_router;
    std::unique_ptr<Switchboard> m_peer;
    std::uint16_t m_routerPort = 0;
    std::uint16_t m_peerPort = 0;
    RefPtr<EventRecorder> m_peerEvents;
    RefPtr<PeerDatabase> m_database;
    RefPtr<PeerEvents> m_events;
};

TEST_F(PeerMessagingTest, OnlineStateChangesOnlyOnce)
{
    // SetUp has already taken the core online, so this is a second start and must be refused
    // without disturbing the first.
    EXPECT_EQ(Core().GoOnline(0), VNC_AlreadyRunning);
    EXPECT_TRUE(Core().IsOnline());
    EXPECT_EQ(Core().GoOffline(), VNC_OK);
    EXPECT_FALSE(Core().IsOnline());
    EXPECT_EQ(Core().GoOffline(), VNC_NotRunning);
    EXPECT_EQ(Core().GoOnline(0), VNC_OK);
}

TEST_F(PeerMessagingTest, UnresolvableHomeProxyKeepsTheOldOne)
{
    // The .invalid domain is reserved and resolves nowhere, so the look-up fails with or without a
    // network. Address and node id are both checked afterwards, as a half-done change could keep
    // one and lose the other.
    EXPECT_EQ(Core().SetHomeProxy("no-such-host.invalid", 1, "other"), VNC_DNSFail);
    EXPECT_TRUE(Core().IsHomeProxy(LoopbackAddress(m_routerPort)));
    std::string node;
    ASSERT_EQ(Core().GetHomeProxyNodeId(node), VNC_OK);
    EXPECT_EQ(node, kNode);
}

TEST_F(PeerMessagingTest, RoutesFollowTheStoredIdentity)
{
    EXPECT_EQ(Core().PreparePeerRoute("00000000000000000000000000000000"), VNC_NoRecord);

    // Status 0000 marks a peer as offline. The route is refused on that alone, although the record
    // has a home proxy that could be reached, and nothing may be registered on the way.
    SetPeerB(Keys(1).publicKey, "0000");
    EXPECT_EQ(Core().PreparePeerRoute(kClientB), VNC_NotOnline);
    EXPECT_NE(Core().GetSwitchboard().IsClientReachable(kClientB), SwitchboardResult::NoError);

    // Same home proxy, firewalled, elsewhere: registered at the one connection.
    SetPeerB(Keys(1).publicKey);
    EXPECT_EQ(Core().PreparePeerRoute(kClientB), VNC_OK);
    EXPECT_EQ(Core().GetSwitchboard().IsClientReachable(kClientB), SwitchboardResult::NoError);
    // B's proxy is the one the core is already connected to, so B is registered on that connection
    // and no second one is opened.
    EXPECT_EQ(ConnectionCount(), 1u);

    EXPECT_EQ(Core().DropRelayedRoutes(kClientB), VNC_OK);
    EXPECT_NE(Core().GetSwitchboard().IsClientReachable(kClientB), SwitchboardResult::NoError);

    // Not firewalled: a direct connection of priority 1 as well.
    PeerNetworkIdentity direct;
    // Read back through the database itself so that only the direct address is changed and the
    // rest of the record stays as it was.
    ASSERT_EQ(m_database->GetPeerIdentity(kClientB, kPeerIdentityAll, direct), VNC_OK);
    direct.firewalled = false;
    direct.externalAddress = "127.0.0.1";
    direct.externalPort = m_peerPort;
    m_database->Set(kClientB, direct);
    EXPECT_EQ(Core().PreparePeerRoute(kClientB), VNC_OK);
    std::vector<SwitchboardConnectionStatus> rows;
    (void)Core().GetSwitchboard().GetConnectionStatus(rows);
    // Two rows are the home proxy's connection and the new direct one to B's own listener.
    ASSERT_EQ(rows.size(), 2u);
    // The order of the rows isn't promised, so either may be the direct one.
    EXPECT_TRUE(rows[0].routePriority == 1 || rows[1].routePriority == 1);
}

TEST_F(PeerMessagingTest, PeerThatAnnouncedItselfNeedsNoLookUp)
{
    std::uint16_t listenPort = 0;
    ASSERT_TRUE(Core().GetSwitchboard().GetListenPort(listenPort));
    // B connects straight to the core's own listener here and announces itself there, in addition
    // to its connection to the router.
    ASSERT_EQ(m_peer->ConnectIfNew(LoopbackAddress(listenPort), 1, 0), SwitchboardResult::NoError);
    ASSERT_TRUE(WaitFor(
        [&] { return Core().GetSwitchboard().IsClientAnnounced(kClientB) == SwitchboardResult::NoError; }));
    // Taken after the announcement has arrived, so that look-ups made until then don't count. An
    // unchanged number afterwards shows that the route came from the announcement and not from the
    // record.
    const int lookups = m_database->Lookups();
    EXPECT_EQ(Core().PreparePeerRoute(kClientB), VNC_OK);
    EXPECT_EQ(m_database->Lookups(), lookups);
    // Forgetting the peer drops its registrations.
    EXPECT_EQ(Core().ForgetPeer(kClientB), VNC_OK);
    EXPECT_NE(Core().GetSwitchboard().IsClientAnnounced(kClientB), SwitchboardResult::NoError);
}

TEST_F(PeerMessagingTest, SignedRequestReachesThePeerAndItsReplyMatches)
{
    struct Case {
        std::string storedKey;
        SignatureStatus expected;
    };
    // B signs with pair 1 in all three cases; only the key stored for B changes. The same key
    // gives a valid signature, another one an invalid signature, and no key an unknown one. The
    // reply is delivered each time with its verdict, so judging it is left to the handler.
    const Case cases[] = {{Keys(1).publicKey, SignatureValid},
                          {Keys(2).publicKey, SignatureInvalid},
                          {"", SignatureUnknown}};
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SetPeerB(c.storedKey);
        const auto query = OnlineStatusQuery();
        const auto outcome = MakeRefCounted<Outcome>();
        ASSERT_EQ(Core().GetPeerMessenger().SendMessage(kClientB, query.get(), outcome.get(), 30, true, true, false),
                  VNC_OK);
        ++sent;
        // The recorder keeps the requests of the earlier rounds, so round two waits for a total of
        // 2 and round three for 3.
        ASSERT_TRUE(WaitFor([&] { return AtPeer(F::Request).size() == sent; }));
        const SwitchboardPacketPtr request = AtPeer(F::Request).back();
        EXPECT_EQ(request->HeaderOrEmpty(H::SrcClient), kClientA);
        EXPECT_EQ(request->HeaderOrEmpty(H::DstClient), kClientB);
        EXPECT_EQ(request->HeaderOrEmpty(H::SeqId), F::PeerSequenceId);
        // Message ids count up from 1 in a freshly started core, so the third request of this test
        // has the id "3".
        EXPECT_EQ(request->HeaderOrEmpty(F::MsgID), std::to_string(sent));
        EXPECT_EQ(request->HeaderOrEmpty(F::CompType), F::ZlibDeflate);
        EXPECT_EQ(request->HeaderOrEmpty(F::SigType), F::RsaSignatureType);
        EXPECT_EQ(Inflate(*request), ToXml(*query));
        // Verified over the body as it arrived, still compressed, with the public half of the
        // core's key.
        EXPECT_TRUE(RsaVerify(Keys(0).publicKey, request->GetBody(), request->GetBodyLength(),
                              request->HeaderOrEmpty(F::Sig)));

        ccm::message reply;
        reply.response = std::make_unique<ccm::response>();
        reply.response->Add<ccm::GetOnlineStatusResponse>().StatusCode = "0003";
        // The reply must carry the request's id, as that is what ties it to the waiting query and
        // so to its handler.
        SendFromB(F::Response, request->HeaderOrEmpty(F::MsgID), reply, Keys(1).privateKey);
        ASSERT_TRUE(WaitFor([&] { return outcome->Calls() == 1; }));
        EXPECT_EQ(outcome->status, c.expected);
        EXPECT_EQ(outcome->statusCode, "0003");
        // An answered query must leave the list of waiting ones, or it would later time out as
        // well and end twice.
        EXPECT_EQ(Core().GetPeerMessenger().PendingCount(), 0u);
    }
}

TEST_F(PeerMessagingTest, IncomingRequestIsAnsweredAndMessageIsNot)
{
    ccm::message query;
    query.request = std::make_unique<ccm::request>();
    query.request->Add<ccm::GetOnlineStatus>();
    // Signed and without an id: it reaches the application as a valid request, but the answer that
    // Answer fills in is not sent back.
    SendFromB(F::Message, "", query, Keys(1).privateKey);
    // A sender id that is no client id never reaches the application.
    SendFromB(F::Request, "8", query, Keys(1).privateKey, "not-a-client");
    // Sent last, and the test takes its answer as the sign that the two packets before it have
    // been dealt with. It is unsigned, hence the unknown status, and is answered all the same.
    SendFromB(F::Request, "7", query, "");
    ASSERT_TRUE(WaitFor([&] { return AtPeer(F::Response).size() == 1; }));
    const auto requests = m_events->Requests();
    // Two and not three: the message and request 7, while request 8 with its bad sender is
    // missing.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].peer, kClientB);
    EXPECT_EQ(requests[0].status, SignatureValid);
    EXPECT_EQ(requests[1].status, SignatureUnknown);

    const SwitchboardPacketPtr response = AtPeer(F::Response).front();
    // Id 7 and not 8 shows which request was answered.
    EXPECT_EQ(response->HeaderOrEmpty(F::MsgID), "7");
    EXPECT_EQ(response->HeaderOrEmpty(H::DstClient), kClientB);
    EXPECT_EQ(response->HeaderOrEmpty(F::CompType), F::ZlibDeflate);
    EXPECT_TRUE(RsaVerify(Keys(0).publicKey, response->GetBody(), response->GetBodyLength(),
                          response->HeaderOrEmpty(F::Sig)));
    ccm::message answer;
    LoadXmlFromString(Inflate(*response), answer);
    ASSERT_TRUE(answer.response && answer.response->Get<ccm::GetOnlineStatusResponse>());
    EXPECT_EQ(answer.response->Get<ccm::GetOnlineStatusResponse>()->StatusCode, "0001");
}

TEST_F(PeerMessagingTest, AnUnreadableReplyIsLoggedAsAnErrorAndItsQueryWaitsOn)
{
    SetPeerB(Keys(1).publicKey);
    LogCapture log;
    const auto outcome = MakeRefCounted<Outcome>();
    ASSERT_EQ(Core().GetPeerMessenger().SendMessage(kClientB, OnlineStatusQuery().get(), outcome.get(), 30, true, true,
                                                    false),
              VNC_OK);
    ASSERT_TRUE(WaitFor([&] { return AtPeer(F::Request).size() == 1; }));
    const std::string line = "Serialization error for user: " + kClientB;
    // The id fits the waiting query and the signature is good, so the unclosed XML is the only
    // thing that can fail.
    SendTextFromB(F::Response, AtPeer(F::Request).front()->HeaderOrEmpty(F::MsgID), "<message><response>",
                  Keys(1).privateKey);
    // The same line is logged at level 3 for a broken response and at level 1 for a broken
    // request, so the level is what tells the two cases apart.
    EXPECT_TRUE(WaitFor([&] { return log.ContainsAt(line, 3); }));
    EXPECT_EQ(outcome->Calls(), 0);
    EXPECT_EQ(Core().GetPeerMessenger().PendingCount(), 1u) << "it ends by its time-out";
    // A peer's broken request is no error of this client.
    SendTextFromB(F::Request, "9", "<message><request>", Keys(1).privateKey);
    EXPECT_TRUE(WaitFor([&] { return log.ContainsAt(line, 1); }));
}

TEST_F(PeerMessagingTest, PermissionUpdateReachesThePeerSigned)
{
    // No reply handler runs here, so it goes as a message expecting no reply.
    EXPECT_TRUE(SendPermissionUpdate(kClientB));
    ASSERT_TRUE(WaitFor([&] { return AtPeer(F::Message).size() == 1; }));
    const SwitchboardPacketPtr packet = AtPeer(F::Message).front();
    EXPECT_TRUE(RsaVerify(Keys(0).publicKey, packet->GetBody(), packet->GetBodyLength(), packet->HeaderOrEmpty(F::Sig)));
    ccm::message sent;
    LoadXmlFromString(Inflate(*packet), sent);
    ASSERT_TRUE(sent.request);
    // Get gives a null pointer when the request has no such element, so this checks the kind of
    // request and not just that one was sent.
    EXPECT_NE(sent.request->Get<ccm::PermissionUpdate>(), nullptr);
}

// While the program's peer reply handler runs, the notices of slots and status
// still expect no answer; a question goes as a request whose answer it takes.
TEST_F(PeerMessagingTest, NoticesExpectNoAnswerWhileTheReplyHandlerRuns)
{
    // Declared before the handler that refers to it, so that it is destroyed after it.
    NullClientResponseHost host;
    CClientResponseHandler replies(host);
    ASSERT_EQ(replies.Start(), 1);
    SendSlotCount(kClientB);
    SendOnlineStatusUpdate(kClientB);
    SendGetOnlineStatus(kClientB);
    // Two notices and one question make two packets of the message type and one of the request
    // type. Had a notice been sent as a request, the counts would never match and the wait would
    // fail with the numbers shown.
    ASSERT_TRUE(WaitFor([&] { return AtPeer(F::Message).size() == 2 && AtPeer(F::Request).size() == 1; }))
        << AtPeer(F::Message).size() << " notices, " << AtPeer(F::Request).size() << " requests";
    for (const SwitchboardPacketPtr& notice : AtPeer(F::Message))
        EXPECT_FALSE(notice->HasHeader(F::MsgID)) << "nothing waits for an answer to a notice";
    EXPECT_TRUE(AtPeer(F::Request).front()->HasHeader(F::MsgID));
    replies.Stop();
}

TEST_F(PeerMessagingTest, ShutDownWaitsForARequestInItsHandlerBeforeTheRelayGoes)
{
    // The hold comes before the request, so the request is certain to be found inside its handler
    // when shut-down starts.
    m_events->Hold();
    ccm::message query;
    query.request = std::make_unique<ccm::request>();
    query.request->Add<ccm::GetOnlineStatus>();
    SendFromB(F::Request, "11", query, Keys(1).privateKey);
    ASSERT_TRUE(m_events->WaitForRequest());
    // The reply goes out through the relay after shut-down has begun; it
    // must find the relay still there (AddressSanitizer sees the rest).
    std::thread shutdown([] { (void)VadroNetCore::Shutdown(); });
    // Real time for Shutdown to get as far as waiting for the held request before that request is
    // let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_events->LetGo();
    shutdown.join();
    // A second shut-down finds nothing to stop, which shows that the first one ran to its end once
    // the handler returned.
    EXPECT_EQ(VadroNetCore::Shutdown(), VNC_NotRunning) << "the core is gone";
}

TEST_F(PeerMessagingTest, SilentPeerTimesOutAndItsProbeMarksItOffline)
{
    LogCapture log;
    const auto outcome = MakeRefCounted<Outcome>();
    const auto second = MakeRefCounted<Outcome>();
    // Two queries with the same time limit run out together, which is what could start two probes
    // for one peer.
    for (const auto& handler : {outcome, second})
        ASSERT_EQ(Core().GetPeerMessenger().SendMessage(kClientB, OnlineStatusQuery().get(), handler.get(), 10, true,
                                                        true, false),
                  VNC_OK);
    ASSERT_TRUE(AdvanceUntil([&] { return outcome->Calls() == 1 && second->Calls() == 1; }));
    EXPECT_EQ(outcome->failure, VNC_TimedOut);
    EXPECT_EQ(second->failure, VNC_TimedOut);
    {
        // The probe state is read under the core's lock. The inner block gives the lock back
        // before the send and the waits below, during which the core must be able to work.
        PPL_AutoLock guard(Core().GetLock());
        EXPECT_TRUE(Core().GetPeerMessenger().IsProbing(kClientB));
    }
    // One probe for both: after a later packet on the same sequence, B has
    // seen the two requests and one probe.
    ASSERT_EQ(Core().GetPeerMessenger().SendMessage(kClientB, OnlineStatusQuery().get(), nullptr, 0, true, true,
                                                    false),
              VNC_OK);
    // Sent without a handler, this packet arrives as a message and not as a request. Once B has
    // it, whatever was sent earlier on the same sequence has arrived as well.
    ASSERT_TRUE(WaitFor([&] { return AtPeer(F::Message).size() == 1; }));
    // Two queries plus one probe, as a probe is itself a request; a second probe would make it 4.
    EXPECT_EQ(AtPeer(F::Request).size(), 3u);
    // The probe gets no answer either, and only then is B marked offline; the time-out of the
    // queries alone doesn't do it.
    ASSERT_TRUE(AdvanceUntil([&] { return m_database->Status(kClientB) == "0000"; }));
    EXPECT_TRUE(log.Contains("Timeout query failed.  Dropping Bob."));
    // The end of the probe must not be reported again to a handler that has already heard of its
    // time-out.
    EXPECT_EQ(outcome->Calls(), 1);
}

// A relay that stalls longer than a probe waits, then resumes, must not
// leave the peer offline for good: the peer is asked again, though held
// offline, until it answers.
TEST_F(PeerMessagingTest, APeerDroppedForSilenceIsAskedAgainUntilItAnswers)
{
    LogCapture log;
    const auto outcome = MakeRefCounted<Outcome>();
    ASSERT_EQ(Core().GetPeerMessenger().SendMessage(kClientB, OnlineStatusQuery().get(), outcome.get(), 10, true,
                                                    true, false),
              VNC_OK);
    ASSERT_TRUE(AdvanceUntil([&] { return m_database->Status(kClientB) == "0000"; }));
    // Takes the lock only for the length of the call, so it can be used between waits without
    // holding up the core.
    const auto probing = [&] {
        PPL_AutoLock guard(Core().GetLock());
        return Core().GetPeerMessenger().IsProbing(kClientB);
    };
    {
        PPL_AutoLock guard(Core().GetLock());
        EXPECT_TRUE(Core().GetPeerMessenger().IsRechecking(kClientB));
    }
    // The query, its probe, then the first recheck reach B.
    ASSERT_TRUE(AdvanceUntil([&] { return AtPeer(F::Request).size() == 3; })) << AtPeer(F::Request).size();
    // A recheck must be under way at this point, because the test next reports its failure by hand
    // instead of waiting for it to run out.
    ASSERT_TRUE(probing());
    // A recheck that goes unanswered leaves B offline, dropped once only.
    Core().GetPeerMessenger().OnProbeResult(kClientB, false);
    EXPECT_EQ(m_database->Status(kClientB), "0000");
    const auto lines = log.Lines();
    // Counts the lines instead of looking for one: the failed recheck must not report the drop a
    // second time.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("Dropping Bob") != std::string::npos; }),
              1);
    // B's own request, as B probes back, is answered though B is held offline.
    ccm::message query;
    query.request = std::make_unique<ccm::request>();
    query.request->Add<ccm::GetOnlineStatus>();
    SendFromB(F::Request, "21", query, Keys(1).privateKey);
    ASSERT_TRUE(WaitFor([&] { return AtPeer(F::Response).size() == 1; }));

    // B answers a recheck: it is back, with the status it gave.
    ASSERT_TRUE(AdvanceUntil([&] { return AtPeer(F::Request).size() == 4; })) << AtPeer(F::Request).size();
    ccm::message reply;
    reply.response = std::make_unique<ccm::response>();
    reply.response->Add<ccm::GetOnlineStatusResponse>().StatusCode = "0003";
    // Answers the newest request, the second recheck, by its id. The status 0003 differs from the
    // 0001 stored at the start, so finding it in the record shows that it came from this reply.
    SendFromB(F::Response, AtPeer(F::Request).back()->HeaderOrEmpty(F::MsgID), reply, Keys(1).privateKey);
    ASSERT_TRUE(WaitFor([&] { return m_database->Status(kClientB) == "0003"; }));
    EXPECT_TRUE(log.Contains("Bob answers again."));
    // Held until the test ends, so it is taken after the last wait; taken earlier, it would keep
    // the core from doing what the wait is for.
    PPL_AutoLock guard(Core().GetLock());
    EXPECT_FALSE(Core().GetPeerMessenger().IsRechecking(kClientB));
}

TEST_F(PeerMessagingTest, UnansweredMessageGoesToTheServer)
{
    // The directory gives the core the server's addresses, without which it has nowhere to hand
    // the message over to.
    ASSERT_EQ(LoadDirectory("endpoints"), VNC_OK);
    // Empties the server's record of requests, so that the counts and look-ups below see only what
    // this test causes.
    ASSERT_EQ(Server().Command("clear"), "ok");
    LogCapture log;
    const auto query = OnlineStatusQuery();
    const auto outcome = MakeRefCounted<Outcome>();
    // The last argument is what differs from the sends that end in VNC_TimedOut: when it is true,
    // an unanswered message is handed to the server and its handler hears OnRelayedToServer, not a
    // failure.
    ASSERT_EQ(Core().GetPeerMessenger().SendMessage(kClientB, query.get(), outcome.get(), 5, true, true, true),
              VNC_OK);
    ASSERT_TRUE(AdvanceUntil([&] { return outcome->Calls() == 1; }));
    EXPECT_TRUE(outcome->relayed);
    ASSERT_TRUE(WaitFor([&] { return Server().Command("get -1 element") == "ClientRelay"; }));
    EXPECT_EQ(Server().Command("get -1 peer"), kClientB);
    // The server gets the message as plain XML, not in the compressed form that goes to a peer.
    EXPECT_EQ(Server().Command("get -1 data"), ToXml(*query));
    const auto lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("Relaying message for " + kClientB + " to server.") !=
                                       std::string::npos;
                            }),
              1);

    // Going offline relays what still waits, onto pools that keep running.
    const auto waiting = MakeRefCounted<Outcome>();
    // The clock isn't moved after this send, so only going offline can end it.
    ASSERT_EQ(Core().GetPeerMessenger().SendMessage(kClientB, query.get(), waiting.get(), 0, true, true, true),
              VNC_OK);
    ASSERT_EQ(Core().GoOffline(), VNC_OK);
    // Read without waiting: the handler must have been told by the time GoOffline returns. The
    // request itself may reach the server a little later, hence the wait below for a count of 2,
    // one for each relayed message.
    EXPECT_TRUE(waiting->relayed);
    ASSERT_TRUE(WaitFor([&] { return Server().Command("count") == "2"; }));
    EXPECT_EQ(Server().Command("get -1 element"), "ClientRelay");
}

TEST_F(PeerMessagingTest, GoingOfflineWaitsForTheRunningServerRequest)
{
    ASSERT_EQ(LoadDirectory("endpoints"), VNC_OK);
    ASSERT_EQ(Server().Command("clear"), "ok");
    // Makes the server slow to answer, so that the request is still running when the core is told
    // to go offline.
    ASSERT_EQ(Server().Command("fault delay 1"), "ok");
    const auto replies = MakeRefCounted<ServerReplies>();
    ASSERT_EQ(Core().SendServerMessage(MakeRequest<csm::ClientLogoff>().get(), replies.get()), VNC_OK);
    // Waits until the server has the request; before that, going offline might find it still in a
    // queue, which is a different case.
    ASSERT_TRUE(WaitFor([&] { return Server().Command("count") == "1"; }));
    ASSERT_EQ(Core().GoOffline(), VNC_OK);
    // Checked without a wait, because GoOffline may return only after the running request has
    // reported its result.
    EXPECT_EQ(replies->Results().size(), 1u);
    // Work queued afterwards runs on the new pools.
    ASSERT_EQ(Server().Command("fault none"), "ok");
    const auto later = MakeRefCounted<ServerReplies>();
    ASSERT_EQ(Core().SendServerMessage(MakeRequest<csm::ClientLogoff>().get(), later.get()), VNC_OK);
    ASSERT_TRUE(later->WaitForCount(1));
    EXPECT_EQ(later->Results().front(), VNC_OK);
}

TEST_F(PeerMessagingTest, OversizedMessageIsRefusedAndLeavesNothingPending)
{
    auto message = RefPtr<PeerMessage>::Adopt(new RefCountImpl<PeerMessage>);
    message->request = std::make_unique<ccm::request>();
    // One letter repeated 2,097,152 times would deflate to a few kilobytes, so the flag that is
    // true in the other sends here is false below to keep the body at its full size.
    message->request->Add<ccm::SendChatMessage>().Message = std::string(2 * 1024 * 1024, 'x');
    const auto outcome = MakeRefCounted<Outcome>();
    EXPECT_EQ(Core().GetPeerMessenger().SendMessage(kClientB, message.get(), outcome.get(), 5, false, true, true),
              VNC_SizeTooLarge);
    // Handler, time limit and server fallback are all given, so the refused message would have
    // been listed as waiting; a leftover entry could still end later through the handler.
    EXPECT_EQ(Core().GetPeerMessenger().PendingCount(), 0u);
    ASSERT_TRUE(AdvanceUntil([&] { return true; }));
    EXPECT_EQ(outcome->Calls(), 0);
}

TEST_F(PeerMessagingTest, LostHomeProxyIsReportedOnceAfterTheRetries)
{
    // Destroying the router cuts the core's only relay connection and leaves nothing on its port,
    // so the attempts to reconnect fail.
    m_router.reset();
    ASSERT_TRUE(AdvanceUntil([&] { return !m_events->ProxyErrors().empty(); }));
    // Another 20 seconds of fake time go by after the first report, and the whole list is then
    // compared, so a repeated report would show as a second entry.
    for (int i = 0; i < 5; ++i)
        m_clock.Advance(std::chrono::seconds(4));
    EXPECT_EQ(m_events->ProxyErrors(), std::vector<VNCResult>{VNC_ConnectError});
}

// A second relay whose own clients stand for peers homed there.
class MulticastTest : public PeerMessagingTest {
protected:
    // The second relay is connected to nothing here. The core has to find it from the peers'
    // records and open the connection by itself.
    void SetUp() override
    {
        PeerMessagingTest::SetUp();
        m_relay = std::make_unique<Switchboard>();
        m_relayEvents = MakeRefCounted<EventRecorder>();
        m_relay->SetEventHandler(m_relayEvents.get());
        ASSERT_EQ(m_relay->StartListener(INADDR_LOOPBACK, 0), SwitchboardResult::NoError);
        ASSERT_TRUE(m_relay->GetListenPort(m_relayPort));
    }
    // As in the base fixture, the core goes first and the relay it may be connected to last.
    void TearDown() override
    {
        PeerMessagingTest::TearDown();
        m_relay.reset();
    }

    // Peers homed at the second relay; ids end in the number.
    std::set<std::string> AddRelayPeers(int count, const std::string& status = "0001")
    {
        std::set<std::string> ids;
        for (int i = 0; i < count; ++i) {
            // Room for 32 characters and the closing zero. The format gives 24 fixed digits and
            // the number as 8 hex digits, so number 10 ends in 0000000A and the id has the length
            // of a client id. Numbering starts at 0 in each call, so a second call would name the
            // same peers again.
            char id[33];
            std::snprintf(id, sizeof id, "ABCDEF0123456789ABCDEF01%08X", static_cast<unsigned>(i));
            m_relay->AddLocalClient(id);
            PeerNetworkIdentity identity;
            identity.homeProxyHost = "127.0.0.1";
            identity.homeProxyPort = m_relayPort;
            // Differs from the node id of the core's own proxy, so these peers can't be taken for
            // ones behind the connection it already has.
            identity.homeProxyNodeId = "node-2";
            identity.statusCode = status;
            m_database->Set(id, identity);
            ids.insert(id);
        }
        return ids;
    }

    std::unique_ptr<Switchboard> m_relay;
    RefPtr<EventRecorder> m_relayEvents;
    std::uint16_t m_relayPort = 0;
};

TEST_F(MulticastTest, OnePacketPerRelayAndDeliveredWhenBothAcknowledged)
{
    // Two peers behind the second relay and B behind the home proxy: three receivers, but only two
    // packets.
    std::set<std::string> destinations = AddRelayPeers(2);
    destinations.insert(kClientB);
    const auto outcome = MakeRefCounted<MulticastOutcome>();
    ASSERT_EQ(Core().SendMulticastMessage(destinations, OnlineStatusQuery().get(), 30, true, outcome.get()), VNC_OK);
    ASSERT_TRUE(WaitFor([&] { return !outcome->Results().empty(); }));
    EXPECT_EQ(outcome->Results(), std::vector<VNCResult>{VNC_OK});
    // Delivery is reported on the relays' acknowledgement, which says nothing about when the
    // recorders have stored their packets, so these need a wait of their own.
    ASSERT_TRUE(WaitFor([&] { return AtPeer(F::Message).size() == 1 && m_relayEvents->Packets().size() == 1; }));
    const SwitchboardPacketPtr atRelay = m_relayEvents->Packets().front().packet;
    // The packet names its receivers in repeated headers: two for the second relay, and one for
    // the home proxy, where B is alone.
    EXPECT_EQ(atRelay->CountHeaders(H::DstClient), 2u);
    EXPECT_EQ(atRelay->HeaderOrEmpty(H::SrcClient), kClientA);
    EXPECT_EQ(AtPeer(F::Message).front()->CountHeaders(H::DstClient), 1u);
    // A finished multicast must be forgotten, or its time limit of 30 would still be running.
    EXPECT_EQ(Core().GetPeerMessenger().MulticastCount(), 0u);
}

TEST_F(MulticastTest, ManyPeersBehindOneRelaySplitWithinTheHeaderLimit)
{
    const auto outcome = MakeRefCounted<MulticastOutcome>();
    ASSERT_EQ(Core().SendMulticastMessage(AddRelayPeers(300), OnlineStatusQuery().get(), 30, true, outcome.get()),
              VNC_OK);
    // Two packets to one relay, yet the sender hears a single result, which covers them both.
    ASSERT_TRUE(WaitFor([&] { return m_relayEvents->Packets().size() == 2 && !outcome->Results().empty(); }));
    EXPECT_EQ(outcome->Results(), std::vector<VNCResult>{VNC_OK});
    // The first packet is filled up to the limit and the second takes the rest of the 300, so the
    // two counts together show that no receiver was lost or named twice.
    EXPECT_EQ(m_relayEvents->Packets()[0].packet->CountHeaders(H::DstClient), PeerMessenger::kMaxDestinationsPerPacket);
    EXPECT_EQ(m_relayEvents->Packets()[1].packet->CountHeaders(H::DstClient),
              300 - PeerMessenger::kMaxDestinationsPerPacket);
}

TEST_F(MulticastTest, NobodyReachableEndsAtOnce)
{
    const auto outcome = MakeRefCounted<MulticastOutcome>();
    ASSERT_EQ(Core().SendMulticastMessage(AddRelayPeers(2, "0000"), OnlineStatusQuery().get(), 0, true,
                                          outcome.get()),
              VNC_OK);
    // Read without a wait: with all receivers offline there is nothing to send, and the handler is
    // told before the call returns. The call itself still gives VNC_OK, so the handler is the only
    // one to hear of the failure.
    EXPECT_EQ(outcome->Results(), std::vector<VNCResult>{VNC_CannotTransport});
    EXPECT_EQ(Core().GetPeerMessenger().MulticastCount(), 0u);
}

// Discovery on the loopback network: its broadcast address, a port of its
// own, and an own address that is not the loopback one, so that the
// listener hears itself.
class DiscoveryTest : public PeerMessagingTest {
protected:
    void SetUp() override
    {
        PeerMessagingTest::SetUp();
        // Finds a free port: an unbound address lets the system choose one, which is then read
        // back. The socket is closed so that the listener can bind the same port.
        PPL_Socket probe;
        ASSERT_EQ(probe.OpenDatagram(), PPL_OK);
        PPL_SockAddr any;
        any.SetAnyAddress();
        ASSERT_EQ(probe.Bind(any), PPL_OK);
        PPL_SockAddr bound;
        ASSERT_EQ(probe.GetLocalAddress(bound), PPL_OK);
        ASSERT_EQ(bound.GetPort(m_port), PPL_OK);
        probe.Close();
        m_broadcast.SetAddress(0x7FFFFFFF);
        m_broadcast.SetPort(m_port);
        // The name goes into the core's own announcement and comes back in the entry that the
        // query test compares.
        Core().SetProperty("Username", "alice");
        // Broadcasts reach only listeners on every interface.
        Core().SetDiscoverySettings({m_port, m_broadcast, 0x7F000002});
    }

    // Sends until the listener has heard something: it may not listen yet.
    bool SendUntilHeard(const std::vector<std::uint8_t>& datagram)
    {
        // A datagram sent while nobody listens is lost without an error, so it is sent again about
        // every 20 milliseconds. The listener may therefore hear it several times, and the tests
        // look only at the first entry.
        return WaitFor([&] {
            (void)SendDiscoveryDatagram(datagram, m_broadcast);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return !m_events->LocalPeers().empty();
        });
    }

    std::uint16_t m_port = 0;
    PPL_SockAddr m_broadcast;
};

TEST_F(DiscoveryTest, QueryIsAnsweredWithTheAnnouncement)
{
    ASSERT_EQ(Core().StartDiscoveryListener(), VNC_OK);
    EXPECT_EQ(Core().StartDiscoveryListener(), VNC_AlreadyRunning);
    LocalDiscovery query;
    // The query has no content of its own; that this member is set is what makes the datagram a
    // query and not an announcement.
    query.query = std::make_unique<LocalDiscovery::Query>();
    std::vector<std::uint8_t> datagram;
    ASSERT_EQ(EncodeDiscoveryDatagram(query, datagram), VNC_OK);
    ASSERT_TRUE(SendUntilHeard(datagram));
    // The core hears its own answer: the query arrives, the announcement is broadcast, and the
    // listener reads that too. The alias Alice comes from PeerDatabase::GetScreenName, the name
    // alice from the Username property.
    EXPECT_EQ(m_events->LocalPeers().front(), kClientA + " alice Alice");
    // The listener is blocked in its receive: stopping wakes it.
    EXPECT_EQ(Core().StopDiscoveryListener(), VNC_OK);
    EXPECT_EQ(Core().StopDiscoveryListener(), VNC_NotRunning);
}

TEST_F(DiscoveryTest, OversizedDatagramIsDroppedAndListeningGoesOn)
{
    ASSERT_EQ(Core().StartDiscoveryListener(), VNC_OK);
    LocalDiscovery announce;
    announce.announce = std::make_unique<LocalDiscovery::Announce>();
    announce.announce->ClientGUID = kClientB;
    announce.announce->Username = "bob";
    // The long alias makes the whole datagram larger than the listener takes. Encoding and sending
    // still succeed, so it is the receiving side that has to refuse it.
    announce.announce->Alias = std::string(1100, 'b');
    std::vector<std::uint8_t> oversized;
    ASSERT_EQ(EncodeDiscoveryDatagram(announce, oversized), VNC_OK);
    ASSERT_EQ(SendDiscoveryDatagram(oversized, m_broadcast), VNC_OK);
    announce.announce->Alias = "Bob";
    std::vector<std::uint8_t> datagram;
    ASSERT_EQ(EncodeDiscoveryDatagram(announce, datagram), VNC_OK);
    ASSERT_TRUE(SendUntilHeard(datagram));
    // The first entry is the short alias, so the long one sent before it has left no entry, and
    // the listener is still running after it.
    EXPECT_EQ(m_events->LocalPeers().front(), kClientB + " bob Bob");
    EXPECT_EQ(Core().GoOffline(), VNC_OK); // stops the listener too
    EXPECT_EQ(Core().StopDiscoveryListener(), VNC_NotRunning);
}

TEST(DiscoveryDatagramTest, OnlyWholeWellFormedDatagramsAreRead)
{
    LocalDiscovery announce;
    announce.announce = std::make_unique<LocalDiscovery::Announce>();
    announce.announce->ClientGUID = kClientB;
    announce.announce->Username = "bob";
    announce.announce->Alias = "Bob";
    std::vector<std::uint8_t> good;
    ASSERT_EQ(EncodeDiscoveryDatagram(announce, good), VNC_OK);
    // A datagram starts with four fixed bytes, then four bytes of length, then the XML. The length
    // counts the whole datagram, these eight bytes included.
    EXPECT_EQ(good[0], 0x62);
    EXPECT_EQ(good[3], 0x4E);
    EXPECT_EQ(good[4], good.size() & 0xFF); // little-endian length
    LocalDiscovery read;
    ASSERT_TRUE(DecodeDiscoveryDatagram(good.data(), good.size(), read));
    ASSERT_TRUE(read.announce);
    EXPECT_EQ(read.announce->Alias, "Bob");

    auto bigEndianLength = good;
    // Together with the next line this reverses the four length bytes: a length of 12, stored as
    // 0C 00 00 00, would become 00 00 00 0C and read as 201326592, far more than has arrived.
    std::swap(bigEndianLength[4], bigEndianLength[7]);
    std::swap(bigEndianLength[5], bigEndianLength[6]);
    auto wrongMagic = good;
    wrongMagic[0] = 0x4E;
    // Correct up to the XML: the length 12 is 8 bytes of header and 4 of text, so only the
    // unclosed element can be the reason for refusing it.
    std::vector<std::uint8_t> badXml = {0x62, 0xF3, 0x92, 0x4E, 12, 0, 0, 0, '<', 'a', 'b', '>'};
    // Still claims a length of 12 but has 11 bytes, as when a datagram was cut short.
    std::vector<std::uint8_t> elevenBytes(badXml.begin(), badXml.end() - 1);
    for (const std::vector<std::uint8_t>* bytes : {&bigEndianLength, &wrongMagic, &badXml, &elevenBytes}) {
        LocalDiscovery ignored;
        EXPECT_FALSE(DecodeDiscoveryDatagram(bytes->data(), bytes->size(), ignored));
    }
}

// Bodies from the wire that must be refused before anything is allocated
// or inflated.
TEST(PeerBodyTest, UnusableBodiesAreRefused)
{
    // Ten characters long, so "10" is the one right length in the cases below.
    const std::string xml = "<message/>";
    // An unset compType stands for a body sent as plain text; an unset length leaves the header
    // out of a compressed one.
    struct Case {
        const char* name;
        std::optional<std::string> compType;
        std::optional<std::string> length;
        bool brokenData;
        int expected;
    };
    // The stated length has to be exact: for 10 characters, 9 and 11 are refused just as 3 is.
    // 16777217 is one more than 16 times 1024 times 1024, the smallest length over the limit.
    const Case cases[] = {
        {"plain", std::nullopt, std::nullopt, false, VNC_OK},
        {"compressed", F::ZlibDeflate, "10", false, VNC_OK},
        {"negative length", F::ZlibDeflate, "-1", false, VNC_InvalidPacket},
        {"over 16 MiB", F::ZlibDeflate, "16777217", false, VNC_InvalidPacket},
        {"no length", F::ZlibDeflate, std::nullopt, false, VNC_InvalidPacket},
        {"short length", F::ZlibDeflate, "3", false, VNC_InvalidPacket},
        {"one byte short", F::ZlibDeflate, "9", false, VNC_InvalidPacket},
        {"one byte long", F::ZlibDeflate, "11", false, VNC_InvalidPacket},
        {"other compression", std::string("gzip"), "10", false, VNC_InvalidPacket},
        {"broken data", F::ZlibDeflate, "10", true, VNC_InvalidPacket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchboardPacket packet;
        packet.AddHeader(H::SrcClient, kClientB);
        if (c.compType) {
            // Packed in a packet of its own and only the bytes are taken over, so that the packet
            // under test has just the headers the case names and not the right ones that packing
            // adds.
            SwitchboardPacket packed;
            ASSERT_EQ(PackPeerBody(packed, xml, true, nullptr), VNC_OK);
            std::vector<std::uint8_t> body(packed.GetBody(), packed.GetBody() + packed.GetBodyLength());
            // One changed byte in the middle leaves size and headers right, so the damage comes to
            // light only when the data is inflated.
            if (c.brokenData)
                body[body.size() / 2] ^= 0xFF;
            packet.SetBody(body.data(), static_cast<std::uint32_t>(body.size()));
            packet.AddHeader(F::CompType, *c.compType);
            if (c.length)
                packet.AddHeader(F::UnCompLen, *c.length);
        } else {
            packet.SetBody(xml.data(), static_cast<std::uint32_t>(xml.size()));
        }
        std::string text;
        // Starts as valid, so that SignatureUnknown afterwards shows that unpacking has set it and
        // not merely left it alone.
        SignatureStatus status = SignatureValid;
        EXPECT_EQ(UnpackPeerBody(packet, text, status, nullptr), c.expected);
        if (c.expected == VNC_OK) {
            EXPECT_EQ(text, xml);
            EXPECT_EQ(status, SignatureUnknown);
        }
    }
    // Without any body there is nothing to read as a message, so the packet is refused even though
    // it claims no compression.
    SwitchboardPacket empty;
    empty.AddHeader(H::SrcClient, kClientB);
    std::string text;
    SignatureStatus status = SignatureValid;
    EXPECT_EQ(UnpackPeerBody(empty, text, status, nullptr), VNC_InvalidPacket);
}

// The fuzz checks hold for the inputs the fuzzers start from.
TEST(PeerBodyTest, FuzzChecksHoldForSeedInputs)
{
    LocalDiscovery query;
    query.query = std::make_unique<LocalDiscovery::Query>();
    std::vector<std::uint8_t> datagram;
    ASSERT_EQ(EncodeDiscoveryDatagram(query, datagram), VNC_OK);
    EXPECT_EQ(FuzzDiscoveryDatagram(datagram.data(), datagram.size()), "");

    SwitchboardPacket packed;
    ASSERT_EQ(PackPeerBody(packed, "<message/>", true, nullptr), VNC_OK);
    // The last four of these bytes are the length that the fuzz body reads, highest byte first:
    // 10, the size of "<message/>". The compressed data follows them.
    std::vector<std::uint8_t> body = {1, 0, 0, 0, 10};
    body.insert(body.end(), packed.GetBody(), packed.GetBody() + packed.GetBodyLength());
    EXPECT_EQ(FuzzPeerBody(body.data(), body.size()), "");
    // Changes the highest byte of the length, so that it reads as 0xFF00000A, which is -16777206
    // as a signed number.
    body[1] = 0xFF; // a negative length
    EXPECT_EQ(FuzzPeerBody(body.data(), body.size()), "");
    // The length is now 0x7F00000A, or 2130706442, against a limit of 16 MiB. The check must hold
    // for refused bodies as well as for good ones.
    body[1] = 0x7F; // far over the limit
    EXPECT_EQ(FuzzPeerBody(body.data(), body.size()), "");
}

TEST(PeerBodyTest, ClientIdsAreThirtyTwoHexDigits)
{
    EXPECT_TRUE(IsPeerClientId(kClientA));
    // Lower-case digits count as well, although the ids used in these tests are in upper case.
    EXPECT_TRUE(IsPeerClientId("0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(IsPeerClientId(""));
    // 33 digits, one too many; the next case has the right length but ends in G, which is no hex
    // digit.
    EXPECT_FALSE(IsPeerClientId(kClientA + "0"));
    EXPECT_FALSE(IsPeerClientId("0123456789ABCDEF0123456789ABCDEG"));
}

} // namespace
} // namespace tulk::test
