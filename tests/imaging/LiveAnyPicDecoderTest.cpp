/*
 * Decodes pictures through real plug-in modules, from the choice of a plug-in to the finished
 * bitmap or JPEG. The suite loads the modules once, writes small sample files into a temporary
 * home and makes the picture service current. The tests then enter at three levels: the picture
 * decoder, which uses the image layer or a plug-in, the plug-in decoder, which also reports error
 * codes, and the JPEG maker, which does the whole job in one call. Both decoders are opened first
 * and asked for the image after. The plug-in managers and the registry outlive a single test, so
 * teardown has to empty them.
 */
#include "core/runtime/CurrentInstance.h"
#include "imaging/LiveAnyPicDecoder.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LivePicDecoder.h"
#include "imaging/PluginPictureService.h"
#include "media/plugins/ComPluginManager.h"
#include "media/plugins/PluginManager.h"
#include "platform/Registry.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/DecodeWorkerPool.h"
#include "tests/platform/image/PictureFixtures.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/DngWriter.h"
#include "tests/support/ModuleRegistration.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>

namespace {

// Plug-ins as the application loads them: Darkroom and the tests' own native
// plug-ins ("tnp" decodes, "tnb" sends a bad pixel format) and the tests'
// media plug-ins ("tulkpic" renders 3 x 2).
class PluginPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = std::make_unique<tulk::test::TempHome>();
        // The order matters: LoadAll finds the media plug-ins by their registrations, so the
        // registry is emptied first, the four modules are registered next, and loading follows.
        platform::RegistryReset();
        for (int kind = 1; kind <= 4; ++kind) {
            const std::string module = std::string(tulk::test::BuildPath("TEST_MODULES")) + "/TestComPlugin" + std::to_string(kind) + ".so";
            ASSERT_TRUE(tulk::test::RegisterModule(tulk::test::BuildPath("REGSVR"), module)) << module;
        }
        ASSERT_EQ(GetComPluginManager()->LoadAll(kPluginsKey), platform::S_OK);
        PluginManager& native = GetPluginManager();
        // The native manager is shared by the whole process; emptying it first makes the count of
        // 3 below hold whatever ran before.
        native.UnloadAll();
        ASSERT_EQ(native.Load(tulk::test::BuildPath("DARKROOM")), 1);
        ASSERT_EQ(native.Load(std::string(tulk::test::BuildPath("TEST_MODULES")) + "/TestNative1.so"), 1);
        ASSERT_EQ(native.Load(std::string(tulk::test::BuildPath("TEST_MODULES")) + "/TestNative4.so"), 1);
        ASSERT_EQ(native.GetCount(), 3u);
        const auto folder = s_home->path();
        // The samples are decoded at 254 x 168, two pixels less each way than the size written
        // here.
        ASSERT_TRUE(tulk::test::WriteSyntheticDng(folder / "camera.CR2", 256, 170));
        // The last two bytes are width and height, so this decodes to 5 x 3. The next file holds
        // the same bytes under another extension: the name alone makes one decode and the other
        // fail.
        Write(folder / "grey.tnp", {'T', 'N', 'P', 5, 3});
        Write(folder / "bad.tnb", {'T', 'N', 'P', 5, 3});
        Write(folder / "clip.tulkpic", {0});
        Write(folder / "nothing.xyz", {1, 2, 3, 4});
        Write(folder / "picture.bmp", tulk::test::Bmp24BottomUp());
        s_current = std::make_unique<CurrentInstance<IPluginPictureDecoder>::Scope>(s_service);
    }
    static void TearDownTestSuite()
    {
        // Undoes the setup backwards: the service stops being current before the plug-ins are
        // unloaded, and the home, where the samples lie, goes last.
        s_current.reset();
        GetPluginManager().UnloadAll();
        DestroyComPluginManager();
        platform::RegistryReset();
        s_home.reset();
    }
    static void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    static std::string File(const char* name) { return (s_home->path() / name).string(); }

    // Static because the setup runs once for the suite and not for each test. The tests share
    // these files and plug-ins, so a test must not alter a sample that another one reads.
    static std::unique_ptr<tulk::test::TempHome> s_home;
    static PluginPictureService s_service;
    static std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> s_current;
};

