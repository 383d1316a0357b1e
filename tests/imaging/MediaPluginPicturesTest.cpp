#include "core/runtime/CurrentInstance.h"
#include "fuzz/bodies/imaging/PictureRoadFuzzBody.h"
#include "fuzz/bodies/imaging/PluginFuzzBodies.h"
#include "fuzz/bodies/modules/FuzzModules.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LivePicDecoder.h"
#include "imaging/PluginPictureService.h"
#include "media/plugins/ComPluginManager.h"
#include "media/plugins/ShippedModules.h"
#include "platform/Registry.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/PngEncoder.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/HostileBudget.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <thread>

namespace {

// Audio and video files as thumbnails: the media plug-in Tessera, with the
// MP3 and movie sources, loaded as the application loads its plug-ins.
class MediaPluginPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = std::make_unique<tulk::test::TempHome>();
        platform::RegistryReset();
        ASSERT_TRUE(RegisterShippedModules(tulk::test::BuildPath("APP_MODULES")));
        ASSERT_EQ(GetComPluginManager()->LoadAll(kPluginsKey), platform::S_OK);
        tulk::test::MediaFixtureSpec spec;
        spec.seconds = 2;
        spec.width = 320;
        spec.height = 240;
        std::string error;
        ASSERT_TRUE(tulk::test::WriteMediaFixture(File("movie.mp4"), spec, &error)) << error;
        spec.width = 0;
        spec.audioCodec = "libmp3lame";
        ASSERT_TRUE(tulk::test::WriteMediaFixture(File("song.mp3"), spec, &error)) << error;
        Bitmap32 cover;
        ASSERT_TRUE(cover.Create(60, 40));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                std::uint8_t* pixel = cover.Pixel(x, y);
                pixel[0] = 0x20; // blue
                pixel[1] = 0x30;
                pixel[2] = 0xE0; // red
            }
        std::size_t size = 0;
        MallocBytes png = PngEncoder().Encode(cover, size);
        const auto* bytes = static_cast<const std::uint8_t*>(png.get());
        ASSERT_TRUE(tulk::test::AttachMp3Cover(File("song.mp3"), {bytes, bytes + size}, "image/png"));
        s_current = std::make_unique<CurrentInstance<IPluginPictureDecoder>::Scope>(s_service);
    }
    static void TearDownTestSuite()
    {
        s_current.reset();
        DestroyComPluginManager();
        platform::RegistryReset();
        s_home.reset();
    }
    static std::string File(const char* name) { return (s_home->path() / name).string(); }

    // A thumbnail variant as the picture road makes it.
    static std::unique_ptr<CLiveImageObject> Thumbnail(const std::string& path)
    {
        return CLiveImageDecoder().DecodeToJpeg(path, CLiveImageDecoder::kNoTransformation, 96, 96, 0, 85, 0, 0);
    }
    static Bitmap32 Pixels(const CLiveImageObject& image)
    {
        Bitmap32 bitmap;
        ImageInfo info;
        EXPECT_TRUE(DecodeImage(std::span(static_cast<const std::uint8_t*>(image.GetData()), image.GetSize()),
                                DecodeLimits{}, bitmap, info));
        return bitmap;
    }

    static std::unique_ptr<tulk::test::TempHome> s_home;
    static PluginPictureService s_service;
    static std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> s_current;
};

std::unique_ptr<tulk::test::TempHome> MediaPluginPictures::s_home;
PluginPictureService MediaPluginPictures::s_service;
std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> MediaPluginPictures::s_current;

} // namespace

