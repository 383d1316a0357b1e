/*
 * Holds the packet format of the media stream to golden files, byte for byte. In most tests a
 * structure is serialized, framed with its packet type and compared with a golden packet; the
 * reader is then given the golden bytes, not the fresh ones, so a mistake shared by writer and
 * reader cannot cancel itself out. Lengths just beside the right one must be refused. The
 * assembler test joins the golden packets into one stream and cuts it at every possible chunk
 * size, and the fuzz seeds run through their own check at the end.
 */
#include "fuzz/bodies/media/MediaPacketFuzzBody.h"
#include "media/streaming/PacketAssembler.h"
#include "media/streaming/StreamPackets.h"
#include "platform/dshow/MediaSample.h"
#include "platform/dshow/MediaType.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/GoldenPackets.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;
using namespace media_packets;

namespace stream_packets_test {

std::vector<std::uint8_t> Golden(const std::string& name)
{
    return tulk::test::ReadGoldenPacket(std::string(tulk::test::BuildPath("STREAM_PACKET_FIXTURES")) + "/" + name);
}

std::vector<std::uint8_t> Frame(std::uint16_t type, const std::vector<std::uint8_t>& payload)
{
    return tulk::test::FramePacket(type, payload);
}

// The packet must have at least kHeaderSize bytes, or the range would begin past its end.
std::vector<std::uint8_t> Payload(const std::vector<std::uint8_t>& packet)
{
    return {packet.begin() + kHeaderSize, packet.end()};
}

// A sample over a buffer of its own, outside any allocator: never released.
struct Sample {
    // The buffer is declared before the sample and so exists when the sample takes its address;
    // swapping the two members would break that. The default of 64 bytes is the limit the size
    // test relies on.
    explicit Sample(LONG size = 64) : buffer(static_cast<std::size_t>(size)), sample(nullptr, buffer.data(), size) {}
    std::vector<BYTE> buffer;
    CMediaSample sample;
};

CMediaType Mp3Type()
{
    CMediaType type(MEDIATYPE_Audio);
    type.SetSubtype(MEDIASUBTYPE_MP3);
    type.SetFormatType(FORMAT_WaveFormatEx);
    type.SetSampleSize(1);
    // The 24000 is the average number of bytes a second, which is 192 kbit/s; the last zero says
    // that no extra format bytes follow the structure.
    WAVEFORMATEX wave{WAVE_FORMAT_MPEGLAYER3, 2, 44100, 24000, 1, 0, 0};
    EXPECT_TRUE(type.SetFormat(&wave, sizeof(wave)));
    return type;
}

TEST(StreamPacketsTest, WritesTheGoldenStreamHeaderAndReadsItBack)
{
    StreamHeader header;
    header.pinCount = 2;
    header.capabilities = 0x3F;
    // In units of 100 ns, so 1200000000 is 120 seconds.
    header.duration = 1200000000;
    header.stopPosition = 1200000000;
    header.timeFormat = TIME_FORMAT_MEDIA_TIME;
    std::vector<std::uint8_t> payload;
    SerializeStreamHeader(header, payload);
    const auto golden = Golden("stream_header.hex");
    // 8 bytes of packet header and 38 of payload.
    ASSERT_EQ(golden.size(), 46u);
    EXPECT_EQ(Frame(StreamHeaderPacket, payload), golden);

    StreamHeader read;
    ASSERT_TRUE(DeserializeStreamHeader(golden.data() + kHeaderSize, 38, read));
    EXPECT_EQ(read.pinCount, 2);
    EXPECT_EQ(read.capabilities, 0x3Fu);
    EXPECT_EQ(read.stopPosition, 1200000000);
    EXPECT_TRUE(read.timeFormat == TIME_FORMAT_MEDIA_TIME);
    // The length has to match exactly: 37 is a byte short and 39 a byte too many, and neither is
    // accepted.
    EXPECT_FALSE(DeserializeStreamHeader(golden.data() + kHeaderSize, 37, read));
    EXPECT_FALSE(DeserializeStreamHeader(golden.data() + kHeaderSize, 39, read));
}

TEST(StreamPacketsTest, PinDescriptionMatchesTheGoldenBytesButThePointer)
{
    CMediaType type = Mp3Type();
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(SerializePinDescription({1, 96000, &type}, payload));
    auto packet = Frame(PinDescriptionPacket, payload);
    auto golden = Golden("pin_description.hex");
    // The sizes must agree before bytes at fixed places are touched. Packet bytes 82 to 85 are
    // payload bytes 74 to 77, the last four of the 78 that come before the format block. They hold
    // an address of this process, so they are cleared to match the zeros in the golden file.
    ASSERT_EQ(packet.size(), golden.size());
    // The sender's pointer travels but means nothing.
    std::fill(packet.begin() + 82, packet.begin() + 86, 0);
    EXPECT_EQ(packet, golden);

    PinDescription read;
    ASSERT_TRUE(DeserializePinDescription(golden.data() + kHeaderSize, golden.size() - kHeaderSize, read));
    EXPECT_EQ(read.pin, 1);
    EXPECT_EQ(read.bitrate, 96000u);
    EXPECT_EQ(CMediaType(*read.type), type);
    EXPECT_EQ(read.type->pUnk, nullptr);
    // The reader hands over a media type on the heap, and the caller has to free it together with
    // its format block.
    DeleteMediaType(read.type);
}

TEST(StreamPacketsTest, PinDescriptionEdges)
{
    CMediaType bare(MEDIATYPE_Video);
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(SerializePinDescription({0, 0, &bare}, payload));
    // Without a format block only the fixed part is left, so 78 is the smallest valid payload.
    ASSERT_EQ(payload.size(), 78u);
    PinDescription read;
    ASSERT_TRUE(DeserializePinDescription(payload.data(), payload.size(), read));
    EXPECT_EQ(read.type->cbFormat, 0u);
    EXPECT_EQ(read.type->pbFormat, nullptr);
    DeleteMediaType(read.type);

    // 78 + cbFormat + 1, one short, and a header alone are refused.
    auto golden = Payload(Golden("pin_description.hex"));
    auto longer = golden;
    longer.push_back(0);
    for (const auto& bad : {longer, std::vector<std::uint8_t>(golden.begin(), golden.end() - 1),
                            std::vector<std::uint8_t>(golden.begin(), golden.begin() + 77)}) {
        PinDescription none;
        EXPECT_FALSE(DeserializePinDescription(bad.data(), bad.size(), none)) << bad.size();
        // A refused payload leaves the type null, so there is nothing to free.
        EXPECT_EQ(none.type, nullptr);
    }

    // A type holding an object cannot travel.
    Sample holder;
    CMediaType withObject = Mp3Type();
    withObject.pUnk = &holder.sample;
    EXPECT_FALSE(SerializePinDescription({0, 0, &withObject}, payload));
    // The media type would release this pointer when destroyed, but the sample belongs to holder
    // and was never given a reference for it. It has to be cleared before the test ends.
    withObject.pUnk = nullptr;
}

TEST(StreamPacketsTest, SamplesWithEachFlagMatchTheGoldenFiles)
{
    struct Case {
        const char* file;
        std::uint16_t pin;
        bool start, stop, media, sync, discontinuity, preroll;
        std::vector<std::uint8_t> data;
    };
    // After the file and pin come start, stop, media times, sync point, discontinuity and preroll,
    // then the data. Between them the cases set each flag at least once, and the last one carries
    // no data at all.
    const Case cases[] = {
        {"sample_times_sync.hex", 0, true, true, false, true, false, false, {'A', 'B'}},
        {"sample_no_stop_time.hex", 3, true, false, false, false, false, false, {0x7F}},
        {"sample_media_times.hex", 2, false, false, true, false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Sample sent;
        // The first case runs from 10000000 to 10400000, which is 40 ms; the second starts at 5
        // with no stop; the third sets no time.
        REFERENCE_TIME start = c.start ? (c.stop ? 10000000 : 5) : 0;
        REFERENCE_TIME stop = 10400000;
        // A null stop pointer gives the sample a start only, which GetTime reports further down as
        // VFW_S_NO_STOP_TIME.
        if (c.start)
            sent.sample.SetTime(&start, c.stop ? &stop : nullptr);
        LONGLONG mediaStart = 7;
        LONGLONG mediaStop = 8;
        if (c.media)
            sent.sample.SetMediaTime(&mediaStart, &mediaStop);
        sent.sample.SetSyncPoint(c.sync);
        sent.sample.SetDiscontinuity(c.discontinuity);
        sent.sample.SetPreroll(c.preroll);
        std::copy(c.data.begin(), c.data.end(), sent.buffer.begin());
        sent.sample.SetActualDataLength(static_cast<LONG>(c.data.size()));

        std::vector<std::uint8_t> payload;
        ASSERT_TRUE(SerializeSample(&sent.sample, c.pin, payload));
        const auto golden = Golden(c.file);
        EXPECT_EQ(Frame(SamplePacket, payload), golden);

        Sample got;
        // The data goes into the buffer of the sample passed in, so that buffer must be large
        // enough; here 64 bytes take at most two.
        ASSERT_TRUE(DeserializeSample(golden.data() + kHeaderSize, golden.size() - kHeaderSize, &got.sample));
        REFERENCE_TIME gotStart = -1;
        REFERENCE_TIME gotStop = -1;
        const HRESULT times = got.sample.GetTime(&gotStart, &gotStop);
        EXPECT_EQ(times, c.start ? (c.stop ? S_OK : VFW_S_NO_STOP_TIME) : VFW_E_SAMPLE_TIME_NOT_SET);
        if (c.start) {
            EXPECT_EQ(gotStart, start);
        }
        EXPECT_EQ(got.sample.GetMediaTime(&mediaStart, &mediaStop) == S_OK, c.media);
        EXPECT_EQ(got.sample.IsSyncPoint() == S_OK, c.sync);
        EXPECT_EQ(got.sample.IsDiscontinuity() == S_OK, c.discontinuity);
        EXPECT_EQ(got.sample.IsPreroll() == S_OK, c.preroll);
        ASSERT_EQ(got.sample.GetActualDataLength(), static_cast<LONG>(c.data.size()));
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), got.buffer.begin()));

