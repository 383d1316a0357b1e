/*
 * Encodes small JPEGs in memory, assembles banner feed XML, and gives tests a fixture around a
 * loopback server and a clean registry. The XML pieces are built from the inside out, each taking
 * the finished text of the level below. A test usually gets addresses from Serve or Route, puts
 * them into a feed or into ConfigureSession, starts the host with RunHost, and then looks at
 * Requests and the registry. The server and its served folder are shared by the suite, while the
 * home and its paths belong to one test.
 */
#include "tests/adbanner/BannerFixture.h"

#include "adbanner/support/RegistrySettings.h"
#include "adbanner/support/StringUtils.h"
#include "platform/Registry.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ChildProcess.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <jpeglib.h>
#include <sstream>

namespace tulk::test {

// The component vector is read without a length check, so it must hold a full picture: 3 x 2 Rgb
// needs 18 bytes, the same size in Gray 6 and in Cmyk 24.
std::string EncodeJpeg(int width, int height, JpegKind kind, const std::vector<std::uint8_t>& components)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The standard libjpeg handler exits the process on a fatal error, so no call below needs an
    // error branch.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // Null and zero make libjpeg allocate the output with malloc and enlarge it as needed; both
    // variables hold the final result only after jpeg_finish_compress.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = kind == JpegKind::Rgb ? 3 : kind == JpegKind::Gray ? 1 : 4;
    info.in_color_space = kind == JpegKind::Rgb ? JCS_RGB : kind == JpegKind::Gray ? JCS_GRAYSCALE : JCS_CMYK;
    // The defaults depend on in_color_space and overwrite quality and sampling, so they come after
    // the first and before the other two.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // By default an RGB source is stored with colour halved in both directions, which would blend
    // neighbouring pixels; factors of 1 keep a colour sample for every pixel.
    for (int i = 0; i < info.num_components; ++i) {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(info.input_components);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the row:
    // with 101 Rgb pixels, row 1 starts at byte 303.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(components.data()) + info.next_scanline * rowSize;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Destroying the compressor leaves the output buffer to the caller, so it is copied here and
    // then released with free.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

std::string SolidJpeg(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {red, green, blue});
    return EncodeJpeg(width, height, JpegKind::Rgb, pixels);
}

// Neither this nor the builders below escape their arguments, so text with XML special characters
// must arrive already escaped.
std::string FeedDocument(const std::string& products)
{
    return "<BannerAd><BannerAdProductContainer version=\"1.0\" name=\"bannerAds\">" + products +
           "</BannerAdProductContainer></BannerAd>";
}

std::string ProductXml(const std::string& guid, const std::string& state, const std::string& locales)
{
    return "<BannerAdProduct guid=\"" + guid + "\" state=\"" + state + "\">" + locales + "</BannerAdProduct>";
}

std::string LocaleXml(const std::string& language, const std::string& ads)
{
    return "<Locale language=\"" + language + "\">" + ads + "</Locale>";
}

std::string AdXml(const std::string& images, const std::string& displayState)
{
    return "<Ad>" + displayState + images + "</Ad>";
}

std::string ImageXml(int imageId, const std::string& url, const std::vector<std::string>& spots,
                     const std::string& expiration)
{
    std::string xml = "<Image url=\"" + url + "\" imageId=\"" + std::to_string(imageId) + "\" expiration=\"" +
                      expiration + "\">";
    for (const std::string& spot : spots) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        char link[256] = {};
        if (std::sscanf(spot.c_str(), "%d,%d,%d,%d,%255s", &x, &y, &w, &h, link) == 5) {
            xml += "<HotSpot url=\"" + std::string(link) + "\" xOffset=\"" + std::to_string(x) + "\" yOffset=\"" +
                   std::to_string(y) + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
                   "\"/>";
        }
    }
    return xml + "</Image>";
}

std::unique_ptr<LoopbackServer> BannerFixture::s_server;
std::unique_ptr<TempHome> BannerFixture::s_served;

void BannerFixture::SetUpTestSuite()
{
    s_served = std::make_unique<TempHome>(false);
    s_server = std::make_unique<LoopbackServer>();
}

void BannerFixture::TearDownTestSuite()
{
    // The server goes first because its routes refer to files in the served folder.
    s_server.reset();
    s_served.reset();
}