TEST_F(MediaPluginPictures, AVideoShowsAFrameAndAnMp3ItsCover)
{
    CLivePicDecoder decoder(96, 96);
    ASSERT_TRUE(decoder.OpenFile(File("movie.mp4")));
    EXPECT_TRUE(decoder.IsPluginDecoded());
    EXPECT_EQ(decoder.GetTypeCode(), kPluginDecodedTypeCode);
    EXPECT_EQ(decoder.GetWidth(), 320);
    EXPECT_EQ(decoder.GetHeight(), 240);
    // The loaded plug-in sizes each file by the file itself, not by the
    // first one it was asked about.
    CLivePicDecoder song(96, 96);
    ASSERT_TRUE(song.OpenFile(File("song.mp3")));
    EXPECT_EQ(song.GetWidth(), 60);
    EXPECT_EQ(song.GetHeight(), 40);
    EXPECT_EQ(song.GetTypeCode(), kPluginDecodedTypeCode);

    const auto frame = Thumbnail(File("movie.mp4"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 96);
    EXPECT_EQ(frame->GetHeight(), 72);
    // A fixture frame is flat grey: a tenth into two seconds is frame 5.
    const Bitmap32 grey = Pixels(*frame);
    const std::uint8_t* middle = grey.Pixel(48, 36);
    EXPECT_NEAR(middle[1], 6, 3);
    EXPECT_NEAR(middle[0], middle[2], 3);

    const auto cover = Thumbnail(File("song.mp3"));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->GetWidth(), 60);
    EXPECT_EQ(cover->GetHeight(), 40);
    const Bitmap32 coverPixels = Pixels(*cover);
    const std::uint8_t* red = coverPixels.Pixel(30, 20);
    EXPECT_GT(red[2], 200);
    EXPECT_LT(red[0], 70);
}

TEST_F(MediaPluginPictures, ASongsCoverIsDecodedByTheProgramsDecodeWorkers)
{
    // The plug-in keeps an image layer of its own; its covers still decode
    // in the program's workers, held by their limits.
    DecodeWorkerPool workers(tulk::test::BuildPath("DECODE_WORKER"));
    const DecodeWorkerPool::Scope current(workers);
    ASSERT_TRUE(workers.Workers().empty());
    const auto cover = Thumbnail(File("song.mp3"));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->GetWidth(), 60);
    EXPECT_EQ(cover->GetHeight(), 40);
    EXPECT_EQ(workers.Workers().size(), 1u);
}

TEST_F(MediaPluginPictures, PictureThreadsAskThePluginAtOnce)
{
    // The two image dispatchers and the remote pulls decode side by side,
    // each through an instance of its own, the very first pictures of the
    // process included; every one asks the loaded instance first.
    std::vector<std::thread> threads;
    std::atomic<int> made{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 2; ++round)
                if (Thumbnail(File(i % 2 ? "song.mp3" : "movie.mp4")))
                    ++made;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(made.load(), 8);
}

// The seeds of the fuzzers of files read through the plug-ins pass their
// checks with the program's modules of this build.
TEST(PluginFuzzCorpus, RawAndMediaFilesPassTheirChecks)
{
    SetFuzzModuleFolder(tulk::test::BuildPath("APP_MODULES"));
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "raw_host", &FuzzRawHost);
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "media_plugin", &FuzzMediaPlugin);
}

// Every hostile file through the picture road (a thumbnail, and whole with
// no box), the RAW files through the RAW plug-in's host and the songs and
// movies through the media plug-in (as an MP4 and as a QuickTime movie),
// each in a process of its own within the budget.
TEST(HostileFiles, StayWithinTheBudgetOnThePictureRoadAndThePlugIns)
{
    using tulk::test::HostileRoad;
    SetFuzzModuleFolder(tulk::test::BuildPath("APP_MODULES"));
    tulk::test::ExpectHostileFilesWithinBudget(
        {HostileRoad{"thumbnail", std::string(1, '\x00'), tulk::test::kHostilePictures, &FuzzPictureRoad},
         HostileRoad{"whole picture", "\x03", tulk::test::kHostilePictures, &FuzzPictureRoad},
         HostileRoad{"RAW plug-in", "\x03", tulk::test::kHostileRawFiles, &FuzzRawHost},
         HostileRoad{"media plug-in song", "\x18", tulk::test::kHostileSongs, &FuzzMediaPlugin},
         HostileRoad{"media plug-in movie", "\x19", tulk::test::kHostileMovies, &FuzzMediaPlugin},
         HostileRoad{"media plug-in MP4", "\x1a", {".mp4"}, &FuzzMediaPlugin}});
}
