/*
 * Drives the Tessera media plug-in the way a host does, through registration, the plug-in manager
 * and COM interfaces, and checks its metadata and rendered pictures. The fixture registers three
 * modules and writes its media files once for the whole suite, then gives each test a newly loaded
 * manager. Helpers create a per-use instance for a file and fetch its metadata or render it into
 * pixels that tests can sample. The registry and the temporary home are shared between tests, so a
 * test that unregisters a module must register it again. Sheet arithmetic, pasting and refusal of
 * short format blocks are tested by direct calls.
 */
#include "media/plugins/ComPluginManager.h"
#include "media/plugins/MediaFileInfo.h"
#include "media/plugins/RgbaDestination.h"
#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"
#include "platform/image/PngEncoder.h"
#include "plugins/tessera/DefaultArt.h"
#include "plugins/tessera/FillFilter.h"
#include "plugins/tessera/PasteFilter.h"
#include "plugins/tessera/SheetGrid.h"
#include "plugins/tessera/TesseraImpl.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/ModuleRegistration.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

using namespace platform;

namespace {

// Four seconds at 25 frames a second make 100 frames, so a time in movie.mp4 converts directly to
// the frame number that FrameAt reads back.
constexpr double kSeconds = 4.0;
constexpr int kFps = 25;

std::u16string Wide(const std::string& text)
{
    std::u16string wide;
    EXPECT_TRUE(Utf8ToUtf16(text, wide));
    return wide;
}

HRESULT Register(const std::string& module, bool unregister = false)
{
    return tulk::test::RegisterModule(tulk::test::BuildPath("REGSVR"), std::string(tulk::test::BuildPath("APP_MODULES")) + "/" + module, unregister) ? S_OK
                                                                                                            : E_FAIL;
}

// The encoder's buffer belongs to `bytes` and goes away with it, so the contents are copied into
// the vector before returning.
std::vector<std::uint8_t> Png(const Bitmap32& bitmap)
{
    std::size_t size = 0;
    MallocBytes bytes = PngEncoder().Encode(bitmap, size);
    const auto* data = static_cast<const std::uint8_t*>(bytes.get());
    return {data, data + size};
}

Bitmap32 Flat(int width, int height, std::uint32_t colour)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(width, height));
    tessera::FillFilter(colour).Apply(bitmap);
    return bitmap;
}

