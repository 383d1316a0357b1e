/*
 * Checks the byte form of a transcode call and the socket channel that carries such messages. The
 * first test encodes a call, decodes it back and then feeds the decoder damaged input. The second
 * plays the peer on one end of a socketpair and looks at what the channel on the other end
 * reports. Each block there builds its own Pair, since a broken message leaves the channel closed.
 */
#include "media/graphs/MediaTranscoderWire.h"
#include "platform/com/LocalServerChannel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

using platform::LocalServerChannel;
using platform::WireWriter;
using namespace transcoder_wire;

namespace {

TEST(TranscoderWire, ACallCrossesWholeWithAbsentPathsAndProfile)
{
    TranscodeCall call;
    call.source = "/m\xC3\xBCsic/a.mp4";
    call.profile = *GetEncoderProfile(1);
    call.length = -2;
    call.optimizeForStream = 7;
    call.hasHandler = true;
    const std::string bytes = EncodeCall(call);
    // Little-endian on the wire: the source's length comes first.
    ASSERT_GE(bytes.size(), 4u);
    // The path is 13 bytes, as the accented letter takes two in UTF-8, so the low byte 0x0D leads.
    // The explicit count of 4 keeps the string from ending at its first zero.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x0D\0\0\0", 4));
    TranscodeCall back;
    ASSERT_TRUE(DecodeCall(bytes, back));
    EXPECT_EQ(back.source, call.source);
    EXPECT_FALSE(back.target.has_value());
    ASSERT_TRUE(back.profile.has_value());
    EXPECT_EQ(back.profile->videoBitrate, 300000);
    EXPECT_EQ(back.profile->audioChannels, 1);
    EXPECT_EQ(back.length, -2);
    EXPECT_EQ(back.optimizeForStream, 7);
    EXPECT_TRUE(back.hasHandler);

    // Every cut of the bytes, one more byte, and a path past the bound fail.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(DecodeCall(bytes.substr(0, size), back)) << size;
    EXPECT_FALSE(DecodeCall(bytes + "x", back));
    call.source = std::string(kMaxPathBytes + 1, 'a');
    EXPECT_FALSE(DecodeCall(EncodeCall(call), back));
}

// Both ends of a socketpair.
struct Pair {
    Pair()
    {
        int ends[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        near = std::make_unique<LocalServerChannel>(ends[0]);
        far = ends[1];
    }
    ~Pair()
    {
        if (far >= 0)
            close(far);
    }
    std::unique_ptr<LocalServerChannel> near;
    // Raw descriptor of the peer's end. A test that closes it or hands it to a channel sets it to
    // -1, so the destructor does not close it a second time.
    int far = -1;
};

TEST(TranscoderWire, TheChannelRefusesOversizedAndBrokenMessages)
{
    std::uint32_t kind = 0;
    std::string payload;
    {
        Pair pair;
        EXPECT_EQ(pair.near->Receive(kind, payload, 0), LocalServerChannel::Read::kTimeout);
        // A length past the bound ends the channel before anything is read into memory.
        WireWriter header;
        header.U32(kCall);
        header.U32(LocalServerChannel::kMaxPayload + 1);
        // The header is two 32-bit words, kind and then payload length, hence 8 bytes. No payload
        // follows, so the refusal rests on the length alone.
        ASSERT_EQ(write(pair.far, header.Data().data(), header.Data().size()), 8);
        EXPECT_EQ(pair.near->Receive(kind, payload), LocalServerChannel::Read::kClosed);
        EXPECT_FALSE(pair.near->IsOpen());
        EXPECT_FALSE(pair.near->Send(kCreate));
    }
    {
        Pair pair;
        // Half a message, then the peer goes.
        WireWriter header;
        header.U32(kReturn);
        header.U32(4);
        header.U32(0);
        // Of the 12 bytes built, 10 are sent: the whole header and 2 of the 4 payload bytes it
        // promises.
        ASSERT_EQ(write(pair.far, header.Data().data(), 10), 10);
        close(pair.far);
        pair.far = -1;
        EXPECT_EQ(pair.near->Receive(kind, payload), LocalServerChannel::Read::kClosed);
    }
    {
        Pair pair;
        // An oversized payload is refused at the sender without closing the channel. The next Send
        // works, and its message is the first one the far end reads.
        EXPECT_FALSE(pair.near->Send(kCall, std::string(LocalServerChannel::kMaxPayload + 1, 'x')));
        ASSERT_TRUE(pair.near->Send(kReturn, EncodeResult(-5)));
        LocalServerChannel far(pair.far);
        pair.far = -1;
        ASSERT_EQ(far.Receive(kind, payload, 1000), LocalServerChannel::Read::kMessage);
        std::int32_t hr = 0;
        EXPECT_EQ(kind, kReturn);
        ASSERT_TRUE(DecodeResult(payload, hr));
        EXPECT_EQ(hr, -5);
        EXPECT_FALSE(DecodeResult(payload + "x", hr));
    }
}

} // namespace
