/*
 * Feeds generated JPEGs to the streaming decoder and checks its results, progress reports and
 * pixels. Small pictures arrive in short pieces, whole, cut, or stopped from the progress
 * callback. Larger ones are decoded with a worker pool in scope: half the bytes stay behind a gate
 * while a second thread decodes, so the test can see early rows, or kill the worker, before it
 * releases the rest. That thread must be joined before its result is read. The last test measures
 * the caller's memory growth.
 */
#include "platform/image/DecodeWire.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/LiveJpegEncoder.h"
#include "platform/image/LiveJpegStreamDecoder.h"
#include "tests/platform/image/HostileFixtures.h"
#include "tests/platform/image/PictureFixtures.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/MemoryStreamSource.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace {

// Hands out the bytes in pieces of at most `piece`, recording the sizes asked.
class PieceSource : public JpegStreamSource {
public:
    PieceSource(Bytes bytes, std::size_t piece) : m_bytes(std::move(bytes)), m_piece(piece) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t size) override
    {
        // Recorded before the clamp below, so it is what the decoder asked for and not what it was
        // given.
        largestAsk = std::max(largestAsk, size);
        // The last term ends the stream with a count of 0. For 1500 bytes in pieces of 700 and
        // asks of 2048, the counts are 700, 700, 100 and 0.
        const std::size_t count = std::min({size, m_piece, m_bytes.size() - m_at});
        std::memcpy(buffer, m_bytes.data() + m_at, count);
        m_at += count;
        return count;
    }
    // Counts the bytes held, so a cut picture reports its cut length.
    std::uint64_t Length() const override { return m_bytes.size(); }
    std::size_t largestAsk = 0;

private:
    Bytes m_bytes;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

Bytes Photo(bool progressive)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(160, 120));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            std::uint8_t* const pixel = bitmap.Pixel(x, y);
            // Channel 0 equals the column, so a test can predict a pixel from x alone.
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y * 2);
            pixel[2] = static_cast<std::uint8_t>((x * y) & 0xFF);
        }
    CLiveJpegEncoder encoder;
    encoder.SetQuality(90);
    encoder.SetProgressive(progressive);
    std::size_t size = 0;
    const MallocBytes bytes = encoder.Encode(bitmap, size);
    // Copied into a vector because `bytes` ends with this function.
    return Bytes(bytes.get(), bytes.get() + size);
}

// A refused Open and a failed GetImage both come back as Failed, so a caller cannot tell them
// apart by the result. The source is declared before the decoder and so outlives it.
CLiveJpegStreamDecoder::Result Decode(Bytes bytes, Bitmap32& bitmap,
                                      const CLiveJpegStreamDecoder::Progress& progress = {}, std::size_t piece = 700)
{
    PieceSource source(std::move(bytes), piece);
    CLiveJpegStreamDecoder decoder;
    decoder.SetProgressCallback(progress);
    ImageInfo info;
    if (!decoder.Open(source, info))
        return CLiveJpegStreamDecoder::Result::Failed;
    EXPECT_EQ(info.width, 160);
    const auto result = decoder.GetImage(bitmap);
    EXPECT_LE(source.largestAsk, 2048u);
    return result;
}

} // namespace

TEST(LiveJpegStreamDecoder, DecodesInChunksWithProgress)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        int calls = 0;
        int lastRows = 0;
        Bitmap32 bitmap;
        ASSERT_EQ(Decode(Photo(progressive), bitmap,
                         [&](int rows, int height) {
                             ++calls;
                             lastRows = rows;
                             EXPECT_EQ(height, 120);
                             // Zero lets the decode go on; the stop test below returns -1 to end
                             // it.
                             return 0;
                         }),
                  CLiveJpegStreamDecoder::Result::Ok);
        EXPECT_EQ(bitmap.Width(), 160);
        EXPECT_EQ(lastRows, 120);
        // A progressive picture reports every pass it shows.
        EXPECT_EQ(calls > 120, progressive);
        // Column 100 was painted with 100; the tolerance of 12 allows for JPEG loss at quality 90.
        EXPECT_NEAR(bitmap.Pixel(100, 50)[0], 100, 12);
    }
}