void BannerFixture::SetUp()
{
    ASSERT_TRUE(Server().IsRunning());
    ASSERT_EQ(Server().Command("clear"), "ok");
    platform::RegistryReset();
    // The update's named mutex lives in the runtime folder: one per test, so
    // that tests running side by side do not keep each other's updates out.
    if (const char* previous = std::getenv("XDG_RUNTIME_DIR")) {
        // The value is copied because the setenv below may invalidate getenv's pointer; the flag
        // tells an unset variable from an empty one when TearDown restores it.
        m_hadRuntimeDir = true;
        m_runtimeDir = previous;
    }
    setenv("XDG_RUNTIME_DIR", m_home.path().c_str(), 1);
}

void BannerFixture::TearDown()
{
    platform::RegistryReset();
    if (m_hadRuntimeDir)
        setenv("XDG_RUNTIME_DIR", m_runtimeDir.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// The file is written before its route is announced, and a repeated name overwrites it. A refused
// command fails the test but still returns the address.
std::string BannerFixture::Serve(const std::string& name, const std::string& bytes, std::int64_t fileTime)
{
    const std::filesystem::path file = s_served->path() / name;
    WriteFile(file, bytes);
    EXPECT_EQ(Server().Command("route /transfer/" + name + " 200 " + std::to_string(fileTime) + " @" + file.string()),
              "ok");
    return Server().HttpUrl("/transfer/" + name);
}

std::string BannerFixture::Route(const std::string& name, const std::string& status, std::int64_t fileTime)
{
    EXPECT_EQ(Server().Command("route /transfer/" + name + " " + status + " " + std::to_string(fileTime) + " 1000"),
              "ok");
    return Server().HttpUrl("/transfer/" + name);
}

// Only registry values are written: the feed file and the art folder they point to, both inside
// this test's home, are not created here.
void BannerFixture::ConfigureSession(const std::string& session, const std::string& artworkUrl,
                                     const std::string& impressionUrl)
{
    RegistrySettings settings(u"Artwork\\" + toWide(session));
    settings.writeString(u"artworkUrl", artworkUrl);
    settings.writeString(u"impressionUrl", impressionUrl);
    settings.writeWideString(u"xmlPath", utf8ToWide(FeedPath().string()));
    settings.writeWideString(u"artworkDirectory", utf8ToWide(ArtDirectory().string()));
}

std::string BannerFixture::RegistryValue(const std::string& key, const std::string& name)
{
    return MachineRegistryValue("Software\\ZepaNetworks\\" + key, name);
}

// Any failure to open the key counts as absent; opening for reading does not create it.
bool BannerFixture::RegistryKeyExists(const std::string& key)
{
    const std::string path = "Software\\ZepaNetworks\\" + key;
    platform::HKEY handle = nullptr;
    if (platform::RegOpenKeyEx(platform::HKEY_LOCAL_MACHINE, path.c_str(), 0, platform::KEY_READ, &handle) !=
        platform::ERROR_SUCCESS)
        return false;
    EXPECT_EQ(platform::RegCloseKey(handle), platform::ERROR_SUCCESS);
    return true;
}

std::vector<std::string> BannerFixture::Requests(const std::string& path)
{
    return RecordedRequests(Server(), path);
}

// Blocks until the host prints "end", then stops it. Both checks are non-fatal, so the caller gets
// whatever lines arrived, with "end" last on success.
std::vector<std::string> BannerFixture::RunHost(const std::vector<std::string>& steps,
                                                const std::vector<std::string>& environment)
{
    ChildProcess host(HostCommand(steps), environment);
    const std::vector<std::string> lines = ReadUntil(host, "end");
    EXPECT_TRUE(host.Stop()) << "the host failed";
    EXPECT_FALSE(lines.empty() || lines.back() != "end") << "the host did not reach its end";
    return lines;
}

std::vector<std::string> BannerFixture::HostCommand(const std::vector<std::string>& steps)
{
    std::vector<std::string> argv{BuildPath("BANNER_HOST"), BuildPath("AKUS10")};
    argv.insert(argv.end(), steps.begin(), steps.end());
    return argv;
}

} // namespace tulk::test
