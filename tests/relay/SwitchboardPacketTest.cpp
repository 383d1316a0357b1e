/*
 * Checks how packets are built, written to bytes and parsed back, mostly against fixture files
 * that hold the exact wire bytes. Two helpers carry the traffic: one serializes a packet into a
 * memory sink, the other parses a byte vector through a memory reader. Further tests pin the size
 * limits on both the sending and the receiving side, header lookup and number parsing, copying,
 * the name tables and the reader's behaviour at the end of its data.
 */
#include "protocol/SwitchboardHeaders.h"
#include "relay/MemSinkWriter.h"
#include "relay/MemSourceReader.h"
#include "relay/SwitchboardPacket.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "tests/relay/RelayFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace H = SwitchboardHeader;
using Bytes = std::vector<std::uint8_t>;

using tulk::test::RelayFixture;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
// write the caller still gets whatever bytes the sink holds.
Bytes Written(const SwitchboardPacket& packet)
{
    MemSinkWriter writer;
    EXPECT_TRUE(packet.Serialize(writer));
    return writer.Data();
}

bool Parses(const Bytes& bytes, SwitchboardPacket& packet)
{
    MemSourceReader reader(bytes.data(), bytes.size());
    return packet.Parse(reader);
}

// A packet of `total` bytes: the 16-byte head and a body of zeros, built by hand.
Bytes HandBuilt(std::uint32_t total)
{
    Bytes bytes(total, 0);
    // Each word goes out with its most significant byte first: a total of 64 becomes 0, 0, 0, 64.
    // The shifts run 24, 16, 8, 0.
    const std::uint32_t head[4] = {SwitchboardPacket::kMagic, total, 0x41544455, 0};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[static_cast<std::size_t>(i * 4 + b)] = static_cast<std::uint8_t>(head[i] >> (24 - 8 * b));
    return bytes;
}

} // namespace

TEST(SwitchboardPacket, WritesTheGoldenBytes)
{
    SwitchboardPacket ping;
    BuildPingPacket(ping);
    EXPECT_EQ(Written(ping), RelayFixture("ping.bin"));

    SwitchboardPacket announce;
    BuildClientAnnouncePacket(announce, "A");
    EXPECT_EQ(Written(announce), RelayFixture("client_announce.bin"));

    SwitchboardPacket open;
    BuildOpenPacket(open);
    EXPECT_EQ(Written(open), RelayFixture("open.bin"));

    // Added out of order: the wire holds names sorted, equal names as added.
    SwitchboardPacket data;
    data.SetType(SwitchboardPacketType::UDTA);
    data.AddHeader(H::Type, "Message");
    data.AddHeader(H::DstClient, "B1");
    data.AddHeader(H::SrcClient, "S");
    data.AddHeader(H::DstClient, "A2");
    data.SetBody("hello", 5);
    EXPECT_EQ(Written(data), RelayFixture("udta_two_destinations.bin"));

    SwitchboardPacket error;
    BuildErrorPacket(error, "7", SwitchboardErrorCode::EPNA, "");
    EXPECT_EQ(Written(error), RelayFixture("perr_epna.bin"));
}

TEST(SwitchboardPacket, ReadsTheGoldenBytesBack)
{
    auto packet = NewSwitchboardPacket();
    ASSERT_TRUE(Parses(RelayFixture("udta_two_destinations.bin"), *packet));
    EXPECT_TRUE(packet->IsType(SwitchboardPacketType::UDTA));
    // Only names are sorted on the wire, not values, so B1 still comes before A2, as it was added.
    EXPECT_EQ(packet->GetHeaders(H::DstClient), (std::vector<std::string>{"B1", "A2"}));
    EXPECT_EQ(packet->HeaderOrEmpty(H::SrcClient), "S");
    ASSERT_EQ(packet->GetBodyLength(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet->GetBody()), 5), "hello");
    // Writing the parsed packet again must give the same bytes, so parsing loses nothing that the
    // wire carries.
    EXPECT_EQ(Written(*packet), RelayFixture("udta_two_destinations.bin"));
}