TEST(LiveJpegStreamDecoder, AStopEndsProgressiveAndFailsBaselineDecodes)
{
    // Rows 1 to 9 pass and the first report of 10 or more asks for the stop, so the decode is
    // already under way when it ends.
    const auto stop = [](int rows, int) { return rows >= 10 ? -1 : 0; };
    Bitmap32 bitmap;
    EXPECT_EQ(Decode(Photo(true), bitmap, stop), CLiveJpegStreamDecoder::Result::Stopped);
    EXPECT_EQ(Decode(Photo(false), bitmap, stop), CLiveJpegStreamDecoder::Result::Failed);
    // The bitmap is shared, so this speaks for the baseline decode, the last to use it: nothing is
    // left in it after the failure.
    EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(LiveJpegStreamDecoder, CutDataEndsWithThePassesReceived)
{
    Bytes progressive = Photo(true);
    // A progressive file holds the whole picture coarsely in its early scans, so two thirds of the
    // bytes still give all 120 rows. A baseline file stores rows in order, and half of it lacks
    // the lower ones.
    progressive.resize(progressive.size() * 2 / 3);
    Bitmap32 bitmap;
    ASSERT_EQ(Decode(progressive, bitmap), CLiveJpegStreamDecoder::Result::Ok);
    EXPECT_EQ(bitmap.Height(), 120);
    Bytes baseline = Photo(false);
    baseline.resize(baseline.size() / 2);
    EXPECT_EQ(Decode(baseline, bitmap), CLiveJpegStreamDecoder::Result::Failed);
    // Only the start-of-image marker and the first byte of the next marker, so the data ends
    // before any header.
    EXPECT_EQ(Decode(Bytes{0xFF, 0xD8, 0xFF}, bitmap), CLiveJpegStreamDecoder::Result::Failed);
}

namespace {

// Bytes held back at a gate until the test opens it, as a member's picture
// waits for the network: the first `before` bytes come at once.
class GatedSource : public JpegStreamSource {
public:
    GatedSource(Bytes bytes, std::size_t before) : m_bytes(std::move(bytes)), m_before(before) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t size) override
    {
        std::unique_lock lock(m_mutex);
        // Once the first part is used up, a read blocks here until Open is called. The wait
        // releases the mutex, which Open needs.
        if (m_at >= m_before)
            m_changed.wait(lock, [&] { return m_open; });
        // While the gate is shut, a read stops at `m_before`: at 149,000 of 150,000 an ask of 2048
        // gets 1000 bytes, and the next read waits.
        const std::size_t end = m_open ? m_bytes.size() : m_before;
        const std::size_t count = std::min(size, end - m_at);
        std::memcpy(buffer, m_bytes.data() + m_at, count);
        m_at += count;
        m_all = m_at == m_bytes.size();
        m_changed.notify_all();
        return count;
    }
    // Needs no lock, since the bytes do not change after construction.
    std::uint64_t Length() const override { return m_bytes.size(); }
    void Open()
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex, so a reader cannot miss the change between testing the flag and
        // going to sleep.
        m_open = true;
        m_changed.notify_all();
    }
    // Returns when the last byte has been handed out, which says nothing of whether it has been
    // decoded. It blocks for good if the gate stays shut with bytes behind it.
    void WaitUntilAllRead()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_all; });
    }

private:
    Bytes m_bytes;
    std::size_t m_before;
    std::size_t m_at = 0;
    bool m_open = false;
    bool m_all = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// A picture of fine detail, whose JPEG of a few hundred KB takes refreshes.
