/*
 * Checks the argument lists that the send functions and their connectors fire into a live event:
 * how many values there are, their order, and who frees what. EventProbe subscribes a queue to an
 * event of its own and hands each list to the test, which releases it. Two tests go through the
 * test server and one through an unreachable peer. The connector tests call the callbacks
 * directly, so no network takes part in them.
 */
#include "tests/netcore/SignInFixture.h"

#include "core/live/LiveEvent.h"
#include "netcore/peers/LiveEventClientMessageConnector.h"
#include "netcore/peers/LiveEventMulticastMessageConnector.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "netcore/requests/SendFunctions.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/RosterMessages.h"
#include "tests/support/WaitFor.h"

#include <atomic>

namespace tulk::test {
namespace {

// Kept at namespace scope so that the function freeing the context can count without capturing
// anything.
std::atomic<int> g_contextsFreed {0};

// A live event with one queue subscriber, and the lists that reached it.
class EventProbe {
public:
    EventProbe()
    {
        // The probe holds the reference it receives here until its destructor releases it.
        RefCountImpl<CLiveEvent>::CreateInstance(&m_event);
        m_cookie = m_event->SubscribeQueue(&m_queue, 1);
    }
    // Unsubscribes first, because the queue is a member and is destroyed right after this body.
    ~EventProbe()
    {
        (void)m_event->Unsubscribe(m_cookie);
        m_event->Release();
    }
    CLiveEvent* Event() const { return m_event; }
    // The next list (waited for, bounded), or null; the caller releases it.
    ArgList* Next()
    {
        std::uint32_t message = 0;
        ArgList delivery;
        if (m_queue.Wait(&message, &delivery, kWaitMs) != 1)
            return nullptr;
        // The queue delivers only a notice; the list itself waits in the event under the cookie.
        // Both are released separately: the notice here, the list by the caller.
        ArgList* const args = m_event->PopArgs(m_cookie);
        delivery.Release();
        return args;
    }

private:
    RefCountImpl<CLiveEvent>* m_event = nullptr;
    ArgListQueue m_queue;
    std::uint32_t m_cookie = 0;
};

using SendFunctionsTest = SignInTest;

TEST_F(SendFunctionsTest, AServerFailureFiresFourValuesAndFreesTheContextOnce)
{
    ASSERT_EQ(Server().Command("fault status500"), "ok");
    EventProbe probe;
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    message->request->Add<csm::GetPendingActions>();
    // The counter outlives a single test, for instance when tests are repeated in one process, so
    // it starts from zero here.
    g_contextsFreed = 0;
    auto* const context = new int(7);
    // Message and context are both given away. The context travels as a plain integer, so the
    // function passed with it is what knows its type and how to delete it.
    ASSERT_TRUE(SendServerMessage(std::move(message), probe.Event(), reinterpret_cast<std::uintptr_t>(context),
                                  [](void* value) {
                                      delete static_cast<int*>(value);
                                      ++g_contextsFreed;
                                  }));
    ArgList* const args = probe.Next();
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 4u);
    // The four values are the result, the message sent, the reply and the context. With a server
    // failure there is no reply, so the third is 0.
    EXPECT_EQ(args->Get<std::int32_t>(0), VNC_ServerError);
    ASSERT_NE(args->Get<csm::message*>(1), nullptr);
    // The message moved into the send comes back inside the list with its request still in place,
    // and is read before the list is released.
    EXPECT_NE(args->Get<csm::message*>(1)->request->Get<csm::GetPendingActions>(), nullptr);
    EXPECT_EQ(args->at(2), 0u);
    EXPECT_EQ(*args->Get<int*>(3), 7);
    // The context lives as long as the list does. Freed any earlier, the 7 read above would come
    // from dead memory.
    EXPECT_EQ(g_contextsFreed, 0);
    args->Release();
    // The firing thread may hold its share a moment longer.
    EXPECT_TRUE(WaitFor([] { return g_contextsFreed == 1; }));
    EXPECT_EQ(g_contextsFreed, 1);
}

TEST_F(SendFunctionsTest, ABlockingExchangeLeavesTheRequestTheCallersWhateverTheOutcome)
{
    csm::message request;
    request.request = std::make_unique<csm::request>();
    request.request->Add<csm::GetPendingActions>();
    // The address is remembered because an equal copy would not do: the caller must get back the
    // very same request object.
    const csm::request* const part = request.request.get();

    csm::message reply;
    reply.response = std::make_unique<csm::response>(); // replaced, not leaked
    ASSERT_EQ(Sync_SendServerMessage(request, reply), VNC_OK);
    ASSERT_TRUE(reply.response);
    EXPECT_NE(reply.response->Get<csm::GetPendingActionsResponse>(), nullptr);
    EXPECT_EQ(request.request.get(), part);

    ASSERT_EQ(Server().Command("fault drop"), "ok");
    csm::message failed;
    // Only "not VNC_OK" is required, since the test does not depend on which code a dropped
    // connection gives. The reply must stay empty, and the request must be fit to be sent again.
    EXPECT_NE(Sync_SendServerMessage(request, failed), VNC_OK);
    EXPECT_FALSE(failed.response);
    ASSERT_EQ(request.request.get(), part);
    EXPECT_NE(request.request->Get<csm::GetPendingActions>(), nullptr);
}

TEST_F(SendFunctionsTest, ARelayedPeerMessageReadsAsAnsweredWithCodeZero)
{
    EventProbe probe;
    const auto connector = MakeRefCounted<CLiveEventClientMessageConnector>(probe.Event());
    auto request = RefPtr<MixinRefCountedImpl<ccm::message>>::Adopt(new RefCountImpl<MixinRefCountedImpl<ccm::message>>);
    request->request = std::make_unique<ccm::request>();
    request->request->Add<ccm::GetOnlineStatus>();
    // The id has 36 characters: 32 of the peer's key and "tail". The list must carry only the
    // first 32.
    connector->OnRelayedToServer("0123456789ABCDEF0123456789ABCDEFtail", request.get());

    ArgList* const args = probe.Next();
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 5u);
    EXPECT_EQ(args->Get<std::int32_t>(0), 0);
    EXPECT_STREQ(args->Get<const char*>(1), "0123456789ABCDEF0123456789ABCDEF");
    // The cast matters: the list holds the address of the ccm::message base, which need not equal
    // the address of the counted object around it.
    EXPECT_EQ(args->Get<ccm::message*>(2), static_cast<ccm::message*>(request.get()));
    // No peer has answered here, so the connector makes up the reply itself: a
    // MessageRelayedResponse together with an ACK of code 0. A reader that only looks at the ACK
    // then sees success.
    const auto* const reply = args->Get<ccm::message*>(3);
    ASSERT_TRUE(reply != nullptr && reply->response);
    EXPECT_NE(reply->response->Get<ccm::MessageRelayedResponse>(), nullptr);
    ASSERT_NE(reply->response->Get<ccm::ACK>(), nullptr);
    EXPECT_EQ(reply->response->Get<ccm::ACK>()->ACKCode, 0);
    EXPECT_EQ(args->Get<std::int32_t>(4), 0);
    args->Release();

