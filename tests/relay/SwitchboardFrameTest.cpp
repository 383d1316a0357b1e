/*
 * Feeds byte streams to the frame reader and checks the status and size it answers. A helper plays
 * the part of a connection: it grows a buffer, reads a frame, removes it and goes on until the
 * stream ends or cannot be framed. The tests cover chunk sizes, partial heads, bad lengths and the
 * stored fuzzer inputs.
 */
#include "fuzz/bodies/FuzzBodies.h"
#include "relay/SwitchboardFrame.h"
#include "relay/SwitchboardPacket.h"
#include "tests/relay/RelayFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

using tulk::test::ReadBytes;
using tulk::test::RelayFixture;

struct Seen {
    FrameStatus status;
    std::uint32_t size;
    bool operator==(const Seen&) const = default;
};

// The frames of a stream given `chunk` bytes at a time, as a connection reads them.
std::vector<Seen> Frames(const Bytes& stream, std::size_t chunk)
{
    std::vector<Seen> seen;
    Bytes held;
    std::size_t offered = 0;
    for (;;) {
        auto packet = NewSwitchboardPacket();
        const FrameResult result = ReadSwitchboardFrame(held.data(), held.size(), *packet);
        // Incomplete means more bytes are needed; once the stream is used up, a partial frame
        // still held is left out of the result.
        if (result.status == FrameStatus::Incomplete) {
            if (offered == stream.size())
                return seen;
            // The last step may be shorter: 194 bytes in chunks of 100 are offered as 100 and then
            // 94.
            const std::size_t step = std::min(chunk, stream.size() - offered);
            held.insert(held.end(), stream.begin() + static_cast<long>(offered),
                        stream.begin() + static_cast<long>(offered + step));
            offered += step;
            continue;
        }
        // BadFrame is recorded and ends the loop, as the next frame's start is unknown. BadPacket
        // still has a size, so reading goes on behind it.
        seen.push_back({result.status, result.size});
        if (result.status == FrameStatus::BadFrame)
            return seen;
        // Bytes after this frame stay, and the next round reads them before more are offered.
        held.erase(held.begin(), held.begin() + result.size);
    }
}

} // namespace

TEST(SwitchboardFrame, SameFramesInEveryChunkSize)
{
    Bytes stream;
    for (const char* name : {"ping.bin", "udta_two_destinations.bin", "record_mismatch.bin", "client_announce.bin"}) {
        const Bytes part = RelayFixture(name);
        stream.insert(stream.end(), part.begin(), part.end());
    }
    // The 35-byte frame after the bad packet shows that the reader stayed aligned.
    const std::vector<Seen> expected = {
        {FrameStatus::Complete, 16}, {FrameStatus::Complete, 112}, {FrameStatus::BadPacket, 31},
        {FrameStatus::Complete, 35}};
    for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk)
        ASSERT_EQ(Frames(stream, chunk), expected) << "chunk " << chunk;
}

TEST(SwitchboardFrame, AnswersIncompleteWithTheSizeOnceKnown)
{
    const Bytes ping = RelayFixture("ping.bin");
    auto packet = NewSwitchboardPacket();
    // The length fills bytes 4 to 7, so seven bytes leave it unknown and the eighth completes it.
    EXPECT_EQ(ReadSwitchboardFrame(ping.data(), 7, *packet).size, 0u);
    const FrameResult partial = ReadSwitchboardFrame(ping.data(), 8, *packet);
    EXPECT_EQ(partial.status, FrameStatus::Incomplete);
    EXPECT_EQ(partial.size, 16u);
}

TEST(SwitchboardFrame, UnframeableStreamsAreBad)
{
    Bytes zeroLength = RelayFixture("ping.bin");
    zeroLength[7] = 0;
    Bytes overLimit = RelayFixture("ping.bin");
    overLimit[4] = 0;
    // In this position 0x10 counts 16 * 65,536 = 1,048,576; the last byte adds the one too many.
    overLimit[5] = 0x10;
    overLimit[6] = 0;
    overLimit[7] = 1;  // 1,048,577
    Bytes wrongMagic = RelayFixture("ping.bin");
    wrongMagic[3] = 0;
    for (const Bytes& bytes : {zeroLength, overLimit, wrongMagic}) {
        auto packet = NewSwitchboardPacket();
        EXPECT_EQ(ReadSwitchboardFrame(bytes.data(), bytes.size(), *packet).status, FrameStatus::BadFrame);
    }
}

// A length too short for the head still frames; the packet then fails to
// parse, so the connection answers it rather than losing the stream.
TEST(SwitchboardFrame, ShortLengthsFrameAsPacketsThatDoNotParse)
{
    for (const std::uint8_t length : {1, 8, 15}) {
        Bytes bytes = RelayFixture("ping.bin");
        bytes[7] = length;
        auto packet = NewSwitchboardPacket();
        const FrameResult result = ReadSwitchboardFrame(bytes.data(), bytes.size(), *packet);
        // The cast prints a number; a uint8_t would print as a character.
        EXPECT_EQ(result.status, FrameStatus::BadPacket) << int{length};
        EXPECT_EQ(result.size, length);
    }
}

// Every seed and regression input of the frame fuzzer passes its check.
TEST(FuzzCorpus, RelayFrameInputsPassTheirCheck)
{
    // The iterator throws if this folder does not exist, which fails the test.
    const std::filesystem::path folder = std::filesystem::path(tulk::test::BuildPath("FUZZ_CORPUS")) / "relay_frame";
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const Bytes bytes = ReadBytes(entry.path());
        EXPECT_EQ(FuzzRelayFrame(bytes.data(), bytes.size()), "") << entry.path();
        ++count;
    }
    // Keeps an empty or nearly empty folder from passing unnoticed.
    EXPECT_GE(count, 5u);
}