        REFERENCE_TIME peeked = -1;
        // Peeking succeeds exactly when the sample carries a start time, so for the media times
        // case it must fail.
        EXPECT_EQ(PeekSampleStartTime(golden.data() + kHeaderSize, golden.size() - kHeaderSize, peeked), c.start);
    }
}

TEST(StreamPacketsTest, SamplePayloadsTooShortOrTooLargeAreRefused)
{
    // 11 bytes announcing a start time: three short of it.
    const std::uint8_t eleven[11] = {0, 0, HasStartTime, 0, 1, 2, 3, 4, 5, 6, 7};
    Sample target;
    // After the four fixed bytes only seven are left, too few for a 64-bit start time. The full
    // reader and the peek must both notice this.
    EXPECT_FALSE(DeserializeSample(eleven, sizeof(eleven), &target.sample));
    REFERENCE_TIME start = 0;
    EXPECT_FALSE(PeekSampleStartTime(eleven, sizeof(eleven), start));
    const std::uint8_t three[3] = {0, 0, 0};
    // Shorter than even the fixed part, whatever the flags say.
    EXPECT_FALSE(DeserializeSample(three, sizeof(three), &target.sample));

    // More data than the sample's buffer holds.
    std::vector<std::uint8_t> big(4 + 65, 0);
    // The four fixed bytes are followed by 65 of data, one more than the buffer's 64. With 68
    // bytes in all, the data fits exactly and is accepted.
    EXPECT_FALSE(DeserializeSample(big.data(), big.size(), &target.sample));
    big.resize(4 + 64);
    EXPECT_TRUE(DeserializeSample(big.data(), big.size(), &target.sample));
}