// The bitwise CRC-32 that PNG chunks carry: it starts from all ones, shifts right and inverts the
// result. Without a correct value a decoder could reject a forged header for its checksum, before
// its sizes matter.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is mixed in only when the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header (with a good checksum) claims width x height, with two
// by two pixels behind it.
std::vector<std::uint8_t> ForgedPng(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> png = Png(Flat(2, 2, 0xFF0000FF));
    // PNG numbers are big-endian, so the top byte goes first: 4096 is written as 00 00 10 00.
    const auto put = [&png](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            png[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    // The 8-byte signature and 4-byte chunk length put "IHDR" at 12, the width at 16, the height
    // at 20 and the checksum at 16 + 13 = 29. The checksum has to come last because it covers both
    // sizes.
    put(16, width);
    put(20, height);
    put(29, Crc32(png.data() + 12, 17)); // "IHDR" and its 13 bytes
    return png;
}

// What a rendered picture holds.
struct Rendered {
    // Stays E_FAIL when no instance or destination could be made, so a test that asserts on hr
    // stops before it samples pixels that do not exist.
    HRESULT hr = E_FAIL;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels; // B, G, R, A rows, top first

    // Does no range check: the caller must have a successful render and keep x and y inside width
    // and height.
    const std::uint8_t* At(int x, int y) const
    {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
    // The fixture frame shown at (x, y): grey level 16 + frame in luma.
    int FrameAt(int x, int y) const { return static_cast<int>(std::lround(At(x, y)[1] * 219.0 / 255.0)); }
    // The colour is written as 0xAARRGGBB, which in little-endian memory is the B, G, R, A order
    // of the pixels. The copy through memcpy avoids reading a byte buffer through a wider pointer
    // type.
    bool IsColour(int x, int y, std::uint32_t colour) const
    {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, At(x, y), 4);
        return pixel == colour;
    }
};

class TesseraTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The files are only read after this point, so
    // tests can share them in any order, while the registry entries made here can be changed by a
    // test and must then be put back.
    static void SetUpTestSuite()
    {
        s_home = std::make_unique<tulk::test::TempHome>();
        RegistryReset();
        for (const char* module : {"Tessera.so", "Spindle.so", "Cinebridge.so"})
            ASSERT_EQ(Register(module), S_OK) << module;

        tulk::test::MediaFixtureSpec movie;
        movie.seconds = kSeconds;
        movie.fps = kFps;
        movie.width = 640;
        movie.height = 480;
        Write("movie.mp4", movie);
        Write("clip \xC3\xA9t\xC3\xA9.MP4", movie); // a UTF-8 name, an upper-case extension
        // The same description is changed step by step, so whatever is not set again carries over:
        // small.mp4 is also one second long at 25 frames a second.
        movie.width = 320;
        movie.height = 240;
        movie.seconds = 1;
        Write("clip.mov", movie);
        movie.width = 64;
        movie.height = 48;
        Write("small.mp4", movie);
        // Width 0 asks for a file without a picture stream. The sound lasts two seconds against
        // the movie's four, which lets a test tell from the duration which file was described.
        tulk::test::MediaFixtureSpec sound;
        sound.width = 0;
        sound.seconds = 2;
        Write("sound-only.mp4", sound);
        sound.audioCodec = "pcm_s16le";
        Write("sound.wav", sound);
        sound.audioCodec = "libmp3lame";
        Write("plain.mp3", sound);
        Write("cover.mp3", sound);
        ASSERT_TRUE(tulk::test::AttachMp3Cover(Path("cover.mp3"), Png(Flat(40, 30, 0xFF2040C0)), "image/png"));
        // Both forged covers hold 2 x 2 pixels behind a header with a matching checksum. This one
        // claims 100000 x 100000 pixels; the one in hollow.mp3 claims 4096 x 4096, which at 4
        // bytes a pixel is 64 MiB.
        Write("forged.mp3", sound);
        ASSERT_TRUE(tulk::test::AttachMp3Cover(Path("forged.mp3"), ForgedPng(100000, 100000), "image/png"));
        Write("hollow.mp3", sound);
        ASSERT_TRUE(tulk::test::AttachMp3Cover(Path("hollow.mp3"), ForgedPng(4096, 4096), "image/png"));
    }
    // The manager is destroyed while the registry and the home still exist, and the home goes last
    // because Path depends on it.
    static void TearDownTestSuite()
    {
        DestroyComPluginManager();
        RegistryReset();
        s_home.reset();
    }
    // The manager is built anew for each test and destroyed in TearDown, so a loaded instance that
    // one test shuts down is not met by the next.
    void SetUp() override
    {
        manager = GetComPluginManager();
        ASSERT_TRUE(manager);
        ASSERT_EQ(manager->LoadAll(kPluginsKey), S_OK);
    }
    void TearDown() override { DestroyComPluginManager(); }

    // Returns void because the fatal ASSERT macros need that. A fatal failure leaves only this
    // function, and the caller goes on with its next line.
    static void Write(const std::string& name, const tulk::test::MediaFixtureSpec& spec)
    {
        std::string error;
        ASSERT_TRUE(tulk::test::WriteMediaFixture(Path(name), spec, &error)) << name << ": " << error;
    }
    static std::string Path(const std::string& name) { return (s_home->path() / name).string(); }

    // A fresh per-use instance for the file, as the host makes them.
    template <class Interface>
    ComPtr<Interface> Instance(const std::string& name, REFIID iid)
    {
        ComPtr<IUnknown> plugin;
        EXPECT_EQ(manager->CreatePluginForFile(Wide(Path(name)).c_str(), plugin.Out()), S_OK) << name;
        ComPtr<Interface> answer;
        if (plugin) {
            EXPECT_EQ(plugin.As(iid, answer), S_OK);
        }
        return answer;
    }
    // The instance the manager itself holds, as opposed to the per-use ones from Instance. Index 0
    // is taken to be Tessera, which LoadsAsThePluginWithItsTextsAndPictures confirms by name.
    ComPtr<IPlugin> Loaded()
    {
        ComPtr<IUnknown> plugin;
        EXPECT_EQ(manager->GetPluginAt(0, plugin.Out()), S_OK);
        ComPtr<IPlugin> answer;
        if (plugin) {
            EXPECT_EQ(plugin.As(IID_IPlugin, answer), S_OK);
        }
        return answer;
    }

    // `asked` is the path given to GetMetadata and may differ from the file the instance was
    // created for; left empty, it means the same file.
    ComPtr<IDataBag> Metadata(const std::string& name, const std::string& asked = {})
    {
        ComPtr<IMediaInfo> media = Instance<IMediaInfo>(name, IID_IMediaInfo);
        ComPtr<IDataBag> bag;
        if (media) {
            EXPECT_EQ(media->GetMetadata(Wide(Path(asked.empty() ? name : asked)).c_str(), bag.Out()), S_OK) << name;
        }
        return bag;
    }
    // A failing count and a count of zero both mean that the key is absent, so this can probe for
    // optional keys without recording a test failure.
    static bool Has(IDataBag* bag, const char16_t* key)
    {
        std::int32_t count = 0;
        return SUCCEEDED(bag->GetKeyValueCount(key, &count)) && count > 0;
    }
    // Reads the first value under the key and expects it to exist. A caller that fetches a string
    // owns it and must pass the result to VariantClear; the numeric values need no clearing.
    static VARIANT Value(IDataBag* bag, const char16_t* key)
    {
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(bag->GetKeyValue(key, 0, &value), S_OK);
        return value;
    }

    // Creates a destination of the asked size, lets a per-use instance draw the file into it and
    // copies the outcome out. A width and height of 0 ask for the picture's own size.
    Rendered Render(const std::string& name, std::int32_t width, std::int32_t height)
    {
        Rendered out;
        ComPtr<IUnknown> target;
        EXPECT_EQ(manager->CreateRgbaDestination(width, height, target.Out()), S_OK);
        ComPtr<IRgbaDestination> destination;
        EXPECT_EQ(target.As(IID_IRgbaDestination, destination), S_OK);
        ComPtr<IDataTransform> transform = Instance<IDataTransform>(name, IID_IDataTransform);
        if (!transform || !destination)
            return out;
        BSTR path = SysAllocString(Wide(Path(name)).c_str());
        out.hr = transform->TransformFile(path, destination.Get(), nullptr);
        SysFreeString(path);
        std::int32_t bpp = 0;
        // The size is read back after the transform because the plug-in may choose another one: a
        // 96 x 96 request for movie.mp4 ends up as 172 x 129.
        EXPECT_EQ(GetRgbaImageSize(destination.Get(), &out.width, &out.height, &bpp), S_OK);
        // The downcast relies on the manager having made this destination, and it reaches the
        // buffer that the interface pointer is not used for here.
        auto* buffer = static_cast<CRgbaDestination*>(destination.Get());
        if (SUCCEEDED(out.hr)) {
            EXPECT_EQ(buffer->Used(), static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
            // Copied because the destination is released when this function returns, and its
            // buffer cannot be relied on after that.
            out.pixels.assign(buffer->Buffer(), buffer->Buffer() + buffer->Used());
        }
        return out;
    }

    static std::unique_ptr<tulk::test::TempHome> s_home;
    ComPluginManager* manager = nullptr;
};

std::unique_ptr<tulk::test::TempHome> TesseraTest::s_home;

} // namespace

TEST(TesseraSheetTest, GridsFollowTheAskedSizeUpToTheTileLimit)
{
    struct Case {
        unsigned width, height, columns, rows;
    };
    // A tile is 172 pixels with a gap of 10, plus one more margin of 10, so the count is (size -
    // 10) / 182 rounded down and at least 1. 373 gives 363 / 182 = 1, 374 gives exactly 2, and 191
    // would give 0 but is raised to 1.
    for (const Case& c : {Case{96, 96, 1, 1}, Case{373, 373, 1, 1}, Case{374, 374, 2, 2}, Case{400, 400, 2, 2},
                          Case{1000, 200, 5, 1}, Case{192, 191, 1, 1}}) {
        unsigned columns = 0, rows = 0;
        ASSERT_EQ(tessera::ComputeSheetGrid(c.width, c.height, &columns, &rows), S_OK);
        EXPECT_EQ(columns, c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(rows, c.rows) << c.width << " x " << c.height;
    }
    unsigned columns = 0, rows = 0;
    // A zero size is reported as a failure, yet the outputs still describe one tile, so a caller
    // that multiplies them does not get zero.
    EXPECT_EQ(tessera::ComputeSheetGrid(0, 500, &columns, &rows), E_FAIL);
    EXPECT_EQ(columns * rows, 1u);

    // A peer may ask for anything: 100000 x 100000 would be 549 x 549 grabs.
    ASSERT_EQ(tessera::ComputeSheetGrid(100000, 100000, &columns, &rows), S_OK);
    tessera::BoundSheetGrid(&columns, &rows, Bitmap32::kMaxPixels);
    EXPECT_EQ(columns, 8u);
    EXPECT_EQ(rows, 8u);
    // (100000 - 10) / 182 gives 549 columns in a single row. Only the columns are cut here, so one
    // row may use up the whole tile limit instead of being held to the 8 of the square case.
    ASSERT_EQ(tessera::ComputeSheetGrid(100000, 200, &columns, &rows), S_OK);
    tessera::BoundSheetGrid(&columns, &rows, Bitmap32::kMaxPixels);
    EXPECT_EQ(columns, tessera::kMaxTiles);
    EXPECT_EQ(rows, 1u);
    // A pixel cap smaller than the sheet shrinks it further.
    columns = rows = 4;
    tessera::BoundSheetGrid(&columns, &rows, tessera::SheetPixels(2, 2));
    EXPECT_EQ(columns * rows, 4u);
}

TEST(TesseraSheetTest, PasteClipsAtEveryEdgeAndCopiesAlpha)
{
    Bitmap32 target = Flat(4, 3, 0xFF000000);
    const Bitmap32 source = Flat(2, 2, 0x11223344);
    // At (-1, -1) the 2 x 2 source covers columns and rows -1 and 0, which leaves one pixel inside
    // the target. The alpha of 0x11 must arrive unchanged: a paste that blended would give another
    // value than 0x11223344.
    tessera::PasteFilter(source, -1, -1).Apply(target); // only (0, 0) lands
    tessera::PasteFilter(source, 3, 2).Apply(target);   // only (3, 2) lands
    tessera::PasteFilter(source, 9, 9).Apply(target);   // nothing lands
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, target.Pixel(x, y), 4);
            const bool pasted = (x == 0 && y == 0) || (x == 3 && y == 2);
            EXPECT_EQ(pixel, pasted ? 0x11223344u : 0xFF000000u) << x << "," << y;
        }
}