Bytes DetailedPhoto(int width, int height, bool progressive)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* const pixel = bitmap.Pixel(x, y);
            pixel[0] = static_cast<std::uint8_t>(x ^ y);
            pixel[1] = static_cast<std::uint8_t>((x * 7 + y * 3) & 0xFF);
            // The cast keeps the low byte, so the values wrap: at (100, 50) the product 5000 gives
            // 625, stored as 113.
            pixel[2] = static_cast<std::uint8_t>((x * y) >> 3);
        }
    CLiveJpegEncoder encoder;
    encoder.SetQuality(95);
    encoder.SetProgressive(progressive);
    std::size_t size = 0;
    const MallocBytes bytes = encoder.Encode(bitmap, size);
    return Bytes(bytes.get(), bytes.get() + size);
}

struct Streamed {
    // Starts as Failed, so the early returns in Stream report a failure without setting it.
    CLiveJpegStreamDecoder::Result result = CLiveJpegStreamDecoder::Result::Failed;
    Bitmap32 bitmap;
    std::vector<int> reported; // the rows of each progress call
};

// Runs one decode and keeps each progress report. `rows` is called on whichever thread runs the
// callback, so what it touches must be fit for that.
Streamed Stream(JpegStreamSource& source, bool inPlace, const std::function<void(int)>& rows = {})
{
    Streamed out;
    CLiveJpegStreamDecoder decoder;
    decoder.SetProgressCallback([&](int done, int) {
        out.reported.push_back(done);
        if (rows)
            rows(done);
        return 0;
    });
    ImageInfo info;
    if (!decoder.Open(source, info))
        return out;
    // DecodeInto gets a bitmap already of the picture's size, and that size is known only after
    // Open.
    if (inPlace && !out.bitmap.CreateZeroed(info.width, info.height))
        return out;
    out.result = inPlace ? decoder.DecodeInto(out.bitmap) : decoder.GetImage(out.bitmap);
    return out;
}

// GoogleTest builds a new fixture for each test, so the workers counted in a test belong to that
// test's pool.
class LiveJpegStreamDecoderInWorkers : public ::testing::Test {
protected:
    DecodeWorkerPool pool{BuildPath("DECODE_WORKER")};
};

} // namespace

