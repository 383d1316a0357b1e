#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ProductLineTools.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tulk::test {

// The product GUIDs of the banner tests, written as the feeds write them.
inline constexpr const char* kPhotoGuid = "{11111111-AAAA-4000-8000-000000000001}";
inline constexpr const char* kMusicGuid = "{22222222-BBBB-4000-8000-000000000002}";
inline constexpr const char* kOtherGuid = "{33333333-CCCC-4000-8000-000000000003}";

enum class JpegKind { Rgb, Gray, Cmyk };

// A baseline JPEG at quality 100 without chroma subsampling; `components`
// holds width * height pixels of 3 (Rgb), 1 (Gray) or 4 (Cmyk) bytes.
std::string EncodeJpeg(int width, int height, JpegKind kind, const std::vector<std::uint8_t>& components);
// A picture of that size whose pixels are all of one colour.
std::string SolidJpeg(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Pieces of a banner feed, nested as the feed nests them.
std::string FeedDocument(const std::string& products);
std::string ProductXml(const std::string& guid, const std::string& state, const std::string& locales);
std::string LocaleXml(const std::string& language, const std::string& ads);
std::string AdXml(const std::string& images, const std::string& displayState = "");
// An image that expires in 2100 unless `expiration` says otherwise; each
// spot is "x,y,w,h,url".
std::string ImageXml(int imageId, const std::string& url, const std::vector<std::string>& spots = {},
                     const std::string& expiration = "1/1/2100");


// A home of its own (PROJECTTULK_HOME, and XDG_RUNTIME_DIR for the update's
// named mutex), the loopback server, and one banner session configured in
// the registry the way an installer leaves it.
class BannerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static LoopbackServer& Server() { return *s_server; }

    std::filesystem::path Home() const { return m_home.path(); }
    std::filesystem::path FeedPath() const { return m_home.path() / "feed.xml"; }
    std::filesystem::path ArtDirectory() const { return m_home.path() / "art"; }
    std::filesystem::path Picture(int imageId) const { return ArtDirectory() / (std::to_string(imageId) + ".jpg"); }

    // Serves `bytes` at /transfer/<name> with that file time; its address.
    std::string Serve(const std::string& name, const std::string& bytes, std::int64_t fileTime);
    // A route of `status` (an HTTP status or "stall") with a pattern body.
    std::string Route(const std::string& name, const std::string& status, std::int64_t fileTime = 1500000000);
    // The session's values under "Artwork\<session>" as an installer sets them.
    void ConfigureSession(const std::string& session, const std::string& artworkUrl,
                          const std::string& impressionUrl = "");
    // The registry value as text (a DWORD in decimal), "" when missing.
    static std::string RegistryValue(const std::string& key, const std::string& name);
    static bool RegistryKeyExists(const std::string& key);
    // The server's recorded requests whose path is `path`: "<method> <if-modified-since>".
    std::vector<std::string> Requests(const std::string& path);

    // Runs the C host with these steps (and "NAME=value" environment
    // entries) and answers its output lines.
    std::vector<std::string> RunHost(const std::vector<std::string>& steps,
                                     const std::vector<std::string>& environment = {});
    // The host's command line for these steps, for tests that talk to it.
    static std::vector<std::string> HostCommand(const std::vector<std::string>& steps);

private:
    static std::unique_ptr<LoopbackServer> s_server;
    static std::unique_ptr<TempHome> s_served;
    TempHome m_home;
    std::string m_runtimeDir;
    bool m_hadRuntimeDir = false;
};


} // namespace tulk::test
