/*
 * Exercises a pipe that one thread fills while another reads: its size is announced once, writes
 * may not pass that size, and a read waits until its bytes are in or can no longer come. Threads
 * and short timed waits show that a read really blocks, and a status change must end it. The last
 * two tests put a JPEG stream decoder on the reading end, once with a transfer that completes and
 * once with one that fails.
 */
#include "platform/image/LiveJpegEncoder.h"
#include "platform/image/LiveJpegStreamDecoder.h"
#include "core/live/RefCounted.h"
#include "transfers/PLDataSinkSrc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

RefPtr<PLDataSinkSrc> NewPipe()
{
    return RefPtr<PLDataSinkSrc>::Adopt(new PLDataSinkSrc);
}

// As 7 is odd, the values repeat only after 256 bytes, so in the short buffers used here each
// position has its own value: byte 16 is 112, byte 20 is 140.
Bytes Counting(std::size_t n)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

// Each channel follows its own pattern over x and y, so misplaced rows or columns would change the
// decoded picture.
Bytes Photo()
{
    Bitmap32 bitmap;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    EXPECT_TRUE(bitmap.Create(200, 150));
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint8_t* const pixel = bitmap.Pixel(x, y);
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = static_cast<std::uint8_t>(x ^ y);
        }
    CLiveJpegEncoder encoder;
    std::size_t size = 0;
    const MallocBytes bytes = encoder.Encode(bitmap, size);
    // Copied out, because the encoder's buffer is freed when its owner goes at the end of this
    // function.
    return Bytes(bytes.get(), bytes.get() + size);
}

} // namespace

TEST(PLDataSinkSrc, ReadsWaitForTheirBytesAndMoveAsAsked)
{
    auto pipe = NewPipe();
    const Bytes data = Counting(64);
    ASSERT_EQ(pipe->OpenWithSize(64, 1024), 0);
    // The async policy forces a thread of its own; a deferred read would not start before get()
    // and would show nothing about waiting.
    auto first = std::async(std::launch::async, [&] { return pipe->ReadNBytes(16); });
    EXPECT_FALSE(first.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready);
    // Ten bytes leave the read of 16 six short; the second ten bring 20 and let it finish.
    EXPECT_EQ(pipe->Write(data.data(), 10), 10);
    EXPECT_EQ(pipe->Write(data.data() + 10, 10), 10);
    const std::uint8_t* bytes = first.get();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, data.data(), 16), 0);

    // GetBufferPtr peeks, ReadNBytes moves on.
    EXPECT_EQ(pipe->GetBufferPtr(4), pipe->GetBufferPtr(4));
    // The first read took bytes 0 to 15, so the position is now 16.
    EXPECT_EQ(*pipe->GetBufferPtr(4), data[16]);
    EXPECT_EQ(*pipe->ReadNBytes(4), data[16]);
    // A read of nothing returns the current position, 16 + 4 = 20. That it equals bytes + 20 also
    // shows that the buffer is contiguous and has not moved since the first read.
    EXPECT_EQ(pipe->ReadNBytes(0), bytes + 20);

    EXPECT_EQ(pipe->Write(data.data() + 20, 44), 44);
    EXPECT_TRUE(pipe->IsFull());
    const std::uint8_t* all = pipe->ReadEverything();
    ASSERT_NE(all, nullptr);
    // "Everything" means the rest from the current position, not the whole stream from its start.
    EXPECT_EQ(*all, data[20]);
    EXPECT_EQ(pipe->GetTotal(), 64);
}

TEST(PLDataSinkSrc, RefusesBytesPastTheAnnouncedSize)
{
    auto pipe = NewPipe();
    const Bytes data = Counting(32);
    ASSERT_EQ(pipe->OpenWithSize(20, 1024), 0);
    EXPECT_EQ(pipe->Write(data.data(), 16), 16);
    // 16 + 8 = 24 passes 20. The write is refused as a whole, not cut to the four bytes that would
    // fit, so the count stays at 16 and those four can still follow.
    EXPECT_EQ(pipe->Write(data.data() + 16, 8), 0) << "would pass the size";
    EXPECT_EQ(pipe->GetWritten(), 16);
    EXPECT_EQ(pipe->Write(data.data() + 16, 4), 4);
    EXPECT_EQ(pipe->Write(data.data(), 1), 0);
    EXPECT_TRUE(pipe->IsFull());
}

TEST(PLDataSinkSrc, RefusesSizesBeyondTheCapAndASecondAnnouncement)
{
    struct Case {
        std::int64_t size;
        int answer;
    };
    // The cap itself is allowed and one more is not; zero is a valid size. 2^32 would become 0 if
    // it were narrowed to 32 bits, and then be wrongly accepted.
    for (const Case& c : {Case{-1, -1}, Case{1025, -1}, Case{std::int64_t{1} << 32, -1}, Case{0, 0}, Case{1024, 0}}) {
        SCOPED_TRACE(c.size);
        auto pipe = NewPipe();
        EXPECT_EQ(pipe->OpenWithSize(c.size, 1024), c.answer);
    }
    auto pipe = NewPipe();
    ASSERT_EQ(pipe->OpenWithSize(8, 1024), 0);
    // Refused although it is smaller and under the cap; the first size stays in force.
    EXPECT_EQ(pipe->OpenWithSize(4, 1024), -1);
    EXPECT_EQ(pipe->GetSize(), 8);
}

