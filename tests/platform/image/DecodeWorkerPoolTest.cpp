#include "platform/image/DecodeWire.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/LiveJpegEncoder.h"
#include "tests/platform/image/HostileFixtures.h"
#include "tests/platform/image/PictureFixtures.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/LargeJpeg.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace tulk::test;

namespace {

// Until the killed process has ended (its descriptors closed), though it
// stays unreaped.
void WaitUntilEnded(pid_t pid)
{
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(stat);
        std::string text;
        std::getline(in, text);
        const std::size_t name = text.rfind(')');
        if (!in || name == std::string::npos || text.substr(name + 2, 1) == "Z")
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

struct Decoded {
    bool ok = false;
    Bitmap32 bitmap;
    ImageInfo info;
};

Decoded DecodeThrough(DecodeWorkerPool* pool, ImageType type, const Bytes& bytes, const DecodeLimits& limits)
{
    Decoded out;
    const std::unique_ptr<ImageDecoder> decoder = MakeImageDecoder(type);
    if (pool) {
        const DecodeWorkerPool::Scope scope(*pool);
        out.ok = decoder->Decode(bytes, limits, out.bitmap, out.info);
    } else {
        out.ok = decoder->DecodeHere(bytes, limits, out.bitmap, out.info);
    }
    return out;
}

void ExpectSame(const Decoded& worker, const Decoded& here)
{
    ASSERT_EQ(worker.ok, here.ok);
    EXPECT_EQ(worker.bitmap.Width(), here.bitmap.Width());
    EXPECT_EQ(worker.bitmap.Height(), here.bitmap.Height());
    EXPECT_EQ(worker.bitmap.HasAlpha(), here.bitmap.HasAlpha());
    EXPECT_EQ(worker.bitmap.ResolutionX(), here.bitmap.ResolutionX());
    EXPECT_TRUE(std::ranges::equal(worker.bitmap.Bits(), here.bitmap.Bits()));
    EXPECT_EQ(worker.info.type, here.info.type);
    EXPECT_EQ(worker.info.width, here.info.width);
    EXPECT_EQ(worker.info.height, here.info.height);
    EXPECT_EQ(worker.info.grayscale, here.info.grayscale);
    EXPECT_EQ(worker.info.exif, here.info.exif);
}

class DecodeWorkerPoolTest : public ::testing::Test {
protected:
    DecodeWorkerPool pool{BuildPath("DECODE_WORKER")};
};

TEST_F(DecodeWorkerPoolTest, AWorkerDecodesAsTheReaderDoesInProcess)
{
    const Bytes photo = EncodeJpeg(CLiveJpegEncoder(), Gradient(640, 480));
    const struct {
        const char* name;
        ImageType type;
        Bytes bytes;
        DecodeLimits limits;
    } cases[] = {
        {"bmp", ImageType::Bmp, Bmp24BottomUp(), {}},
        {"tiff with alpha", ImageType::Tiff, Tiff(true), {}},
        {"psd", ImageType::Psd, Psd(true), {}},
        {"wmf", ImageType::Wmf, Wmf(true), {}},
        {"jpeg whole", ImageType::Jpeg, photo, {}},
        // Reduced in the transform, then brought within the box in the worker.
        {"jpeg fitted", ImageType::Jpeg, photo, {Bitmap32::kMaxPixels, 2, 96, 96}},
        {"jpeg over the pixel cap", ImageType::Jpeg, photo, {1000, 1, 0, 0}},
        {"not a png", ImageType::Png, Bmp24BottomUp(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSame(DecodeThrough(&pool, c.type, c.bytes, c.limits), DecodeThrough(nullptr, c.type, c.bytes, c.limits));
    }
    const Decoded fitted = DecodeThrough(&pool, ImageType::Jpeg, photo, {Bitmap32::kMaxPixels, 2, 96, 96});
    EXPECT_EQ(fitted.bitmap.Width(), 96);
    EXPECT_EQ(fitted.bitmap.Height(), 72);
    EXPECT_EQ(fitted.info.width, 640);
}

// A large picture's pixels are mapped from the worker's sealed answer, not
// copied out of it; a small or fitted one is copied. Both are the pixels the
// reader makes in process.
TEST_F(DecodeWorkerPoolTest, ALargePictureIsMappedFromTheWorkersSealedAnswer)
{
    const auto mapsAnswer = [] {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find("memfd:tulk-answer") != std::string::npos)
                return true;
        return false;
    };
    const Bytes large = EncodeJpeg(CLiveJpegEncoder(), Gradient(3000, 2000)); // 24 MB of pixels
    const Bytes small = EncodeJpeg(CLiveJpegEncoder(), Gradient(640, 480));
    const struct {
        const char* name;
        const Bytes& bytes;
        DecodeLimits limits;
        bool mapped;
    } cases[] = {
        {"large whole", large, {}, true},
        {"large fitted", large, {Bitmap32::kMaxPixels, 1, 1000, 1000}, false},
        {"small whole", small, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded worker = DecodeThrough(&pool, ImageType::Jpeg, c.bytes, c.limits);
        EXPECT_EQ(mapsAnswer(), c.mapped);
        ExpectSame(worker, DecodeThrough(nullptr, ImageType::Jpeg, c.bytes, c.limits));
        worker.bitmap.Clear();
        EXPECT_FALSE(mapsAnswer());
    }
}

// What a picture may cost follows its own bytes: a camera's 100-megapixel
// JPEG decodes whole, in a worker and in process, though its pixels alone
// are 400 MB; hand-made files of a few kilobytes, or a few hundred, that
// claim as large a picture are refused within the default 300 MiB and cost
// the process no more.
TEST_F(DecodeWorkerPoolTest, WhatAPictureMayCostFollowsItsOwnBytes)
{
    const Bytes photo = MakeLargeJpeg(10000, 10000);
    ASSERT_GT(photo.size(), std::size_t{10} << 20) << "as long as a camera's photo";
    // A panorama's headers and first rows: a frame of 300 megapixels over 4 KB.
    Bytes cut = MakeLargeJpeg(30000, 10000);
    cut.resize(4096);
    const struct {
        const char* name;
        ImageType type;
        Bytes bytes;
        bool decodes;
    } cases[] = {
        {"a 100-megapixel photo", ImageType::Jpeg, photo, true},
        {"zero rows of 12000 x 12000", ImageType::Png, ZeroGreyPng(12000, 12000), false},
        {"a 30000-wide frame over 4 KB", ImageType::Jpeg, cut, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gigabytes of pictures, with the sanitizers' shadow of them, are the
        // normal build's to decode.
        if (c.decodes && decodewire::kSanitized)
            continue;
        const Decoded worker = DecodeThrough(&pool, c.type, c.bytes, {});
        ASSERT_EQ(worker.ok, c.decodes);
        Decoded here;
        const std::uint64_t growth = PeakMemoryGrowth([&] { here = DecodeThrough(nullptr, c.type, c.bytes, {}); });
        ASSERT_EQ(here.ok, c.decodes);
        if (!c.decodes) {
            EXPECT_LT(growth, std::uint64_t{300} << 20);
            continue;
        }
        EXPECT_EQ(worker.bitmap.Width(), 10000);
        EXPECT_EQ(worker.bitmap.Height(), 10000);
        EXPECT_TRUE(std::ranges::equal(worker.bitmap.Bits(), here.bitmap.Bits()));
    }
}

TEST_F(DecodeWorkerPoolTest, AWorkerKilledMidDecodeFailsThatPictureAndTheNextOneDecodes)
{
    const Bytes tall = TallGreyPng();
    Decoded killed;
    std::thread decode([&] { killed = DecodeThrough(&pool, ImageType::Png, tall, {Bitmap32::kMaxPixels, 1, 96, 96}); });
    std::vector<pid_t> workers;
    for (int i = 0; i < 500 && workers.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        workers = pool.Workers();
    }
    ASSERT_EQ(workers.size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(workers[0], SIGKILL);
    decode.join();
    EXPECT_FALSE(killed.ok);
    EXPECT_TRUE(killed.bitmap.IsEmpty());

    const Decoded next = DecodeThrough(&pool, ImageType::Bmp, Bmp24BottomUp(), {});
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(next.bitmap.Width(), 4);
    const std::vector<pid_t> now = pool.Workers();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], workers[0]);

    // A worker killed while it waits for work is replaced as the next picture comes.
    kill(now[0], SIGKILL);
    WaitUntilEnded(now[0]);
    EXPECT_TRUE(DecodeThrough(&pool, ImageType::Bmp, Bmp24BottomUp(), {}).ok);
}

TEST_F(DecodeWorkerPoolTest, APictureThatRunsPastItsSecondsIsRefusedAndTheNextOneDecodes)
{
    // The rows of a few kilobytes cost seconds in process; the worker gets
    // about a second for a file this small, and the kernel ends it there.
    const Decoded tall = DecodeThrough(&pool, ImageType::Png, TallGreyPng(), {Bitmap32::kMaxPixels, 1, 96, 96});
    EXPECT_FALSE(tall.ok);
    const Decoded next = DecodeThrough(&pool, ImageType::Bmp, Bmp24BottomUp(), {});
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(next.bitmap.Height(), 3);
}

} // namespace

TEST_F(DecodeWorkerPoolTest, AJobOfAKindTheWorkerDoesNotServeIsRefusedAndTheWorkerGoesOn)
{
    const Bytes photo = EncodeJpeg(CLiveJpegEncoder(), Gradient(64, 48));
    WorkerJob job;
    job.kind = WorkerKind::MovieFrame;
    job.input = photo;
    std::uint8_t answer[16] = {1, 2, 3};
    EXPECT_EQ(pool.Call(job, answer), WorkerOutcome::Refused);
    EXPECT_TRUE(std::ranges::all_of(answer, [](std::uint8_t byte) { return byte == 0; }));
    const std::vector<pid_t> workers = pool.Workers();

    // Arguments beyond what a request carries never reach a worker.
    const std::vector<std::uint8_t> tooMany(4096, 7);
    job.arguments = tooMany;
    EXPECT_EQ(pool.Call(job, answer), WorkerOutcome::Failed);

    const Decoded decoded = DecodeThrough(&pool, ImageType::Jpeg, photo, {});
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.bitmap.Width(), 64);
    EXPECT_EQ(pool.Workers(), workers);
}

TEST_F(DecodeWorkerPoolTest, HeadersWhoseLibrariesFollowWhatTheyClaimAreReadInAWorker)
{
    // As the reader says, through the worker.
    for (const Bytes& picture : {Tiff(true), PngOfInflatingText(1, 64)}) {
        ImageInfo here;
        ASSERT_TRUE(ReadImageInfo(picture, here));
        const DecodeWorkerPool::Scope scope(pool);
        ImageInfo worker;
        ASSERT_TRUE(ReadImageInfo(picture, worker));
        EXPECT_EQ(worker.type, here.type);
        EXPECT_EQ(worker.width, here.width);
        EXPECT_EQ(worker.height, here.height);
        EXPECT_EQ(worker.hasAlpha, here.hasAlpha);
        EXPECT_EQ(worker.grayscale, here.grayscale);
    }
    const std::vector<pid_t> workers = pool.Workers();
    EXPECT_EQ(workers.size(), 1u);

    // libpng inflates every text chunk before the image data: a gigabyte
    // from 1 MB costs seconds, which here end at the worker's limit.
    const Bytes text = PngOfInflatingText(1000, std::size_t{1} << 20);
    const DecodeWorkerPool::Scope scope(pool);
    ImageInfo info;
    const auto began = std::chrono::steady_clock::now();
    (void)ReadImageInfo(text, info);
    const auto took = std::chrono::steady_clock::now() - began;
    // The worker's CPU limit ends it; on a loaded machine its second of CPU
    // can take several on the clock, so the pool's own wall-clock deadline
    // (four times the CPU seconds and four more) is the bound.
    const std::uint32_t cpu = decodewire::CpuSeconds(text.size());
    EXPECT_LT(took, std::chrono::seconds(4 * cpu + 4));
    // Sanitized workers get ten times the seconds, in which the read can end.
    if (!decodewire::kSanitized) {
        EXPECT_NE(pool.Workers(), workers) << "the worker that read it was ended and replaced";
    }
    EXPECT_TRUE(DecodeThrough(&pool, ImageType::Bmp, Bmp24BottomUp(), {}).ok);
}
