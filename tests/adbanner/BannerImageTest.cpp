#include "adbanner/banner/ArtworkManager.h"
#include "adbanner/banner/BannerImage.h"
#include "adbanner/banner/JpegFromMemory.h"
#include "adbanner/support/DetachedThread.h"
#include "adbanner/support/StringUtils.h"
#include "platform/image/DecodeWorkerPool.h"
#include "tests/adbanner/BannerFixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tulk::test;

struct Decoded {
    MallocPtr<unsigned char> pixels;
    std::size_t byteCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

Decoded Decode(const std::string& jpeg)
{
    Decoded decoded;
    decoded.pixels = decodeJpegFromMemory(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(),
                                          decoded.byteCount, decoded.width, decoded.height);
    return decoded;
}

// The pixel's three bytes within the small error of a quality-100 JPEG.
void ExpectPixel(const Decoded& decoded, std::size_t offset, int first, int second, int third)
{
    const unsigned char* pixel = decoded.pixels.get() + offset;
    EXPECT_NEAR(pixel[0], first, 6) << offset;
    EXPECT_NEAR(pixel[1], second, 6) << offset;
    EXPECT_NEAR(pixel[2], third, 6) << offset;
}

// A picture whose scan data is large: every pixel different.
std::string NoisyJpeg(int width, int height)
{
    std::vector<std::uint8_t> pixels;
    std::uint32_t seed = 7;
    for (int i = 0; i < width * height * 3; ++i) {
        seed = seed * 1103515245u + 12345u;
        pixels.push_back(static_cast<std::uint8_t>(seed >> 16));
    }
    return EncodeJpeg(width, height, JpegKind::Rgb, pixels);
}

// The picture with its frame header saying it is width x height.
std::string WithSize(std::string jpeg, int width, int height)
{
    const std::size_t frame = jpeg.find("\xff\xc0");
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width);
    return jpeg;
}

TEST(JpegFromMemoryTest, RowsOfBlueGreenRedWithoutPadding)
{
    const Decoded small = Decode(EncodeJpeg(3, 2, JpegKind::Rgb,
                                            {250, 20, 10, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128}));
    ASSERT_NE(small.pixels, nullptr);
    EXPECT_EQ(small.byteCount, 18u);
    EXPECT_EQ(small.width, 3);
    EXPECT_EQ(small.height, 2);
    ExpectPixel(small, 0, 10, 20, 250); // the top-left pixel's blue first
    ExpectPixel(small, 3, 0, 255, 0);
    ExpectPixel(small, 9, 255, 255, 255);

    // 101 pixels a row: rows of 303 bytes, the second starting at 303.
    std::vector<std::uint8_t> rows;
    for (int i = 0; i < 101; ++i)
        rows.insert(rows.end(), {255, 0, 0});
    for (int i = 0; i < 101; ++i)
        rows.insert(rows.end(), {0, 0, 255});
    const Decoded wide = Decode(EncodeJpeg(101, 2, JpegKind::Rgb, rows));
    ASSERT_NE(wide.pixels, nullptr);
    EXPECT_EQ(wide.byteCount, 606u);
    ExpectPixel(wide, 300, 0, 0, 255);
    ExpectPixel(wide, 303, 255, 0, 0);

    // Grayscale comes out as three equal bytes a pixel.
    const Decoded gray = Decode(EncodeJpeg(4, 3, JpegKind::Gray, std::vector<std::uint8_t>(12, 100)));
    ASSERT_NE(gray.pixels, nullptr);
    EXPECT_EQ(gray.byteCount, 36u);
    for (std::size_t offset = 0; offset < 36; offset += 3)
        ExpectPixel(gray, offset, 100, 100, 100);
}

TEST(JpegFromMemoryTest, RefusesWhatIsNoWholeBanner)
{
    const std::string noisy = NoisyJpeg(64, 64);
    ASSERT_NE(Decode(noisy).pixels, nullptr);
    // Cut after the last row's data (the end marker missing) it is whole.
    EXPECT_NE(Decode(noisy.substr(0, noisy.size() - 2)).pixels, nullptr);
    const std::string refused[] = {
        noisy.substr(0, noisy.size() / 2),                                         // cut inside the image data
        noisy.substr(0, 100),                                                      // cut inside the headers
        "GIF89a not a JPEG at all",                                                // garbage
        EncodeJpeg(8, 8, JpegKind::Cmyk, std::vector<std::uint8_t>(256, 40)),      // no blue-green-red from CMYK
        WithSize(SolidJpeg(8, 8, 1, 2, 3), 4097, 4096),                            // more pixels than a banner may have
    };
    for (const std::string& bytes : refused)
        EXPECT_EQ(Decode(bytes).pixels, nullptr) << bytes.size();
    std::size_t count = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    EXPECT_EQ(decodeJpegFromMemory(nullptr, 0, count, width, height), nullptr);
}

