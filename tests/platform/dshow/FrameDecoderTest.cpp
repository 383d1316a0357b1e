/*
 * Feeds small generated media files through MediaDemuxer into FrameDecoder and checks what comes
 * out. Both tests run the same loop: open the file, hand the demuxer's stream type to the decoder,
 * choose an output type, then send a packet and drain Receive before reading the next one. Once
 * Read stops returning S_OK, a null Send marks the end and a last drain collects what the decoder
 * still held.
 */
#include "platform/dshow/MediaType.h"
#include "platform/dshow/filters/FrameDecoder.h"
#include "platform/dshow/filters/MediaDemuxer.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace platform;

// swscale writes whole vectors past a row's last pixel in some conversions
// (from 4:2:0 into BGRA at a width of 12, say): a decoded frame fills its
// sample exactly and never writes beyond the size the decoder asked for.
TEST(FrameDecoderTest, AFrameOfAnOddWidthStaysInsideItsSample)
{
    tulk::test::TempHome home(false);
    const std::string path = (home.path() / "narrow.mp4").string();
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = 0.4;
    spec.width = 12;
    spec.height = 10;
    spec.fps = 10;
    spec.videoCodec = "mpeg4";
    spec.sampleRate = 0;
    std::string error;
    ASSERT_TRUE(tulk::test::WriteMediaFixture(path, spec, &error)) << error;

    // Each output type gets a demuxer and decoder of its own, since the loop below reads the file
    // to its end.
    for (const GUID& subtype : {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_I420}) {
        MediaDemuxer demuxer;
        ASSERT_EQ(demuxer.Open(path), S_OK);
        ASSERT_EQ(demuxer.StreamCount(), 1);
        FrameDecoder decoder;
        ASSERT_EQ(decoder.Open(demuxer.StreamType(0)), S_OK);
        bool chosen = false;
        for (int i = 0; i < decoder.OutputTypeCount(); ++i) {
            CMediaType type;
            decoder.OutputType(i, &type);
            if (type.subtype == subtype) {
                ASSERT_EQ(decoder.SetOutputType(type), S_OK);
                chosen = true;
            }
        }
        ASSERT_TRUE(chosen);
        // Exactly the frame, as an allocator of that size gives it.
        const LONG size = subtype == MEDIASUBTYPE_RGB32 ? 12 * 10 * 4 : 12 * 10 * 3 / 2;
        // At 12 x 10, RGB32 takes 480 bytes and I420 takes 180. The decoder may ask for more than
        // the packed frame, but Receive below is offered only the packed size.
        ASSERT_GE(decoder.OutputSize(), size);
        // The 64 bytes of 0xA5 after the frame are not part of the size told to Receive, so a
        // write past the end shows up as a changed byte.
        std::vector<BYTE> buffer(static_cast<std::size_t>(size) + 64, 0xA5);
        int frames = 0;
        DemuxPacket packet;
        for (bool more = true; more;) {
            more = demuxer.Read(packet) == S_OK;
            ASSERT_EQ(more ? decoder.Send(packet.data.data(), static_cast<LONG>(packet.data.size()), packet.hasStart,
                                          packet.start)
                           : decoder.Send(nullptr, 0, false, 0),
                      S_OK);
            DecodedFrame frame;
            while (decoder.Receive(buffer.data(), size, frame) == S_OK) {
                EXPECT_EQ(frame.length, size);
                ++frames;
            }
        }
        // 0.4 seconds at 10 frames a second are 4 frames, including those that only come out after
        // the null Send.
        EXPECT_EQ(frames, 4);
        EXPECT_TRUE(std::all_of(buffer.begin() + size, buffer.end(), [](BYTE b) { return b == 0xA5; }));
    }
}

// An MP3 stream may change its channels between frames: stereo frames, then
// mono ones, each converted as it is into the stream's stereo output.
TEST(FrameDecoderTest, SoundThatChangesItsChannelsMidStreamDecodesWhole)
{
    tulk::test::TempHome home(false);
    std::vector<char> joined;
    for (const int channels : {2, 1}) {
        const std::string part = (home.path() / ("part" + std::to_string(channels) + ".mp3")).string();
        tulk::test::MediaFixtureSpec spec;
        spec.seconds = 0.5;
        spec.width = 0;
        spec.sampleRate = 22050;
        spec.channels = channels;
        spec.audioCodec = "libmp3lame";
        spec.audioBitrate = 32000;
        std::string error;
        ASSERT_TRUE(tulk::test::WriteMediaFixture(part, spec, &error)) << error;
        std::ifstream in(part, std::ios::binary);
        // MP3 frames carry their own headers, so two files joined byte by byte still read as one
        // stream.
        joined.insert(joined.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string path = (home.path() / "joined.mp3").string();
    std::ofstream(path, std::ios::binary).write(joined.data(), static_cast<std::streamsize>(joined.size()));

    MediaDemuxer demuxer;
    ASSERT_EQ(demuxer.Open(path), S_OK);
    ASSERT_EQ(demuxer.StreamCount(), 1);
    FrameDecoder decoder;
    ASSERT_EQ(decoder.Open(demuxer.StreamType(0)), S_OK);
    CMediaType pcm;
    decoder.OutputType(0, &pcm);
    ASSERT_EQ(decoder.SetOutputType(pcm), S_OK);
    // The output size is asked for after the output type is set, as the size belongs to that type.
    std::vector<BYTE> buffer(static_cast<std::size_t>(decoder.OutputSize()));
    LONG bytes = 0;
    DemuxPacket packet;
    for (bool more = true; more;) {
        more = demuxer.Read(packet) == S_OK;
        if (more)
            (void)decoder.Send(packet.data.data(), static_cast<LONG>(packet.data.size()), packet.hasStart, packet.start);
        else
            (void)decoder.Send(nullptr, 0, false, 0);
        DecodedFrame frame;
        // S_FALSE ends the drain; the assertion inside stops the test on an error, which would
        // otherwise loop or pass for the end.
        for (HRESULT hr; (hr = decoder.Receive(buffer.data(), static_cast<LONG>(buffer.size()), frame)) != S_FALSE;) {
            ASSERT_EQ(hr, S_OK);
            // Two halves of 0.5 seconds make 88200 bytes of stereo, and the bound below is 79380.
            // Had the mono half come out as mono, the total would be near 66150 and fail.
            bytes += frame.length;
        }
    }
    // Both halves, as 16-bit stereo at 22050 Hz.
    EXPECT_GE(bytes, static_cast<LONG>(0.9 * 22050 * 2 * 2));
}