TEST(PLDataSinkSrc, ReadsThatCannotBeServedEndInsteadOfWaiting)
{
    // Past the announced size: at once, whatever the status.
    {
        auto pipe = NewPipe();
        ASSERT_EQ(pipe->OpenWithSize(8, 1024), 0);
        // Nine of eight bytes can never arrive, so the answer comes before anything is written.
        // The call runs on the test's own thread, where waiting would hang the test.
        EXPECT_EQ(pipe->ReadNBytes(9), nullptr);
        std::uint8_t buffer[4];
        const Bytes data = Counting(8);
        EXPECT_EQ(pipe->Write(data.data(), 8), 8);
        // The refused read did not move the position, so all eight bytes are still there to read.
        EXPECT_NE(pipe->ReadNBytes(8), nullptr);
        EXPECT_EQ(pipe->Read(buffer, sizeof buffer), 0u) << "all read";
    }
    // A reader waiting when the transfer fails, or completes short, or is
    // dropped: the status change wakes it and the read ends.
    for (const int status : {StreamFailed, StreamCompleted, StreamDropped}) {
        SCOPED_TRACE(status);
        auto pipe = NewPipe();
        ASSERT_EQ(pipe->OpenWithSize(100, 1024), 0);
        // Asks for all 100 bytes, of which only 50 will come, so only the status change can end
        // it.
        auto read = std::async(std::launch::async, [&] { return pipe->ReadEverything(); });
        const Bytes data = Counting(50);
        EXPECT_EQ(pipe->Write(data.data(), 50), 50);
        EXPECT_FALSE(read.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready);
        pipe->SetStatus(status);
        EXPECT_EQ(read.get(), nullptr);
        // Later reads of bytes that are in still succeed; missing ones end.
        EXPECT_NE(pipe->GetBufferPtr(50), nullptr);
        // The failed read left the position at 0, so 50 bytes can be had, and the 51st gives null
        // at once because the transfer is over.
        EXPECT_EQ(pipe->GetBufferPtr(51), nullptr);
    }
    // Not announced yet: nothing can be read.
    auto pipe = NewPipe();
    EXPECT_EQ(pipe->GetBufferPtr(1), nullptr);
}

TEST(PLDataSinkSrc, StreamDecoderDecodesWhileTheBytesArrive)
{
    const Bytes jpeg = Photo();
    ASSERT_FALSE(jpeg.empty());
    // Decoded from a pipe that already holds the whole picture, as the measure for the decoding
    // that runs alongside the writer.
    Bitmap32 expected;
    {
        auto whole = NewPipe();
        ASSERT_EQ(whole->OpenWithSize(static_cast<std::int64_t>(jpeg.size()), 1 << 20), 0);
        ASSERT_EQ(whole->Write(jpeg.data(), static_cast<int>(jpeg.size())), static_cast<int>(jpeg.size()));
        CLiveJpegStreamDecoder decoder;
        ImageInfo info;
        ASSERT_TRUE(decoder.Open(*whole, info));
        ASSERT_EQ(decoder.GetImage(expected), CLiveJpegStreamDecoder::Result::Ok);
    }

    // A writer in 333-byte pieces on its own thread.
    auto pipe = NewPipe();
    ASSERT_EQ(pipe->OpenWithSize(static_cast<std::int64_t>(jpeg.size()), 1 << 20), 0);
    // Runs beside the decoder, whose reads have to wait whenever they get ahead of the pieces
    // written.
    std::thread writer([&] {
        for (std::size_t at = 0; at < jpeg.size(); at += 333) {
            // The last piece is whatever remains, as a full 333 bytes could pass the announced
            // size and be refused.
            const int n = static_cast<int>(std::min<std::size_t>(333, jpeg.size() - at));
            EXPECT_EQ(pipe->Write(jpeg.data() + at, n), n);
        }
        pipe->SetStatus(StreamCompleted);
    });
    CLiveJpegStreamDecoder decoder;
    ImageInfo info;
    ASSERT_TRUE(decoder.Open(*pipe, info));
    EXPECT_EQ(info.width, 200);
    Bitmap32 bitmap;
    EXPECT_EQ(decoder.GetImage(bitmap), CLiveJpegStreamDecoder::Result::Ok);
    writer.join();
    // Equal heights first, so that the loop asks the expected picture only for rows it has.
    ASSERT_EQ(bitmap.Height(), expected.Height());
    // Four bytes per pixel, compared row by row.
    for (int y = 0; y < bitmap.Height(); ++y)
        EXPECT_EQ(std::memcmp(bitmap.Row(y), expected.Row(y), static_cast<std::size_t>(bitmap.Width()) * 4), 0);
}

TEST(PLDataSinkSrc, StreamDecoderFailsWhenTheTransferFailsMidway)
{
    const Bytes jpeg = Photo();
    auto pipe = NewPipe();
    ASSERT_EQ(pipe->OpenWithSize(static_cast<std::int64_t>(jpeg.size()), 1 << 20), 0);
    const int half = static_cast<int>(jpeg.size() / 2);
    std::thread writer([&] {
        EXPECT_EQ(pipe->Write(jpeg.data(), half), half);
        // Comes after the first half is in, so a decoder waiting for the second half is woken
        // instead of left hanging.
        pipe->SetStatus(StreamFailed);
    });
    CLiveJpegStreamDecoder decoder;
    ImageInfo info;
    Bitmap32 bitmap;
    // Ends (no wait for ever): the header may be read, the picture not whole.
    if (decoder.Open(*pipe, info)) {
        EXPECT_EQ(decoder.GetImage(bitmap), CLiveJpegStreamDecoder::Result::Failed);
    }
    // The thread must be joined before its object is destroyed, or the program terminates; the
    // lambda also uses the local pipe and picture by reference.
    writer.join();
}