// Where the program runs its decodes in worker processes, a banner's rows
// come from one of them: the same pixels as decoded here, and the same
// refusals, the header's among them.
TEST(JpegFromMemoryTest, InTheProgramsDecodeWorkersDecodesAndRefusesAsHere)
{
    const std::string noisy = NoisyJpeg(64, 64);
    const std::string cases[] = {
        noisy,
        noisy.substr(0, noisy.size() - 2),
        EncodeJpeg(4, 3, JpegKind::Gray, std::vector<std::uint8_t>(12, 100)),
        noisy.substr(0, noisy.size() / 2),
        "GIF89a not a JPEG at all",
        EncodeJpeg(8, 8, JpegKind::Cmyk, std::vector<std::uint8_t>(256, 40)),
        WithSize(SolidJpeg(8, 8, 1, 2, 3), 4097, 4096),
    };
    DecodeWorkerPool workers(BuildPath("DECODE_WORKER"));
    for (const std::string& bytes : cases) {
        const Decoded here = Decode(bytes);
        Decoded there;
        {
            const DecodeWorkerPool::Scope current(workers);
            there = Decode(bytes);
        }
        ASSERT_EQ(there.pixels != nullptr, here.pixels != nullptr) << bytes.size();
        if (!here.pixels)
            continue;
        EXPECT_EQ(there.width, here.width);
        EXPECT_EQ(there.height, here.height);
        ASSERT_EQ(there.byteCount, here.byteCount);
        EXPECT_EQ(std::memcmp(there.pixels.get(), here.pixels.get(), here.byteCount), 0) << bytes.size();
    }
    EXPECT_EQ(workers.Workers().size(), 1u) << "decoded by a worker";
}

// A session whose pictures lie in the fixture's art folder, with the loopback
// server as its impression address.
class BannerImageTest : public BannerFixture {
protected:
    void SetUp() override
    {
        BannerFixture::SetUp();
        std::filesystem::create_directories(ArtDirectory());
        m_session.setArtworkDirectory(utf8ToWide(ArtDirectory().string()));
        m_session.setImpressionUrl(Server().HttpUrl("/impression?id=%IMAGE_ID%&again=%IMAGE_ID%"));
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitForDetachedThreads(std::chrono::seconds(30)));
        BannerFixture::TearDown();
    }

    // Ads of these ids with pictures of a size telling them apart, and their records.
    void Ads(const std::vector<std::int32_t>& ids)
    {
        auto list = std::make_unique<BannerAdList>();
        for (const std::int32_t id : ids) {
            auto record = std::make_unique<BannerAdRecord>();
            record->setImageId(id);
            record->setProductGuid(kPhotoGuid);
            list->append(std::move(record));
            WriteFile(Picture(id), SolidJpeg(id, 2, 0, 0, 200));
        }
        m_session.setAdList(std::move(list));
        m_session.setCurrentArtworkIndex(-1);
    }

    // The next ad built: its width (the ad's id), or -result when none came.
    int Next()
    {
        const auto guard = m_session.lock();
        BannerAdRecord* record = m_session.nextAd();
        if (!record)
            return -100;
        BannerAdImage* image = reinterpret_cast<BannerAdImage*>(1); // set either way
        const std::int32_t result = buildBannerImage(m_session, record, &image);
        const int answer = result == AKUS_OK ? image->width : -result;
        if (result != AKUS_OK) {
            EXPECT_EQ(image, nullptr);
        }
        freeBannerImage(image);
        return answer;
    }

    ArtworkManager m_session;
};