std::unique_ptr<tulk::test::TempHome> PluginPictures::s_home;
PluginPictureService PluginPictures::s_service;
std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> PluginPictures::s_current;

TEST_F(PluginPictures, PluginsDecodeWhatTheImageLayerCannot)
{
    struct Case {
        const char* file;
        bool plugin;
        int width;
        int height;
    };
    const Case cases[] = {
        {"picture.bmp", false, 4, 3},    // the image layer's own: never a plug-in
        {"camera.CR2", true, 254, 168}, // TIFF inside, claimed by Darkroom: a native session
        {"grey.tnp", true, 5, 3},
        {"clip.tulkpic", true, 3, 2},   // a media plug-in renders it
    };
    for (const Case& c : cases) {
        // A box of -1 x -1 asks for no particular size, so the dimensions compared below are the
        // picture's own.
        CLivePicDecoder decoder(-1, -1);
        ASSERT_TRUE(decoder.OpenFile(File(c.file))) << c.file;
        EXPECT_EQ(decoder.IsPluginDecoded(), c.plugin) << c.file;
        Bitmap32 bitmap;
        ASSERT_TRUE(decoder.GetImage(bitmap)) << c.file;
        EXPECT_EQ(bitmap.Width(), c.width) << c.file;
        EXPECT_EQ(bitmap.Height(), c.height) << c.file;
        decoder.Close();
    }
}