    connector->OnFailure("0123456789ABCDEF0123456789ABCDEF", request.get(), VNC_TimedOut);
    ArgList* const failure = probe.Next();
    ASSERT_NE(failure, nullptr);
    // A failure fires 3 values where an answer fires 5, so a reader has to look at the result or
    // the size before it touches the fourth or fifth.
    EXPECT_EQ(failure->size(), 3u);
    EXPECT_EQ(failure->Get<std::int32_t>(0), VNC_TimedOut);
    failure->Release();
}

TEST_F(SendFunctionsTest, AMulticastOutcomeFiresTheCodeAndTheMessageSent)
{
    EventProbe probe;
    const auto connector = MakeRefCounted<CLiveEventMulticastMessageConnector>(probe.Event());
    auto message = RefPtr<MixinRefCountedImpl<ccm::message>>::Adopt(new RefCountImpl<MixinRefCountedImpl<ccm::message>>);
    message->request = std::make_unique<ccm::request>();
    message->request->Add<ccm::GetOnlineStatus>();
    const std::set<std::string> peers {"0123456789ABCDEF0123456789ABCDEF"};
    // Success and failure use different callbacks but must fire the same two values, so a single
    // reader can handle both. The first value alone tells them apart.
    for (const VNCResult code : {VNC_OK, VNC_TimedOut}) {
        if (code == VNC_OK)
            connector->OnDelivered(peers, message.get());
        else
            connector->OnFailure(peers, message.get(), code);
        ArgList* const args = probe.Next();
        ASSERT_NE(args, nullptr);
        ASSERT_EQ(args->size(), 2u);
        EXPECT_EQ(args->Get<std::int32_t>(0), code);
        EXPECT_EQ(args->Get<ccm::message*>(1), static_cast<ccm::message*>(message.get()));
        args->Release();
    }
}

TEST_F(SendFunctionsTest, APictureSendToAnUnreachablePeerFiresItsFailureWithThePeersKey)
{
    EventProbe probe;
    const std::string peer = "0123456789ABCDEF0123456789ABCDEF";
    std::vector<ImageRequestItem> pictures(1);
    pictures[0].FileGUID = "00000000000000000000000000000001";
    pictures[0].Token = "1";
    // True means only that the send was started. That the peer cannot be reached is learned later,
    // from the event.
    ASSERT_TRUE(SendClientImage(pictures, peer, probe.Event()));

    ArgList* const args = probe.Next();
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 2u);
    EXPECT_NE(args->Get<std::int32_t>(0), 0);
    // The key is part of the failure so that a receiver can tell which peer it concerns; the
    // result alone would not say.
    EXPECT_STREQ(args->Get<const char*>(1), peer.c_str());
    args->Release();
    // Without an event the send still runs and fires nothing.
    EXPECT_TRUE(SendClientImage(pictures, peer, nullptr));
}

} // namespace
} // namespace tulk::test