TEST(SwitchboardPacket, ParseLimitsAcceptTheLargestAndRefuseOneMore)
{
    struct Case {
        const char* fixture;
        bool accepted;
    };
    // The fixtures sit on both sides of a limit where possible: 256 headers pass and 257 fail, and
    // names and values pass at 1024 bytes and fail at 1025.
    const Case cases[] = {
        {"headers_256.bin", true},   {"headers_257.bin", false}, {"name_1024.bin", true},
        {"name_1025.bin", false},    {"value_1024.bin", true},   {"value_1025.bin", false},
        {"record_8193.bin", false},  {"record_mismatch.bin", false}, {"records_past_total.bin", false},
    };
    for (const Case& c : cases) {
        auto packet = NewSwitchboardPacket();
        EXPECT_EQ(Parses(RelayFixture(c.fixture), *packet), c.accepted) << c.fixture;
    }
    // One packet object serves all the parses below, including those after a refused one.
    auto packet = NewSwitchboardPacket();
    EXPECT_TRUE(Parses(HandBuilt(SwitchboardPacket::kMaxTotalLength), *packet));
    EXPECT_EQ(packet->GetBodyLength(), SwitchboardPacket::kMaxTotalLength - 16);
    EXPECT_FALSE(Parses(HandBuilt(SwitchboardPacket::kMaxTotalLength + 1), *packet));
    // A total length longer than the bytes given fails the read, without throwing.
    Bytes truncated = HandBuilt(64);
    // The head still claims 64 bytes while only 40 are there.
    truncated.resize(40);
    EXPECT_FALSE(Parses(truncated, *packet));
    Bytes badMagic = RelayFixture("ping.bin");
    // Flipping a single bit of the magic is enough for a refusal.
    badMagic[0] ^= 1;
    EXPECT_FALSE(Parses(badMagic, *packet));
}

TEST(SwitchboardPacket, SenderLimitsMatchTheReceiverLimits)
{
    SwitchboardPacket packet;
    // With no destinations the builder adds two headers, so the 254 added below reach exactly 256.
    BuildUnsequencedDataPacket(packet, "S", {}, "Message");
    for (int i = 0; i < 254; ++i)
        packet.AddHeader(H::DstClient, std::to_string(i));
    EXPECT_TRUE(packet.FitsReceiverLimits());  // 256 headers
    packet.AddHeader(H::DstClient, "one more");
    EXPECT_FALSE(packet.FitsReceiverLimits());

    SwitchboardPacket big;
    BuildPingPacket(big);
    // The 16-byte head and this body together make exactly the largest total.
    const std::vector<std::uint8_t> body(SwitchboardPacket::kMaxTotalLength - 16);
    big.SetBody(body.data(), static_cast<std::uint32_t>(body.size()));
    EXPECT_TRUE(big.FitsReceiverLimits());
    // Even a header with an empty value takes up bytes of its own, which pushes the full packet
    // over the limit.
    big.AddHeader("x", "");
    EXPECT_FALSE(big.FitsReceiverLimits());

    SwitchboardPacket longName;
    BuildPingPacket(longName);
    // One byte past the longest name that the parser accepts.
    longName.AddHeader(std::string(1025, 'n'), "");
    EXPECT_FALSE(longName.FitsReceiverLimits());
}