TEST_F(TesseraTest, LoadsAsThePluginWithItsTextsAndPictures)
{
    ComPtr<IPlugin> plugin = Loaded();
    ASSERT_TRUE(plugin);
    ComPtr<IPluginInfo> info;
    ASSERT_EQ(plugin.As(IID_IPluginInfo, info), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(info->GetName(&text), S_OK);
    EXPECT_EQ(std::u16string(text), u"QorvDirectShowTessera");
    SysFreeString(text);
    ASSERT_EQ(info->GetTitle(&text), S_OK);
    EXPECT_EQ(std::u16string(text), u"QORV DirectShow Media Plugin v1.0");
    SysFreeString(text);
    // A null output pointer has to be answered with an error code and not written through.
    EXPECT_EQ(info->GetTitle(nullptr), E_POINTER);
    const Bitmap32 audio = tessera::DrawAudioArt();
    const Bitmap32 noPreview = tessera::DrawNoPreviewArt();
    EXPECT_EQ(audio.Width(), 96);
    EXPECT_EQ(noPreview.Height(), 96);
    EXPECT_FALSE(std::ranges::equal(audio.Bits(), noPreview.Bits()));

    ComPtr<IMediaInfo> media;
    ASSERT_EQ(plugin.As(IID_IMediaInfo, media), S_OK);
    std::int32_t type = 0;
    // The pointer is not a real file source; it only has to be non-null. The call must refuse it
    // without using it and still set the type to unknown.
    EXPECT_EQ(media->GetSourceMediaType(reinterpret_cast<IFileSource*>(plugin.Get()), &type), E_FAIL);
    EXPECT_EQ(type, kMediaTypeUnknown);
    ComPtr<IDataHandlerQuery> query;
    ASSERT_EQ(plugin.As(IID_IDataHandlerQuery, query), S_OK);
    // These paths do not exist, so the answer has to come from the name alone.
    EXPECT_EQ(query->QuerySupportsFile(u"/x/a.mp4"), S_OK);
    EXPECT_EQ(query->QuerySupportsFile(u"/x/a.jpg"), E_FAIL);
}

TEST_F(TesseraTest, RecognisesFilesByExtensionInAnyCase)
{
    ComPtr<IUnknown> plugin;
    ASSERT_EQ(manager->GetPluginAt(0, plugin.Out()), S_OK);
    ComPtr<IMediaInfo> media;
    ComPtr<IDataHandler> handler;
    ASSERT_EQ(plugin.As(IID_IMediaInfo, media), S_OK);
    ASSERT_EQ(plugin.As(IID_IDataHandler, handler), S_OK);
    struct Case {
        const char16_t* path;
        std::int32_t type;
        bool supported;
    };
    // Only a dot in the last path component counts, so "/a.mp4/noext" has no extension. The bare
    // name "MP3" shows that the two calls differ: SupportsFile accepts it as an extension, while
    // GetMediaType finds no dot and reports unknown. An unknown type is still S_OK, with the
    // answer in the output value.
    for (const Case& c : {Case{u"/a/song.mp3", kMediaTypeAudio, true}, Case{u"/a/SONG.Mp3", kMediaTypeAudio, true},
                          Case{u"/a/film.mp4", kMediaTypeVideo, true}, Case{u"/a/both.m4a", kMediaTypeAudio, true},
                          Case{u"/a/noext", kMediaTypeUnknown, false}, Case{u"/a/dot.", kMediaTypeUnknown, false},
                          Case{u"/a.mp4/noext", kMediaTypeUnknown, false},
                          Case{u"/a/picture.jpg", kMediaTypeUnknown, false},
                          Case{u"/a/sound.aifc", kMediaTypeAudio, true}, Case{u"MP3", kMediaTypeUnknown, true}}) {
        std::int32_t type = 0;
        ASSERT_EQ(media->GetMediaType(c.path, &type), S_OK);
        std::string path;
        ASSERT_TRUE(Utf16ToUtf8(c.path, path));
        EXPECT_EQ(type, c.type) << path;
        VARIANT_BOOL yes = VARIANT_FALSE;
        ASSERT_EQ(handler->SupportsFile(c.path, &yes), S_OK);
        EXPECT_EQ(yes == VARIANT_TRUE, c.supported) << path;
    }
}

TEST_F(TesseraTest, WithoutTheMovieSourceItsOwnExtensionsAreUnknown)
{
    // A process that never had the movie source: a plug-in of a registry without it.
    ASSERT_EQ(Register("Cinebridge.so", true), S_OK);
    ComPtr<IUnknown> plugin;
    ASSERT_EQ(manager->GetPluginAt(0, plugin.Out()), S_OK);
    ComPtr<IPlugin> loaded;
    ASSERT_EQ(plugin.As(IID_IPlugin, loaded), S_OK);
    ASSERT_EQ(loaded->Shutdown(), S_OK); // lets the probe go
    ComPtr<IMediaInfo> media;
    ASSERT_EQ(plugin.As(IID_IMediaInfo, media), S_OK);
    std::int32_t type = 0;
    ASSERT_EQ(media->GetMediaType(u"/a/sound.aifc", &type), S_OK);
    EXPECT_EQ(type, kMediaTypeUnknown);
    ASSERT_EQ(media->GetMediaType(u"/a/film.mov", &type), S_OK);
    EXPECT_EQ(type, kMediaTypeVideo); // also in the plain video list
    // Restores the registration for later tests. It also shows that a failed lookup is not
    // remembered: the same instance knows "aifc" again without another Shutdown.
    ASSERT_EQ(Register("Cinebridge.so"), S_OK);
    ASSERT_EQ(media->GetMediaType(u"/a/sound.aifc", &type), S_OK);
    EXPECT_EQ(type, kMediaTypeAudio);
}

TEST_F(TesseraTest, VideoMetadataReachesTheHost)
{
    // The second name has letters outside ASCII and an upper-case extension, so it checks both the
    // UTF-8 to UTF-16 conversion of the path and the case-blind match.
    for (const std::string name : {"movie.mp4", "clip \xC3\xA9t\xC3\xA9.MP4"}) {
        MediaFileInfo info;
        // This host call answers 1 on success, not an HRESULT.
        ASSERT_EQ(GetMediaFileInfo(Path(name), &info), 1) << name;
        EXPECT_EQ(info.mediaType, kMediaTypeVideo);
        EXPECT_NEAR(info.duration, 4000, 30);
        const double size = static_cast<double>(std::filesystem::file_size(std::filesystem::u8path(Path(name))));
        // The bit rate is that of the whole file, size in bits over seconds, with the duration in
        // milliseconds. A one percent margin absorbs rounding.
        EXPECT_NEAR(info.bitrate, size * 8 / (info.duration / 1000.0), info.bitrate * 0.01);
    }
    ComPtr<IDataBag> bag = Metadata("movie.mp4");
    ASSERT_TRUE(bag);
    EXPECT_EQ(Value(bag.Get(), u"WIDTH").lVal, 640);
    EXPECT_EQ(Value(bag.Get(), u"HEIGHT").lVal, 480);
    EXPECT_NEAR(Value(bag.Get(), u"FRAMERATE").dblVal, kFps, 0.01);
    EXPECT_EQ(Value(bag.Get(), u"DATATYPE").lVal, kMediaTypeVideo);

    // A movie-source file goes through the movie source.
    bag = Metadata("clip.mov");
    ASSERT_TRUE(bag);
    EXPECT_EQ(Value(bag.Get(), u"WIDTH").lVal, 320);
    EXPECT_EQ(Value(bag.Get(), u"DATATYPE").lVal, kMediaTypeVideo);
    EXPECT_NEAR(Value(bag.Get(), u"DURATION").lVal, 1000, 50);
}

TEST_F(TesseraTest, SoundMetadataCarriesTheCoverSizeOnlyWhenThereIsOne)
{
    struct Case {
        const char* name;
        std::int32_t type;
        int coverWidth; // 0: no picture keys
    };
    // sound-only.mp4 counts as video because the type follows the extension and not the streams
    // inside. forged.mp3 does have a cover, but its impossible size must not be reported, so it
    // looks like a file without one.
    for (const Case& c : {Case{"cover.mp3", kMediaTypeAudio, 40}, Case{"plain.mp3", kMediaTypeAudio, 0},
                          Case{"sound.wav", kMediaTypeAudio, 0}, Case{"forged.mp3", kMediaTypeAudio, 0},
                          Case{"sound-only.mp4", kMediaTypeVideo, 0}}) {
        ComPtr<IDataBag> bag = Metadata(c.name);
        ASSERT_TRUE(bag) << c.name;
        EXPECT_EQ(Value(bag.Get(), u"DATATYPE").lVal, c.type) << c.name;
        EXPECT_NEAR(Value(bag.Get(), u"DURATION").lVal, 2000, 100) << c.name;
        EXPECT_FALSE(Has(bag.Get(), u"FRAMERATE")) << c.name;
        EXPECT_EQ(Has(bag.Get(), u"WIDTH"), c.coverWidth > 0) << c.name;
        if (c.coverWidth > 0) {
            EXPECT_EQ(Value(bag.Get(), u"WIDTH").lVal, c.coverWidth);
            EXPECT_EQ(Value(bag.Get(), u"HEIGHT").lVal, 30);
        }
    }
}

TEST_F(TesseraTest, AnInstanceKeepsDescribingItsFirstFile)
{
    ComPtr<IMediaInfo> media = Instance<IMediaInfo>("movie.mp4", IID_IMediaInfo);
    ASSERT_TRUE(media);
    ComPtr<IDataBag> first, second;
    ASSERT_EQ(media->GetMetadata(Wide(Path("movie.mp4")).c_str(), first.Out()), S_OK);
    // The second question names another file, but the answer still holds the four seconds and
    // video type of movie.mp4. Only FILEPATH follows the path that was asked for.
    ASSERT_EQ(media->GetMetadata(Wide(Path("sound.wav")).c_str(), second.Out()), S_OK);
    EXPECT_EQ(Value(second.Get(), u"DURATION").lVal, Value(first.Get(), u"DURATION").lVal);
    EXPECT_EQ(Value(second.Get(), u"DATATYPE").lVal, kMediaTypeVideo);
    VARIANT path = Value(second.Get(), u"FILEPATH");
    EXPECT_EQ(std::u16string(path.bstrVal), Wide(Path("sound.wav")));
    // The string came back as a BSTR owned by this variant, so it has to be released here.
    VariantClear(&path);
}

TEST_F(TesseraTest, AStreamTargetIsClaimedForItsOwnStreamType)
{
    ComPtr<IUnknown> target;
    ASSERT_EQ(manager->CreateRgbaDestination(0, 0, target.Out()), S_OK);
    ComPtr<IRgbaDestination> destination;
    ASSERT_EQ(target.As(IID_IRgbaDestination, destination), S_OK);
    ComPtr<IDataBag> description;
    ASSERT_EQ(destination->GetDescription(description.Out()), S_OK);
    // The description is the destination's own live bag: a type set here is seen by the handler,
    // and the type the handler writes can be read back through the same pointer.
    ASSERT_EQ(description->SetType(u"STREAM"), S_OK);
    ComPtr<IDataHandler> handler = Instance<IDataHandler>("movie.mp4", IID_IDataHandler);
    ASSERT_TRUE(handler);
    // Starts as true so that the false expected below must have been written by the call.
    VARIANT_BOOL yes = VARIANT_TRUE;
    // Claimed even for a file it does not handle.
    ASSERT_EQ(handler->CanStreamFile(u"/a/picture.jpg", target.Get(), &yes), S_OK);
    EXPECT_EQ(yes, VARIANT_FALSE);
    BSTR type = nullptr;
    ASSERT_EQ(description->GetType(&type), S_OK);
    EXPECT_EQ(std::u16string(type), u"VIDEO.QorvTesseraDataStream1");
    SysFreeString(type);
    // Succeeds only because the call above replaced the general "STREAM" type with the plug-in's
    // own, so these steps cannot change places.
    ASSERT_EQ(handler->SupportsStream(target.Get(), &yes), S_OK);
    EXPECT_EQ(yes, VARIANT_TRUE);
    ASSERT_EQ(handler->CanStreamFile(Wide(Path("movie.mp4")).c_str(), target.Get(), &yes), S_OK);
    EXPECT_EQ(yes, VARIANT_TRUE);
    // An image destination is not a stream.
    EXPECT_EQ(description->SetType(u"IMAGE.RGBA"), S_OK);
    ASSERT_EQ(handler->CanStreamFile(Wide(Path("movie.mp4")).c_str(), target.Get(), &yes), S_OK);
    EXPECT_EQ(yes, VARIANT_FALSE);
}

TEST_F(TesseraTest, ASmallRequestGetsOneFrameFittedIntoATile)
{
    const Rendered picture = Render("movie.mp4", 96, 96);
    ASSERT_EQ(picture.hr, S_OK);
    // 96 pixels allow one tile, and a single frame is not set into a sheet with margins. Fitting
    // 640 x 480 into a 172-pixel square gives 172 wide and 172 * 3 / 4 = 129 high.
    EXPECT_EQ(picture.width, 172);
    EXPECT_EQ(picture.height, 129);
    // A tenth of four seconds: frame 10.
    EXPECT_NEAR(picture.FrameAt(86, 64), 10, 1);
    // Repeating the blue byte in all three colour places and adding full alpha tests that the
    // corner pixel is a neutral, opaque grey, whatever its level.
    EXPECT_TRUE(picture.IsColour(0, 0, 0xFF000000 | (picture.At(0, 0)[0] * 0x010101u)));
}

TEST_F(TesseraTest, SheetsShowFramesSpreadOverTheLength)
{
    struct Case {
        std::int32_t width, height;
        int columns, rows;
    };
    for (const Case& c : {Case{400, 400, 2, 2}, Case{1000, 200, 5, 1}}) {
        const Rendered sheet = Render("movie.mp4", c.width, c.height);
        ASSERT_EQ(sheet.hr, S_OK);
        // The sheet is as large as its tiles need, not as large as the request: 400 x 400 gives 2
        // * 182 + 10 = 374 each way, and 1000 x 200 gives 920 x 192.
        ASSERT_EQ(sheet.width, c.columns * 182 + 10);
        ASSERT_EQ(sheet.height, c.rows * 182 + 10);
        const int tiles = c.columns * c.rows;
        for (int k = 0; k < tiles; ++k) {
            // Tiles fill rows from the left: in the 2 x 2 sheet, tile 3 is in column 1 and row 1
            // and starts at (192, 192).
            const int left = (k % c.columns) * 182 + 10;
            const int top = (k / c.columns) * 182 + 10;
            // Tile k shows the frame at (k + 0.5) / n of the length.
            const int expected = static_cast<int>(std::lround((k + 0.5) * kSeconds * kFps / tiles));
            // For five tiles over 100 frames the expected frames are 10, 30, 50, 70 and 90. One
            // frame either way is allowed for seeking and for rounding in the colour conversion.
            EXPECT_NEAR(sheet.FrameAt(left + 86, top + 86), expected, 1) << "tile " << k;
            // A 172 x 129 frame centred: grey bands of 21 above and 22 below.
            EXPECT_TRUE(sheet.IsColour(left + 86, top + 10, 0xFF808080)) << "tile " << k;
            EXPECT_TRUE(sheet.IsColour(left + 86, top + 171, 0xFF808080)) << "tile " << k;
            // Margins and gaps stay black.
            EXPECT_TRUE(sheet.IsColour(left - 1, top + 86, 0xFF000000)) << "tile " << k;
            // Tile columns run from left to left + 171, so this is the first column of the gap to
            // the right.
            EXPECT_TRUE(sheet.IsColour(left + 172, top + 86, 0xFF000000)) << "tile " << k;
            EXPECT_TRUE(sheet.IsColour(left + 86, top - 1, 0xFF000000)) << "tile " << k;
        }
    }
}

TEST_F(TesseraTest, AHugeRequestGetsABoundedSheet)
{
    // The largest request a destination takes: 8000 x 8000 would be 43 x 43 grabs.
    const Rendered sheet = Render("small.mp4", 8000, 8000);
    ASSERT_EQ(sheet.hr, S_OK);
    EXPECT_EQ(sheet.width, 8 * 182 + 10);
    EXPECT_EQ(sheet.height, 8 * 182 + 10);
}

TEST_F(TesseraTest, SoundRendersItsCoverOrTheMusicPicture)
{
    const Rendered music = Render("plain.mp3", 0, 0);
    ASSERT_EQ(music.hr, S_OK);
    ASSERT_EQ(music.width, 96);
    ASSERT_EQ(music.height, 96);
    EXPECT_TRUE(std::ranges::equal(music.pixels, tessera::DrawAudioArt().Bits()));

    const Rendered cover = Render("cover.mp3", 0, 0);
    ASSERT_EQ(cover.hr, S_OK);
    EXPECT_EQ(cover.width, 40);
    EXPECT_EQ(cover.height, 30);
    EXPECT_TRUE(cover.IsColour(20, 15, 0xFF2040C0));

    // A cover whose header claims ten billion pixels is never decoded.
    const Rendered forged = Render("forged.mp3", 0, 0);
    // A refused cover is not a failed render: the music picture takes its place, 96 pixels wide,
    // and the call still succeeds.
    ASSERT_EQ(forged.hr, S_OK);
    EXPECT_EQ(forged.width, 96);

    // One that claims 64 MiB of pixels over the rows of 2 x 2 costs what
    // its data fills, and is refused (the bound leaves room for a
    // sanitizer's own bookkeeping).
    Rendered hollow;
    // The bound is 24 MiB, well below the 64 MiB that the header claims, so reserving the whole
    // picture before finding the data too short would fail the test.
    const std::uint64_t cost = tulk::test::PeakMemoryGrowth([&] { hollow = Render("hollow.mp3", 0, 0); });
    ASSERT_EQ(hollow.hr, S_OK);
    EXPECT_EQ(hollow.width, 96);
    EXPECT_LT(cost, std::uint64_t{24} << 20);

    // A file with a video extension but no picture stream gets the no-preview picture at its own
    // size, whatever sheet size was asked for.
    const Rendered soundOnly = Render("sound-only.mp4", 400, 400);
    ASSERT_EQ(soundOnly.hr, S_OK);
    EXPECT_TRUE(std::ranges::equal(soundOnly.pixels, tessera::DrawNoPreviewArt().Bits()));
}

TEST_F(TesseraTest, PerUseInstancesOutliveTheLoadedInstancesShutdown)
{
    // Per-use instances ask for the movie source on their threads while the
    // loaded instance shuts down and lets it go.
    std::vector<ComPtr<IMediaInfo>> instances;
    for (int i = 0; i < 4; ++i)
        instances.push_back(Instance<IMediaInfo>("clip.mov", IID_IMediaInfo));
    std::vector<std::thread> threads;
    // Each thread captures its own ComPtr copy and so holds a reference until it ends. The "aifc"
    // extension is known only through the movie source, which forces the lookup that races with
    // Shutdown. Only the result code is checked, not the type.
    for (const ComPtr<IMediaInfo>& media : instances)
        threads.emplace_back([media] {
            for (int i = 0; i < 50; ++i) {
                std::int32_t type = 0;
                EXPECT_EQ(media->GetMediaType(u"/a/sound.aifc", &type), S_OK);
            }
        });
    ComPtr<IPlugin> loaded = Loaded();
    // Shutdown has to succeed each time, including when an earlier call has already let everything
    // go.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(loaded->Shutdown(), S_OK);
    // The threads must be joined before the vector goes away, because destroying a joinable
    // std::thread ends the process.
    for (std::thread& thread : threads)
        thread.join();
}

namespace {

// A detector with one video stream whose format block is only `formatBytes`
// long: a VIDEOINFOHEADER is 88 bytes.
class ShortFormatDetector final : public IMediaDet {
public:
    explicit ShortFormatDetector(std::uint32_t formatBytes) : m_formatBytes(formatBytes) {}
    // The test keeps this object on the stack, so the reference counts are fixed and Release
    // deletes nothing. Code under test may use the pointer only while the call lasts.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT get_Filter(IUnknown**) override { return E_NOTIMPL; }
    HRESULT put_Filter(IUnknown*) override { return E_NOTIMPL; }
    HRESULT get_OutputStreams(LONG* count) override
    {
        *count = 1;
        return S_OK;
    }
    HRESULT get_CurrentStream(LONG* stream) override
    {
        *stream = 0;
        return S_OK;
    }
    HRESULT put_CurrentStream(LONG) override { return S_OK; }
    HRESULT get_StreamType(GUID* type) override
    {
        *type = MEDIATYPE_Video;
        return S_OK;
    }
    HRESULT get_StreamLength(double*) override { return E_NOTIMPL; }
    HRESULT get_Filename(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Filename(BSTR) override { return E_NOTIMPL; }
    HRESULT GetBitmapBits(double, LONG*, char*, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT get_StreamMediaType(AM_MEDIA_TYPE* type) override
    {
        *type = AM_MEDIA_TYPE{};
        // The stream is declared as video with a VIDEOINFOHEADER format, so the block's length is
        // the only thing that tells a reader not to treat it as one. The block comes from
        // CoTaskMemAlloc because the caller frees it, as COM requires for a returned media type.
        type->majortype = MEDIATYPE_Video;
        type->formattype = FORMAT_VideoInfo;
        // Exactly as long as it says, so that a read past it is caught.
        type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(m_formatBytes));
        type->cbFormat = m_formatBytes;
        std::memset(type->pbFormat, 0x7F, m_formatBytes);
        return S_OK;
    }
    HRESULT get_FrameRate(double*) override { return E_NOTIMPL; }

private:
    std::uint32_t m_formatBytes;
};

} // namespace

TEST_F(TesseraTest, AShortVideoFormatBlockIsRefusedUnread)
{
    MediaFacts facts;
    // 87 is one byte short of the 88 needed, which pins the comparison exactly. The refusal must
    // show in both the return value and facts.result, and no video may be claimed although the
    // stream type says so.
    for (const std::uint32_t bytes : {1u, 40u, 87u}) {
        ShortFormatDetector detector(bytes);
        EXPECT_EQ(MediaProbe::ReadFacts(&detector, facts), VFW_E_INVALIDMEDIATYPE) << bytes;
        EXPECT_EQ(facts.result, VFW_E_INVALIDMEDIATYPE);
        EXPECT_FALSE(facts.hasVideo);
    }
}

namespace {

// A string value of the registry, or nothing when the key or value is missing.
std::optional<std::string> RegistryText(const std::string& path, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char text[4096] = {};
    // One byte less than the array, so the last zero stays in place and ends the text even if the
    // stored value has no terminator.
    DWORD size = sizeof text - 1;
    const LONG read = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    (void)RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(text);
}

} // namespace

TEST_F(TesseraTest, TheModuleRegistersItsAppIdAndTypeLibraryAndTakesThemAway)
{
    const std::string classes = "SOFTWARE\\Classes\\";
    const std::string appId = "{7CC86BA3-D913-4CC1-A252-EED9BDE2DEEE}";
    const std::string typeLib = "{453B916B-B11B-4127-A67A-633ACCDE92DE}";
    const std::string classKey = classes + "CLSID\\{011845F7-928C-436C-A17A-B8D1412AAFE2}";
    struct Entry {
        std::string key;
        const char* name;
        std::string text;
    };
    // The entries refer to each other: the class names its AppID and its type library, and both of
    // those IDs have keys of their own. A null name stands for the default value.
    const Entry entries[] = {
        {classes + "AppID\\" + appId, nullptr, "Tessera"},
        {classes + "AppID\\Tessera.DLL", "AppID", appId},
        {classKey, "AppID", appId},
        {classKey + "\\TypeLib", nullptr, typeLib},
        {classes + "TypeLib\\" + typeLib + "\\1.0", nullptr, "TesseraLib"},
    };
    for (const Entry& entry : entries)
        EXPECT_EQ(RegistryText(entry.key, entry.name), entry.text) << entry.key;
    const std::optional<std::string> module = RegistryText(classes + "TypeLib\\" + typeLib + "\\1.0\\0\\win32", nullptr);
    ASSERT_TRUE(module);
    // Only the file name is compared, since the directory depends on where the build lives.
    EXPECT_EQ(std::filesystem::path(*module).filename(), "Tessera.so");

    ASSERT_EQ(Register("Tessera.so", true), S_OK);
    for (const Entry& entry : entries)
        EXPECT_FALSE(RegistryText(entry.key, entry.name)) << entry.key;
    // The registry is shared by the suite, so the module has to be put back for the tests that
    // follow.
    ASSERT_EQ(Register("Tessera.so"), S_OK);
    EXPECT_EQ(RegistryText(classes + "AppID\\" + appId, nullptr), "Tessera");
}

TEST_F(TesseraTest, TheModuleRegistersItselfAndCountsItsLocks)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, (std::string(kPluginsKey) + "\\Tessera.TesseraImpl.1").c_str(), 0,
                           KEY_READ, &key),
              ERROR_SUCCESS);
    char text[64] = {};
    DWORD size = sizeof text;
    EXPECT_EQ(RegQueryValueEx(key, "Description", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "Direct Show Media Plugin");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    CLSID clsid{};
    // The name without the trailing ".1" must resolve as well, although the plug-in list above
    // uses the versioned one. The class ID found here is what the factory is asked for below.
    ASSERT_EQ(CLSIDFromProgID(u"Tessera.TesseraImpl", &clsid), S_OK);

    void* module = dlopen((std::string(tulk::test::BuildPath("APP_MODULES")) + "/Tessera.so").c_str(), RTLD_NOW);
    ASSERT_NE(module, nullptr);
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    using CanUnloadNow = HRESULT (*)();
    auto getClassObject = reinterpret_cast<GetClassObject>(dlsym(module, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<CanUnloadNow>(dlsym(module, "DllCanUnloadNow"));
    ASSERT_TRUE(getClassObject && canUnloadNow);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(clsid, IID_IClassFactory, factory.OutVoid()), S_OK);
    // The module's lock count at rest: the host's loaded instance lives in
    // this same module.
    const HRESULT atRest = canUnloadNow();
    ComPtr<IPlugin> plugin;
    // Any non-null outer object asks for aggregation, and the factory must refuse it whatever the
    // pointer is.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory.Get()), IID_IPlugin, plugin.OutVoid()),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPlugin, plugin.OutVoid()), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    plugin.Reset();
    EXPECT_EQ(canUnloadNow(), atRest);
    ASSERT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(canUnloadNow(), atRest);
    // The factory's code lies in the module, so its last reference is dropped before the handle is
    // closed.
    factory.Reset();
    dlclose(module);
}
