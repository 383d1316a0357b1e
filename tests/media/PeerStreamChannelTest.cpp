#include "core/threads/Clock.h"
#include "media/streaming/PeerStreamChannel.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "protocol/VNCResult.h"
#include "tests/support/StreamPeerPair.h"
#include "tests/support/UpstreamRecorder.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tulk::test {
namespace {

// The owner serving a media stream and the viewer receiving it, each a
// stream manager on a relay of its own, through a router on loopback.
class PeerStreamChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pair.Open());
        m_stream = m_pair.outgoing;
        m_incoming = m_pair.incoming;
    }

    // What the viewer reads until the stream is closed and drained.
    std::string DrainAtViewer()
    {
        std::string received;
        std::vector<char> buffer(65536);
        EXPECT_TRUE(WaitFor([&] {
            int count = 0;
            const int result = m_incoming->Read(buffer.data(), static_cast<int>(buffer.size()), count);
            if (result == VNC_OK)
                received.append(buffer.data(), static_cast<std::size_t>(count));
            return result == VNC_Closed;
        }));
        return received;
    }

    StreamPeerPair m_pair;
    RefPtr<OutgoingPeerStream> m_stream;
    RefPtr<IncomingPeerStream> m_incoming;
};

TEST_F(PeerStreamChannelTest, WrittenBytesArriveWholeAndTheViewersTextsComeBackInOrder)
{
    auto channel = std::make_shared<PeerStreamChannel>(m_stream.get(), Clock::Real());
    UpstreamRecorder listener;
    channel->SetUpstreamListener(&listener);
    channel->SetChunkSize(10240);

    std::mt19937 random(5);
    std::string bytes(3 << 20, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    std::string received;
    std::thread viewer([&] { received = DrainAtViewer(); });
    // Pieces of every size, as the sink's packets come; the window holds
    // the writer back more than once.
    std::size_t at = 0;
    for (std::size_t piece = 1; at < bytes.size(); piece = piece * 3 % 100003 + 1) {
        const std::size_t take = std::min(piece, bytes.size() - at);
        ASSERT_TRUE(channel->Write(bytes.data() + at, take));
        at += take;
    }
    channel->Flush();

    ASSERT_EQ(m_incoming->SendUpstream("<Run/>"), VNC_OK);
    ASSERT_EQ(m_incoming->SendUpstream("<Stop/>"), VNC_OK);
    ASSERT_TRUE(WaitFor([&] { return listener.Texts().size() == 2; }));
    EXPECT_EQ(listener.Texts(), (std::vector<std::string>{"<Run/>", "<Stop/>"}));

    channel->Close();
    viewer.join();
    EXPECT_TRUE(received == bytes) << received.size();
    EXPECT_EQ(listener.closes.load(), 1);
    EXPECT_FALSE(channel->Write("x", 1));

    // Once withdrawn, the listener hears nothing more; the channel lets go
    // of the stream's sinks when it goes.
    channel->SetUpstreamListener(nullptr);
    channel.reset();
    EXPECT_EQ(m_stream->GetState(), PeerStreamClosedHere);
}

TEST_F(PeerStreamChannelTest, TheViewersCloseEndsAWaitingWriteAndIsToldOnce)
{
    PeerStreamChannel channel(m_stream.get(), Clock::Real());
    UpstreamRecorder listener;
    channel.SetUpstreamListener(&listener);

    // The writer writes until the stream fails it; the viewer reads a
    // little, then closes from its end.
    std::atomic<std::size_t> written{0};
    std::thread writer([&] {
        const std::string piece(65536, 'm');
        while (channel.Write(piece.data(), piece.size()))
            written += piece.size();
    });
    std::vector<char> buffer(65536);
    std::size_t read = 0;
    ASSERT_TRUE(WaitFor([&] {
        int count = 0;
        if (m_incoming->Read(buffer.data(), static_cast<int>(buffer.size()), count) == VNC_OK)
            read += static_cast<std::size_t>(count);
        return read >= (1u << 20);
    }));
    EXPECT_EQ(m_incoming->Close(), VNC_OK);
    writer.join();
    ASSERT_TRUE(WaitFor([&] { return listener.closes.load() == 1; }));
    EXPECT_EQ(m_stream->GetState(), PeerStreamClosedByPeer);
    EXPECT_GE(written.load(), read - 65536);
    channel.Close();
    EXPECT_EQ(listener.closes.load(), 1);
}

} // namespace
} // namespace tulk::test
