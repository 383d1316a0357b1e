/*
 * Sends numbered packets from one client through a forwarding router to another while other
 * threads open and close connections and read the router's status. The main thread starts the
 * router, waits until both clients are announced, then starts the churn threads and the sending
 * loop. Once all packets have arrived it stops the watcher, joins the threads and checks the
 * numbers and the delivering thread in the recorder's list.
 */
#include "protocol/SwitchboardHeaders.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnectionStatus.h"
#include "relay/SwitchboardEventDispatcher.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "tests/relay/EventRecorder.h"
#include "tests/relay/RawPeer.h"
#include "tests/relay/RelayTestClient.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include <netinet/in.h>

namespace {

namespace H = SwitchboardHeader;
using tulk::test::EventRecorder;
using tulk::test::LoopbackAddress;
using tulk::test::RawPeer;
using tulk::test::WaitFor;

using Client = tulk::test::RelayTestClient;

} // namespace

// Connections come and go on the router from three threads while packets
// flow from A through it to B; every packet arrives, in order, on B's
// dispatcher thread. Run under ThreadSanitizer by scripts/sanitize tsan.
TEST(SwitchboardChurn, ConnectionsOpenAndCloseWhilePacketsFlow)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    // Port 0 lets the system pick a free port, so the real one is read back before anybody
    // connects.
    ASSERT_EQ(router.StartListener(INADDR_LOOPBACK, 0), SwitchboardResult::NoError);
    std::uint16_t port = 0;
    ASSERT_TRUE(router.GetListenPort(port));
    const PPL_SockAddr routerAddress = LoopbackAddress(port);
    Client a("A");
    Client b("B");
    a.switchboard.Connect(routerAddress, 0, 0);
    b.switchboard.Connect(routerAddress, 0, 0);
    ASSERT_TRUE(WaitFor([&] {
        return router.IsClientAnnounced("A") == SwitchboardResult::NoError &&
               router.IsClientAnnounced("B") == SwitchboardResult::NoError;
    }));

    std::atomic<bool> done{false};
    std::thread rawChurn([&] {
        for (int i = 0; i < 20; ++i) {
            RawPeer peer;
            // A round whose connect or login fails is skipped; the churn only has to disturb the
            // router, so nothing is asserted here.
            if (!peer.Connect(port) || !peer.LogIn())
                continue;
            SwitchboardPacket announce;
            BuildClientAnnouncePacket(announce, "Z" + std::to_string(i));
            (void)peer.Send(announce);
            // Odd rounds send a close packet and wait for the connection to end; even rounds just
            // let the peer go out of scope, so the router meets both endings.
            if (i % 2) {
                SwitchboardPacket close;
                BuildClosePacket(close);
                (void)peer.Send(close);
                (void)peer.WaitClosed();
            }
        }
    });
    std::thread clientChurn([&] {
        Client c("C");
        for (int i = 0; i < 10; ++i) {
            c.switchboard.Connect(routerAddress, 1, 0);
            (void)WaitFor([&] { return router.IsClientAnnounced("C") == SwitchboardResult::NoError; });
            // Waits for the status rows to empty before the next round, so that each Connect
            // starts without a leftover connection.
            c.switchboard.CloseAllConnections();
            (void)WaitFor([&] {
                std::vector<SwitchboardConnectionStatus> rows;
                c.switchboard.GetConnectionStatus(rows);
                return rows.empty();
            });
        }
    });
    std::thread watcher([&] {
        // Runs until the main thread has seen the last arrival, so status reads overlap the whole
        // transfer.
        while (!done) {
            std::vector<SwitchboardConnectionStatus> rows;
            router.GetConnectionStatus(rows);
            (void)router.IsClientReachable("B");
            std::this_thread::yield();
        }
    });

    constexpr int kPackets = 300;
    for (int i = 0; i < kPackets; ++i) {
        SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildUnsequencedDataPacket(*packet, "A", {"B"}, "Message");
        // The packet type is unsequenced, so the test supplies its own number for checking the
        // order.
        packet->AddIntHeader(H::SeqNum, i);
        const std::string body(1024, 'd');
        packet->SetBody(body.data(), static_cast<std::uint32_t>(body.size()));
        // A full queue empties as the socket drains; a bounded wait for room.
        ASSERT_TRUE(WaitFor([&] {
            // Only BufferFull is retried, with the same packet; any other result ends the wait.
            return a.switchboard.SendToAddress(packet, routerAddress) != SwitchboardResult::BufferFull;
        }));
    }
    ASSERT_TRUE(WaitFor([&] { return b.recorder->Packets().size() == kPackets; }));
    done = true;
    rawChurn.join();
    clientChurn.join();
    watcher.join();

    const auto packets = b.recorder->Packets();
    // The first packet's thread is the reference for all the others.
    const std::thread::id worker = packets[0].thread;
    for (int i = 0; i < kPackets; ++i) {
        int number = -1;
        ASSERT_TRUE(packets[static_cast<std::size_t>(i)].packet->GetIntHeader(H::SeqNum, number));
        EXPECT_EQ(number, i);
        EXPECT_EQ(packets[static_cast<std::size_t>(i)].thread, worker);
    }
    EXPECT_NE(worker, std::this_thread::get_id());
}