TEST(SwitchboardPacket, HeadersKeepTheirOrderAndNumbersParseClamped)
{
    SwitchboardPacket packet;
    packet.AddHeader("b", "1");
    packet.AddHeader("a", "2");
    packet.AddHeader("b", "3");
    // The "a" added in between does not disturb the order of the "b" values.
    EXPECT_EQ(packet.GetHeaders("b"), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(packet.CountHeaders("b"), 2u);
    // A failed lookup must leave the caller's variable as it was.
    std::string value = "untouched";
    EXPECT_FALSE(packet.GetHeader("c", value));
    EXPECT_EQ(value, "untouched");

    struct Case {
        const char* text;
        int number;
    };
    // Leading digits count and the rest is ignored, so "12ab" gives 12 and "abc" gives 0. Numbers
    // too large for an int stop at its limits instead of wrapping.
    const Case cases[] = {{"007", 7}, {"", 0}, {"abc", 0}, {"12ab", 12}, {"-5", -5},
                          {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN}};
    for (const Case& c : cases) {
        SwitchboardPacket p;
        p.AddHeader(H::SeqNum, c.text);
        int number = -1;
        // The result tells whether the header exists, not whether its text is a number: "abc"
        // still returns true.
        EXPECT_TRUE(p.GetIntHeader(H::SeqNum, number));
        EXPECT_EQ(number, c.number) << c.text;
    }
    int number = 0;
    EXPECT_FALSE(packet.GetIntHeader(H::SeqNum, number));
}

TEST(SwitchboardPacket, CopyAndTypeRules)
{
    // A packet without a type cannot be written, and the refusal must come before the first byte
    // reaches the sink.
    SwitchboardPacket none;
    MemSinkWriter writer;
    EXPECT_FALSE(none.Serialize(writer));
    EXPECT_TRUE(writer.Data().empty());
    SwitchboardPacketType type = SwitchboardPacketType::PING;
    EXPECT_FALSE(none.GetType(type));
    EXPECT_EQ(type, SwitchboardPacketType::PING);

    SwitchboardPacket original;
    BuildSequencedDataPacket(original, "S", "D", "VadroNet", "Request");
    original.SetBody("xyz", 3);
    SwitchboardPacket copy;
    copy = original;
    // Self-assignment must keep headers and body; the comparison below would show a body released
    // too early.
    copy = copy;
    EXPECT_EQ(Written(copy), Written(original));

    SwitchboardPacket error;
    BuildErrorPacket(error, "", SwitchboardErrorCode::MHDR, "");
    // The empty id and the empty text add no headers, which leaves the error code alone, written
    // as a decimal number.
    EXPECT_EQ(error.GetHeaderCount(), 1u);
    EXPECT_EQ(error.HeaderOrEmpty(H::ErrId), std::to_string(0x5244484D));
}

TEST(SwitchboardPacket, NameTables)
{
    EXPECT_EQ(GetPacketTypeName(SwitchboardPacketType::SQAK), "(Upstream) Sequence Init ACK");
    // Values outside the tables get a fixed fallback name, both for a cast type and for a plain
    // result number such as 13.
    EXPECT_EQ(GetPacketTypeName(static_cast<SwitchboardPacketType>(0)), "(Unknown)");
    EXPECT_EQ(GetErrorCodeName(SwitchboardErrorCode::IPKT), "Invalid Packet");
    EXPECT_EQ(GetSwitchboardResultName(SwitchboardResult::BufferFull), "Buffer Full");
    EXPECT_EQ(GetSwitchboardResultName(13), "(Unknown)");
    EXPECT_TRUE(IsUpstreamSequenceControl(SwitchboardPacketType::SEQR));
    EXPECT_FALSE(IsUpstreamSequenceControl(SwitchboardPacketType::SDTA));
}

TEST(MemSourceReader, ThrowsAndKeepsItsPlaceWhenBytesRunOut)
{
    const std::uint8_t bytes[7] = {0, 0, 0, 9, 1, 2, 3};
    MemSourceReader reader(bytes, sizeof bytes);
    // The first four bytes read as 9, leaving three. The next ReadU32 needs four, so it throws
    // without moving from position 4, and ReadString can still take the three bytes.
    EXPECT_EQ(reader.ReadU32(), 9u);
    EXPECT_THROW(reader.ReadU32(), MemSourceReaderException);
    EXPECT_EQ(reader.GetPosition(), 4u);
    std::string text;
    reader.ReadString(3, text);
    EXPECT_EQ(text, "\x01\x02\x03");
}