// Click areas in the record's order with copies of their links; one GET of
// the impression address per banner, "%IMAGE_ID%" replaced wherever it stands.
TEST_F(BannerImageTest, BuildsThePictureWithItsClickAreasAndReportsIt)
{
    Ads({42});
    BannerAdRecord* record = m_session.getAdList()->at(0);
    for (const char* url : {"A", "B", "C"}) {
        auto spot = std::make_unique<BannerHotSpot>();
        spot->setUrl(url);
        spot->setXOffset(url[0] - 'A');
        spot->setHeight(9);
        record->addHotSpot(std::move(spot));
    }
    BannerAdImage* image = nullptr;
    {
        const auto guard = m_session.lock();
        ASSERT_EQ(buildBannerImage(m_session, m_session.nextAd(), &image), AKUS_OK);
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 42);
    EXPECT_EQ(image->height, 2);
    EXPECT_NEAR(image->pixels[0], 200, 6);
    std::vector<std::string> spots;
    for (const HotSpotNode* node = image->hotSpots; node; node = node->next) {
        spots.push_back(std::string(node->hotSpot->url) + std::to_string(node->hotSpot->xOffset) +
                        std::to_string(node->hotSpot->height));
    }
    EXPECT_EQ(spots, (std::vector<std::string>{"A09", "B19", "C29"}));
    freeBannerImage(image);

    m_session.setImpressionUrl(Server().HttpUrl("/plain"));
    EXPECT_EQ(Next(), 42);
    ASSERT_TRUE(WaitFor([&] { return Server().Command("count") == "2"; }));
    const int impression = Server().Recorded(0, "path") == "/impression" ? 0 : 1;
    EXPECT_EQ(Server().Recorded(impression, "method"), "GET");
    EXPECT_EQ(Server().Recorded(impression, "query"), "id=42&again=42");
    EXPECT_EQ(Server().Recorded(1 - impression, "path"), "/plain");

    // A picture without click areas has none to hand out.
    Ads({7});
    EXPECT_EQ(Next(), 7);
}

// A missing picture gives 3 and changes nothing; one that does not decode
// gives 3 and is gone for good, and the next ad passes over the record
// that moved into its place.
TEST_F(BannerImageTest, UndecodablePicturesAreDroppedForGood)
{
    Ads({5, 6, 7});
    std::filesystem::remove(Picture(6));
    EXPECT_EQ(Next(), 5);
    EXPECT_EQ(Next(), -AKUS_NOTHING_TO_DISPLAY);
    EXPECT_EQ(m_session.getAdList()->size(), 3u);
    EXPECT_NE(m_session.loadImageRecord(6), nullptr);

    const std::string noisy = NoisyJpeg(16, 16);
    const std::string bad[] = {noisy.substr(0, noisy.size() / 2), "garbage",
                               EncodeJpeg(8, 8, JpegKind::Cmyk, std::vector<std::uint8_t>(256, 40)),
                               WithSize(SolidJpeg(8, 8, 1, 2, 3), 5000, 4000)};
    for (const std::string& bytes : bad) {
        Ads({11, 12, 13, 14});
        WriteFile(Picture(12), bytes);
        m_session.setCurrentArtworkIndex(0);
        EXPECT_EQ(Next(), -AKUS_NOTHING_TO_DISPLAY);
        EXPECT_FALSE(std::filesystem::exists(Picture(12)));
        EXPECT_EQ(m_session.loadImageRecord(12), nullptr);
        EXPECT_EQ(m_session.getAdList()->size(), 3u);
        EXPECT_EQ(Next(), 14);
        EXPECT_EQ(Next(), 11);
        EXPECT_EQ(Next(), 13);
    }
}

// With the program's decode workers current, a banner's picture is decoded
// by one of them; a banner whose worker is killed while it decodes shows
// nothing and is dropped as an undecodable one, and the next banner shows.
TEST_F(BannerImageTest, PicturesAreDecodedByTheProgramsDecodeWorkers)
{
    DecodeWorkerPool workers(BuildPath("DECODE_WORKER"));
    const DecodeWorkerPool::Scope current(workers);
    Ads({42, 43, 44, 45});
    BannerAdImage* image = nullptr;
    {
        const auto guard = m_session.lock();
        ASSERT_EQ(buildBannerImage(m_session, m_session.nextAd(), &image), AKUS_OK);
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 42);
    EXPECT_EQ(image->height, 2);
    const unsigned char* last = image->pixels + (42 * 2 - 1) * 3;
    for (const unsigned char* pixel : {static_cast<const unsigned char*>(image->pixels), last}) {
        EXPECT_NEAR(pixel[0], 200, 6); // blue, green, red
        EXPECT_NEAR(pixel[1], 0, 6);
        EXPECT_NEAR(pixel[2], 0, 6);
    }
    freeBannerImage(image);
    const std::vector<pid_t> started = workers.Workers();
    ASSERT_EQ(started.size(), 1u) << "decoded by a worker";

    // The worker is held before it takes the next picture, and killed.
    ASSERT_EQ(kill(started[0], SIGSTOP), 0);
    auto killed = std::async(std::launch::async, [&] { return Next(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(started[0], SIGKILL), 0);
    EXPECT_EQ(killed.get(), -AKUS_NOTHING_TO_DISPLAY);
    EXPECT_FALSE(std::filesystem::exists(Picture(43)));
    EXPECT_EQ(m_session.getAdList()->size(), 3u);
    EXPECT_EQ(Next(), 45); // past the ad that moved into its place, as after any dropped picture
    const std::vector<pid_t> now = workers.Workers();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], started[0]);
}

} // namespace