TEST(StreamPacketsTest, EventsMatchTheGoldenFiles)
{
    std::vector<std::uint8_t> payload;
    SerializePinIndex(2, payload);
    EXPECT_EQ(Frame(EndOfStreamPacket, payload), Golden("end_of_stream.hex"));
    std::uint16_t pin = 0;
    EXPECT_TRUE(DeserializePinIndex(payload.data(), payload.size(), pin));
    EXPECT_EQ(pin, 2);
    // A single byte cannot hold the 16-bit index.
    EXPECT_FALSE(DeserializePinIndex(payload.data(), 1, pin));

    // The payload still holds the pin index from above; the comparison with the golden file passes
    // only if serializing replaces the old content instead of adding to it.
    SerializeNewSegment({1, 0, 1200000000, 1.0}, payload);
    const auto golden = Golden("new_segment.hex");
    EXPECT_EQ(Frame(NewSegmentPacket, payload), golden);
    NewSegment segment;
    // The pin takes 2 bytes and start, stop and rate 8 each, 26 together; 25 is refused.
    ASSERT_TRUE(DeserializeNewSegment(golden.data() + kHeaderSize, 26, segment));
    EXPECT_EQ(segment.pin, 1);
    EXPECT_EQ(segment.stop, 1200000000);
    EXPECT_EQ(segment.rate, 1.0);
    EXPECT_FALSE(DeserializeNewSegment(golden.data() + kHeaderSize, 25, segment));
}