TEST_F(PluginPictures, RawDecodesAtHalfSizeForASmallBox)
{
    std::ifstream file(File("camera.CR2"), std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    struct Case {
        int boxWidth, boxHeight, width, height;
    };
    // The half-size picture is 128 x 85, half of the 256 x 170 sensor and not of the 254 x 168
    // picture. It serves the 100 x 80 box because it still covers it. No box, or one larger than
    // the picture, gives the full size; nothing is enlarged.
    for (const Case& c : {Case{100, 80, 128, 85}, Case{-1, -1, 254, 168}, Case{3000, 2000, 254, 168}}) {
        CLiveAnyPicDecoder decoder;
        decoder.SetRequestedSize(c.boxWidth, c.boxHeight);
        ASSERT_TRUE(decoder.Open(File("camera.CR2"), bytes, Bitmap32::kMaxPixels)) << decoder.ErrorText();
        EXPECT_EQ(decoder.Width(), 254); // the header gives the full size
        EXPECT_EQ(decoder.Height(), 168);
        Bitmap32 bitmap;
        ASSERT_TRUE(decoder.GetImage(bitmap)) << decoder.ErrorText();
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
        EXPECT_EQ(bitmap.Pixel(0, 0)[3], 255); // format 5 is opaque
    }
    // The pixel cap holds before anything is allocated for the header's size.
    CLiveAnyPicDecoder capped;
    // The header's 254 x 168 makes 42672 pixels, far above the cap of 1000, so Open itself
    // refuses.
    EXPECT_FALSE(capped.Open(File("camera.CR2"), bytes, 1000));
    EXPECT_EQ(capped.ErrorCode(), 7);
}

// A RAW file's thumbnail, as the program makes it: Darkroom identifies and
// decodes the file in the program's decode workers.
TEST_F(PluginPictures, ARawThumbnailIsDecodedByTheProgramsDecodeWorkers)
{
    DecodeWorkerPool workers(tulk::test::BuildPath("DECODE_WORKER"));
    // Declared after the pool, so it is destroyed first and the pool is no longer current when its
    // workers go.
    const DecodeWorkerPool::Scope current(workers);
    CLivePicDecoder decoder(96, 96);
    Bitmap32 bitmap;
    ASSERT_TRUE(decoder.OpenFile(File("camera.CR2")));
    ASSERT_TRUE(decoder.GetImage(bitmap));
    EXPECT_EQ(bitmap.Width(), 96);
    // The width fills the box and the height follows, rounded down: 168 * 96 / 254 is 63.5, and
    // from the half-size picture 85 * 96 / 128 is 63.75. Both give 63.
    EXPECT_EQ(bitmap.Height(), 63);
    EXPECT_EQ(workers.Workers().size(), 1u);
}

// A RAW file whose directory claims a sensor of 6000 x 6000 over no sensor
// data, as the scan asks for its thumbnail: it fails, and costs what its
// data fills, not a picture of the size it claims.
TEST_F(PluginPictures, AHugeSensorWithoutDataCostsNothingOfItsSize)
{
    std::filesystem::copy_file(std::string(tulk::test::BuildPath("FUZZ_CORPUS"))
                                   + "/raw_decoder/hostile-dng-6000-no-sensor-data.dng",
                               File("hollow.CR2"), std::filesystem::copy_options::overwrite_existing);
    // Starts as true so that the check below can pass only if the measured code ran and failed.
    // Either step may be the one that fails.
    bool decoded = true;
    const std::uint64_t cost = tulk::test::PeakMemoryGrowth([&] {
        CLivePicDecoder decoder(96, 96);
        Bitmap32 bitmap;
        decoded = decoder.OpenFile(File("hollow.CR2")) && decoder.GetImage(bitmap);
    });
    EXPECT_FALSE(decoded);
    // The limit is 24 MiB, about 25 million bytes. The claimed 6000 x 6000 makes 36 million
    // pixels, so even one byte for each would go over it.
    EXPECT_LT(cost, std::uint64_t{24} << 20);
}

TEST_F(PluginPictures, FailuresSayWhichStepFailed)
{
    struct Case {
        const char* file;
        // Tells the two stages apart: the file with the bad pixel format opens and fails when its
        // image is fetched, while the unclaimed file fails in Open, so GetImage is not called for
        // it.
        bool opens;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"bad.tnb", true, 7, "PLUGIN: Invalid pixel format"},
        {"nothing.xyz", false, 6, "COM PLUGIN: Failed to create compatible plugin"},
    };
    for (const Case& c : cases) {
        std::ifstream file(File(c.file), std::ios::binary);
        const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
        CLiveAnyPicDecoder decoder;
        Bitmap32 bitmap;
        const bool opened = decoder.Open(File(c.file), bytes, Bitmap32::kMaxPixels);
        EXPECT_EQ(opened, c.opens) << c.file;
        if (opened) {
            EXPECT_FALSE(decoder.GetImage(bitmap)) << c.file;
        }
        EXPECT_EQ(decoder.ErrorCode(), c.code) << c.file;
        EXPECT_EQ(decoder.ErrorText(), c.text) << c.file;
        EXPECT_TRUE(bitmap.IsEmpty()) << c.file;
    }
    // The failed session was closed: the same plug-in decodes the next picture.
    CLivePicDecoder decoder(-1, -1);
    ASSERT_TRUE(decoder.OpenFile(File("grey.tnp")));
    Bitmap32 bitmap;
    EXPECT_TRUE(decoder.GetImage(bitmap));
}

TEST_F(PluginPictures, RawBecomesAJpegVariantTwiceAtOnce)
{
    // An empty result becomes 0 x 0, so a failed decode shows up as a wrong size instead of a null
    // access on the second thread.
    const auto decode = [] {
        auto image = CLiveImageDecoder().DecodeToJpeg(File("camera.CR2"), CLiveImageDecoder::kNoTransformation, 100,
                                                       100, 32, 80, 0, 0);
        return image ? std::make_pair(image->GetWidth(), image->GetHeight()) : std::make_pair(0, 0);
    };
    // The explicit policy forces a second thread. With the default one the call might be deferred
    // until get(), and then the two decodes would not overlap and wait_for would not report ready.
    auto other = std::async(std::launch::async, decode);
    // Fitted to the 100 x 100 box by width: 168 * 100 / 254 is 66.1, rounded down to 66.
    EXPECT_EQ(decode(), std::make_pair(100, 66));
    ASSERT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(other.get(), std::make_pair(100, 66));
}

} // namespace