TEST_F(LiveJpegStreamDecoderInWorkers, ShowsRowsBeforeTheDataIsAllInAndEndsWithThePictureDecodedHere)
{
    const struct {
        const char* name;
        bool progressive;
        bool inPlace;
    } cases[] = {{"baseline into the caller's picture", false, true}, {"baseline", false, false},
                 {"progressive", true, false}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const Bytes photo = DetailedPhoto(1200, 900, one.progressive);
        // Over 262,144 bytes, so each side of the gate holds more than 128 KB.
        ASSERT_GT(photo.size(), 4u * 65536);
        tulk::test::MemoryStreamSource whole(photo);
        const Streamed here = Stream(whole, one.inPlace);
        ASSERT_EQ(here.result, CLiveJpegStreamDecoder::Result::Ok);

        // Made after the reference decode, and gone at the end of each loop pass, so the next
        // case's reference is again decoded without the pool in scope.
        const DecodeWorkerPool::Scope scope(pool);
        GatedSource gated(photo, photo.size() / 2);
        // Atomic because the callback sets it while this thread polls it; `worker` is plain and is
        // read only after the join.
        std::atomic<bool> shown = false;
        Streamed worker;
        std::thread decode([&] { worker = Stream(gated, one.inPlace, [&](int) { shown = true; }); });
        // Rows show from the first half of the data, before the rest comes.
        for (int i = 0; i < 2000 && !shown; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Copied before the gate opens, so rows shown later cannot count as early. The polling
        // above gives up after 2000 waits of 5 ms, about ten seconds.
        const bool shownEarly = shown;
        gated.Open();
        decode.join();
        EXPECT_TRUE(shownEarly);
        ASSERT_EQ(worker.result, CLiveJpegStreamDecoder::Result::Ok);
        // Shows that the pool had a worker; otherwise the comparison below could be between two
        // decodes made the same way.
        ASSERT_FALSE(pool.Workers().empty());
        EXPECT_TRUE(std::ranges::equal(worker.bitmap.Bits(), here.bitmap.Bits()));
        ASSERT_FALSE(worker.reported.empty());
        EXPECT_EQ(worker.reported.back(), 900);
        if (!one.progressive) { // each row is told of once, in order
            EXPECT_TRUE(std::ranges::is_sorted(worker.reported));
            // With the order checked above and 900 as the last report, 900 entries fit one report
            // a row.
            EXPECT_EQ(worker.reported.size(), 900u);
        }
    }
}

TEST_F(LiveJpegStreamDecoderInWorkers, AWorkerKilledMidStreamFailsThatPictureAndTheNextOneDecodes)
{
    const Bytes photo = DetailedPhoto(1200, 900, true);
    const DecodeWorkerPool::Scope scope(pool);
    GatedSource gated(photo, photo.size() / 2);
    std::atomic<bool> shown = false;
    Streamed killed;
    std::thread decode([&] { killed = Stream(gated, false, [&](int) { shown = true; }); });
    for (int i = 0; i < 2000 && !shown; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(shown);
    // The worker of the first pass waits, held, for the final decode; it
    // dies once that is sent to it.
    const std::vector<pid_t> workers = pool.Workers();
    ASSERT_EQ(workers.size(), 1u);
    // Stopped, the worker can be sent the final decode but cannot answer it, so the kill lands
    // before any result.
    kill(workers[0], SIGSTOP);
    gated.Open();
    gated.WaitUntilAllRead();
    // The last byte has left the source, but the decoder still has to pass the work on; the pause
    // gives it time to.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(workers[0], SIGKILL);
    decode.join();
    EXPECT_EQ(killed.result, CLiveJpegStreamDecoder::Result::Failed);
    EXPECT_TRUE(killed.bitmap.IsEmpty());

    // The scope is still in force, so this decode needs a worker from the same pool, whose only
    // one was just killed.
    tulk::test::MemoryStreamSource next(photo);
    const Streamed decoded = Stream(next, false);
    EXPECT_EQ(decoded.result, CLiveJpegStreamDecoder::Result::Ok);
    EXPECT_EQ(decoded.bitmap.Height(), 900);
    const std::vector<pid_t> now = pool.Workers();
    ASSERT_EQ(now.size(), 1u);
    // A different process id shows that the pool started a new worker in place of the dead one.
    EXPECT_NE(now[0], workers[0]);
}

TEST_F(LiveJpegStreamDecoderInWorkers, AHundredScansOverALargeFrameCostTheCallerNoMoreThanThePicture)
{
    // A DC scan and 99 AC scans of end-of-band runs over 7168 x 7168, some
    // 100 KB: the whole frame's coefficients, and a pass over them a scan,
    // stay in the worker; the caller holds the picture it asked for.
    if (decodewire::kSanitized)
        GTEST_SKIP() << "the sanitizers' shadow and quarantine count in the caller's growth";
    const Bytes hostile = ProgressiveJpegOfManyScans(7168, 99);
    const DecodeWorkerPool::Scope scope(pool);
    // Declared outside the measured call, so the decoded picture outlives it and can be checked
    // afterwards.
    Streamed streamed;
    const std::uint64_t grown = PeakMemoryGrowth([&] {
        tulk::test::MemoryStreamSource source(hostile);
        streamed = Stream(source, false);
    });
    // 7168 x 7168 pixels of 4 bytes are 205,520,896 bytes, or 196 MiB; with the 32 MiB allowed on
    // top, the limit is 228 MiB.
    const std::uint64_t picture = std::uint64_t{7168} * 7168 * 4;
    EXPECT_LT(grown, picture + (std::uint64_t{32} << 20));
    EXPECT_LT(grown, std::uint64_t{300} << 20);
    // Decoded, or ended at the worker's limits: either leaves the caller whole.
    EXPECT_NE(streamed.result, CLiveJpegStreamDecoder::Result::Stopped);
}