TEST(StreamPacketsTest, AssemblerFindsEveryPacketInEveryChunkSize)
{
    std::vector<std::uint8_t> stream;
    const char* files[] = {"stream_header.hex",       "pin_description.hex", "sample_times_sync.hex",
                           "sample_no_stop_time.hex", "sample_media_times.hex", "end_of_stream.hex",
                           "new_segment.hex"};
    for (const char* file : files) {
        const auto packet = Golden(file);
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    // Runs from single bytes up to the whole stream at once, so packet headers and payloads get
    // split at each of their bytes.
    for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
        PacketAssembler assembler;
        std::vector<std::uint16_t> types;
        PacketHeader header;
        std::vector<std::uint8_t> payload;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            assembler.Append(stream.data() + at, std::min(chunk, stream.size() - at));
            // One chunk may complete several packets or none, so the assembler is asked until it
            // has no whole packet left.
            while (assembler.Next(header, payload) == PacketAssembler::Packet) {
                // The length in a header counts the header itself, which is why 8 is the smallest
                // valid one.
                EXPECT_EQ(payload.size() + kHeaderSize, header.length);
                types.push_back(header.type);
            }
        }
        // One type for each file, in the order of the list; the three samples share type 2.
        EXPECT_EQ(types, (std::vector<std::uint16_t>{0, 1, 2, 2, 2, 3, 5})) << chunk;
        EXPECT_EQ(assembler.Pending(), 0u);
    }

    // A foreign magic, or a length inside the header, spoils the stream for good.
    for (const std::vector<std::uint8_t>& bad : {std::vector<std::uint8_t>{0x05, 0x3C, 0, 0, 8, 0, 0, 0},
                                                 std::vector<std::uint8_t>{0x04, 0x3C, 0, 0, 7, 0, 0, 0}}) {
        PacketAssembler assembler;
        PacketHeader header;
        std::vector<std::uint8_t> payload;
        assembler.Append(bad.data(), bad.size());
        // Eight bytes are a complete header, so the verdict comes at once. The second header
        // declares a length of 7, less than its own size.
        EXPECT_EQ(assembler.Next(header, payload), PacketAssembler::Spoilt);
        // Well-formed packets that follow do not bring the assembler back; reading on takes a new
        // one.
        assembler.Append(stream.data(), stream.size());
        EXPECT_EQ(assembler.Next(header, payload), PacketAssembler::Spoilt);
    }
}

TEST(StreamPacketsTest, FuzzSeedsPassTheReadersCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "media_packets", &FuzzMediaPackets);
}

} // namespace stream_packets_test
