#include "adbanner/banner/ArtworkManager.h"
#include "adbanner/banner/BannerUpdate.h"
#include "adbanner/banner/ProductVersions.h"
#include "adbanner/support/NamedMutex.h"
#include "adbanner/support/RegistrySettings.h"
#include "adbanner/support/StringUtils.h"
#include "adbanner/support/WorkerThread.h"
#include "tests/adbanner/BannerFixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProductTable.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace tulk::test;

constexpr std::int64_t kFeedTime = 1600000000;   // Sun, 13 Sep 2020 12:26:40 GMT
constexpr std::int64_t kPictureTime = 1500000000; // Fri, 14 Jul 2017 02:40:00 GMT
constexpr const char* kSinceOne = "Thu, 01 Jan 1970 00:00:01 GMT";

// The banner library through its exports only: the C host opens the built
// libakus10.so and drives it; the loopback server publishes feeds and pictures.
class BannerLibraryTest : public BannerFixture {
protected:
    // Serves picture `id` (30 + id pixels wide, so that a host's line tells
    // which ad it got) and answers its feed element.
    std::string Picture(int id, std::int64_t time = kPictureTime, const std::vector<std::string>& spots = {})
    {
        const std::string url =
            Serve("pic" + std::to_string(id), SolidJpeg(30 + id, 10 + id, 200, 40, 0), time + id);
        return ImageXml(id, url, spots);
    }

    // Publishes the feed of these products' English ads and configures the
    // session of the photo product to fetch it.
    void Publish(const std::string& products, std::int64_t time = kFeedTime)
    {
        m_feed = FeedDocument(products);
        ConfigureSession(kPhotoGuid, Serve("feed", m_feed, time), Server().HttpUrl("/impression?id=%IMAGE_ID%"));
    }

    static std::string Photo(const std::string& images)
    {
        return ProductXml(kPhotoGuid, "Active", LocaleXml("en", AdXml(images)));
    }

    // The steps of a host of the photo product (and the music product) with
    // its products installed in English, followed by `steps`.
    static std::vector<std::string> Host(const std::vector<std::string>& steps)
    {
        std::vector<std::string> all{"session", kPhotoGuid,  "product", kPhotoGuid, "1",   "Active", "en",
                                     "product", kMusicGuid,  "1",       "Trial",    "en",  "want",   kPhotoGuid,
                                     "want",    kMusicGuid};
        all.insert(all.end(), steps.begin(), steps.end());
        return all;
    }

    // The sizes of the banners the host was handed ("next 0 31x11 ..." gives "31x11").
    static std::vector<std::string> Banners(const std::vector<std::string>& lines)
    {
        std::vector<std::string> sizes;
        for (const std::string& line : lines) {
            if (line.rfind("next ", 0) == 0 || line.rfind("cached ", 0) == 0) {
                const std::size_t result = line.find(' ') + 1;
                const std::size_t size = line.find(' ', result);
                sizes.push_back(size == std::string::npos ? line.substr(result) : line.substr(size + 1, line.find(' ', size + 1) - size - 1));
            }
        }
        return sizes;
    }

    static std::pair<ino_t, std::int64_t> Identity(const std::filesystem::path& file)
    {
        struct stat info {};
        EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
        return {info.st_ino, std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
    }

    std::string m_feed;
};

TEST_F(BannerLibraryTest, ExportsExactlyItsEightFunctions)
{
    const auto exported = [](const std::string& library) {
        std::set<std::string> names;
        FILE* nm = popen(("nm -D --defined-only " + library).c_str(), "r");
        char line[512];
        while (nm && std::fgets(line, sizeof line, nm)) {
            char address[64];
            char type[8];
            char name[400];
            if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3)
                names.insert(name);
        }
        EXPECT_EQ(nm ? pclose(nm) : -1, 0);
        return names;
    };
    EXPECT_EQ(exported(tulk::test::BuildPath("AKUS10")),
              (std::set<std::string>{"akusInit", "akusRelease", "akusUpdateBannerAds", "akusGetCachedAdToDisplay",
                                     "akusGetNextAdToDisplay", "akusDeallocateImage", "akusGetDisplayBannerAds",
                                     "akusSetDisplayBannerAds"}));
}

// Calls that find nothing to work on, and the display switch.
TEST_F(BannerLibraryTest, CallsWithoutSessionOrAdsAnswerTheirCodes)
{
    const std::vector<std::string> lines =
        RunHost(Host({"initnull", "nullhandle", "init", "next", "cached", "display", kPhotoGuid, "setdisplay",
                      kPhotoGuid, "0", "display", kPhotoGuid, "display", kMusicGuid, "release"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"initnull 4", "nullhandle 4 4 4 255", "init 0", "next 3", "cached 3",
                                               "display " + std::string(kPhotoGuid) + " 1",
                                               "setdisplay " + std::string(kPhotoGuid) + " 0",
                                               "display " + std::string(kPhotoGuid) + " 0",
                                               "display " + std::string(kMusicGuid) + " 1", "release", "free 0",
                                               "end"}));

    // A feed path whose file is missing: the reader's text, then 6.
    ConfigureSession(kPhotoGuid, "http://127.0.0.1:9/none");
    EXPECT_EQ(LinesStartingWith(RunHost(Host({"init", "cached", "release"})), "BannerAdXML"),
              std::vector<std::string>{"BannerAdXML : file size is zero"});
    EXPECT_EQ(LinesStartingWith(RunHost(Host({"init", "cached", "release"})), "cached"),
              std::vector<std::string>{"cached 6"});
}

// The first update asks for anything newer than time 1 and stores what came;
// the next one hears "not modified" for all of it and writes nothing, yet
// rebuilds the ads from the cached feed. The session's values and the
// picture records are in the registry after release.
TEST_F(BannerLibraryTest, UpdatesFetchOnlyWhatChanged)
{
    Publish(Photo(Picture(1, kPictureTime, {"1,2,10,5,http://a/1"}) + Picture(2) + Picture(3)));
    const std::vector<std::string> first =
        RunHost(Host({"init", "update", "next", "next", "next", "next", "release"}));
    EXPECT_EQ(LinesStartingWith(first, "progress"), std::vector<std::string>{"progress 0 1"});
    // The stored index 0 was the first ad's: the second comes first.
    EXPECT_EQ(Banners(first), (std::vector<std::string>{"32x12", "33x13", "31x11", "32x12"}));
    const std::vector<std::string> withSpot = LinesStartingWith(first, "next 0 31x11 ");
    ASSERT_EQ(withSpot.size(), 1u);
    EXPECT_EQ(withSpot[0].substr(withSpot[0].find(" spots")), " spots 1 1,2,10,5,http://a/1");
    EXPECT_EQ(Requests("/transfer/feed"), std::vector<std::string>{"GET " + std::string(kSinceOne)});
    EXPECT_EQ(Requests("/transfer/pic2"), (std::vector<std::string>{"HEAD " + std::string(kSinceOne), "GET none"}));
    EXPECT_EQ(ReadFile(FeedPath()), m_feed);
    EXPECT_EQ(ReadFile(BannerFixture::Picture(3)), SolidJpeg(33, 13, 200, 40, 0));

    const std::string session = "Artwork\\" + std::string(kPhotoGuid);
    EXPECT_EQ(RegistryValue(session, "lastModifiedDate"), std::to_string(kFeedTime));
    EXPECT_EQ(RegistryValue(session, "currentArtworkIndex"), "1");
    EXPECT_EQ(RegistryValue(session, "xmlPath"), FeedPath().string());
    EXPECT_EQ(RegistryValue(session, "artworkDirectory"), ArtDirectory().string());
    EXPECT_EQ(RegistryValue(session, "impressionUrl"), Server().HttpUrl("/impression?id=%IMAGE_ID%"));
    EXPECT_EQ(RegistryValue("Artwork\\Images\\2", "lastModifiedDate"), std::to_string(kPictureTime + 2));
    EXPECT_EQ(RegistryValue("Artwork\\Images\\2", "guid"), kPhotoGuid);
    // One impression per banner shown, the image id in place.
    ASSERT_TRUE(WaitFor([&] { return Requests("/impression").size() == 4; }));

    const auto feedBefore = Identity(FeedPath());
    const auto pictureBefore = Identity(BannerFixture::Picture(2));
    ASSERT_EQ(Server().Command("clear"), "ok");
    const std::vector<std::string> second = RunHost(Host({"init", "update", "next", "release"}));
    EXPECT_EQ(LinesStartingWith(second, "progress"), std::vector<std::string>{"progress 0 1"});
    EXPECT_EQ(Banners(second), std::vector<std::string>{"33x13"});
    EXPECT_EQ(Requests("/transfer/feed"), std::vector<std::string>{"GET Sun, 13 Sep 2020 12:26:40 GMT"});
    EXPECT_EQ(Requests("/transfer/pic2"), std::vector<std::string>{"HEAD Fri, 14 Jul 2017 02:40:02 GMT"});
    EXPECT_EQ(Identity(FeedPath()), feedBefore);
    EXPECT_EQ(Identity(BannerFixture::Picture(2)), pictureBefore);
}

// A picture that fails is left out and the others stay; a feed that does not
// read fails the update, and the session keeps the ads it had.
TEST_F(BannerLibraryTest, FailedPicturesAndFeeds)
{
    Publish(Photo(Picture(1) + ImageXml(2, Route("pic2", "404")) + Picture(3) + ImageXml(4, "ftp://127.0.0.1/4")));
    ChildProcess host(HostCommand(Host({"init", "update", "next", "next", "next", "hold", "update", "next", "next",
                                        "cached", "release"})));
    const std::vector<std::string> lines = ReadUntil(host, "hold");
    EXPECT_EQ(LinesStartingWith(lines, "progress"), std::vector<std::string>{"progress 0 1"});
    EXPECT_EQ(Banners(lines), (std::vector<std::string>{"33x13", "31x11", "33x13"}));
    EXPECT_FALSE(std::filesystem::exists(BannerFixture::Picture(2)));
    EXPECT_FALSE(std::filesystem::exists(BannerFixture::Picture(4))); // not http: never fetched
    EXPECT_FALSE(RegistryKeyExists("Artwork\\Images\\2"));

    Serve("feed", "<BannerAd><BannerAdProductContainer></Other>", kFeedTime + 10);
    ASSERT_TRUE(host.WriteLine("go"));
    const std::vector<std::string> broken = ReadUntil(host, "end");
    EXPECT_TRUE(host.Stop());
    EXPECT_EQ(LinesStartingWith(broken, "progress"), std::vector<std::string>{"progress 0 2"});
    // The parser's error is no text of the library's own: nothing is printed.
    EXPECT_EQ(Banners(broken), (std::vector<std::string>{"31x11", "33x13", "6"}));
    EXPECT_TRUE(LinesStartingWith(broken, "Banner").empty());
}

// One update at a time, in this process or another; the next may start as
// soon as the host heard the end of the last.
TEST_F(BannerLibraryTest, OneUpdateRunsAtATime)
{
    Publish(Photo(Picture(1)));
    {
        const std::unique_ptr<NamedMutexHandle> held = createNamedMutex("ZepaProductUpsell");
        ASSERT_NE(held, nullptr);
        const std::vector<std::string> refused = RunHost(Host({"init", "update", "release"}));
        EXPECT_EQ(LinesStartingWith(refused, "update"), std::vector<std::string>{"update 2"});
        EXPECT_TRUE(LinesStartingWith(refused, "progress").empty());
        closeNamedMutex(held.get());
    }
    const std::vector<std::string> lines =
        RunHost(Host({"init", "update", "update", "start", "update", "wait", "release"}));
    EXPECT_EQ(LinesStartingWith(lines, "update"),
              (std::vector<std::string>{"update 0", "update 0", "update 0", "update 2"}));
    EXPECT_EQ(LinesStartingWith(lines, "progress"),
              (std::vector<std::string>{"progress 0 1", "progress 0 1", "progress 0 1"}));
}

// The picture folder keeps the pictures of products the host does not name
// and loses those of its products that the feed no longer lists; the ads of
// other products are downloaded but not shown in this session.
TEST_F(BannerLibraryTest, PruningAndTheSessionFilter)
{
    const std::string music = ProductXml(kMusicGuid, "Trial", LocaleXml("en", AdXml(Picture(3))));
    Publish(Photo(Picture(1) + Picture(2)) + music);
    // A picture that another session cached for a product this host does not name.
    std::filesystem::create_directories(ArtDirectory());
    WriteFile(BannerFixture::Picture(9), SolidJpeg(39, 19, 1, 2, 3));
    RegistrySettings(u"Artwork\\Images\\9").writeString(u"guid", kOtherGuid);

    const std::vector<std::string> first = RunHost(Host({"init", "update", "next", "next", "next", "release"}));
    EXPECT_EQ(Banners(first), (std::vector<std::string>{"32x12", "31x11", "32x12"}));
    for (const int id : {1, 2, 3, 9})
        EXPECT_TRUE(std::filesystem::exists(BannerFixture::Picture(id))) << id;
    // Records are kept for the session's own ads only.
    EXPECT_FALSE(RegistryKeyExists("Artwork\\Images\\3"));

    Publish(Photo(Picture(1)) + music, kFeedTime + 10);
    const std::vector<std::string> second = RunHost(Host({"init", "update", "release"}));
    EXPECT_EQ(LinesStartingWith(second, "progress"), std::vector<std::string>{"progress 0 1"});
    EXPECT_FALSE(std::filesystem::exists(BannerFixture::Picture(2)));
    EXPECT_FALSE(RegistryKeyExists("Artwork\\Images\\2"));
    for (const int id : {1, 3, 9})
        EXPECT_TRUE(std::filesystem::exists(BannerFixture::Picture(id))) << id;
    EXPECT_EQ(RegistryValue("Artwork\\Images\\9", "guid"), kOtherGuid);
}

// The rotation goes on where the last run left it; a new session has no ads
// until it reads the cached feed or an update ends.
TEST_F(BannerLibraryTest, RotationGoesOnAcrossRuns)
{
    Publish(Photo(Picture(1) + Picture(2) + Picture(3)));
    EXPECT_EQ(Banners(RunHost(Host({"init", "update", "next", "release"}))), std::vector<std::string>{"32x12"});
    EXPECT_EQ(Banners(RunHost(Host({"init", "next", "cached", "next", "release"}))),
              (std::vector<std::string>{"3", "33x13", "31x11"}));
    EXPECT_EQ(Banners(RunHost(Host({"init", "cached", "release"}))), std::vector<std::string>{"32x12"});
}

// Release during an update stops it (its picture download at once), waits
// for it and changes nothing the update would have: the old pictures, their
// records and the feed stay.
TEST_F(BannerLibraryTest, ReleaseStopsARunningUpdate)
{
    Publish(Photo(Picture(1) + Picture(2)));
    EXPECT_EQ(LinesStartingWith(RunHost(Host({"init", "update", "release"})), "progress"),
              std::vector<std::string>{"progress 0 1"});
    const std::string cachedTwo = ReadFile(BannerFixture::Picture(2));
    ASSERT_EQ(Server().Command("route /transfer/pic2 stall " + std::to_string(kPictureTime + 100) + " 100000"), "ok");
    ASSERT_EQ(Server().Command("clear"), "ok");

    ChildProcess host(HostCommand(Host({"init", "start", "hold", "release", "wait", "next"})));
    EXPECT_EQ(ReadUntil(host, "hold").back(), "hold");
    // The update is stuck in the picture's body.
    ASSERT_TRUE(WaitFor([&] { return Requests("/transfer/pic2").size() == 2; }));
    ASSERT_TRUE(host.WriteLine("go"));
    const std::vector<std::string> rest = ReadUntil(host, "end");
    EXPECT_TRUE(host.Stop());
    EXPECT_EQ(LinesStartingWith(rest, "progress"), std::vector<std::string>{"progress 0 2"});
    EXPECT_EQ(ReadFile(BannerFixture::Picture(2)), cachedTwo);
    EXPECT_TRUE(std::filesystem::exists(BannerFixture::Picture(1)));
    EXPECT_EQ(RegistryValue("Artwork\\Images\\2", "guid"), kPhotoGuid);
    EXPECT_EQ(ReadFile(FeedPath()), m_feed);
}

// Impressions still on their way when the host lets the library go are not
// cut off: the library stays loaded and the process's end waits for them.
TEST_F(BannerLibraryTest, ImpressionsOutliveTheUnload)
{
    Publish(Photo(Picture(1) + Picture(2)));
    EXPECT_EQ(LinesStartingWith(RunHost(Host({"init", "update", "release"})), "progress"),
              std::vector<std::string>{"progress 0 1"});
    RegistrySettings(u"Artwork\\" + toWide(kPhotoGuid)).writeString(u"impressionUrl", Server().HttpUrl("/slow?%IMAGE_ID%"));
    // No release: the host lets the library go with both impressions on their way.
    const std::vector<std::string> lines = RunHost(Host({"init", "cached", "next", "unload"}));
    EXPECT_EQ(LinesStartingWith(lines, "unload"), std::vector<std::string>{"unload 0"});
    EXPECT_EQ(Requests("/slow").size(), 2u);
}

// Feeds and pictures over https are fetched only from a server whose
// certificate the trusted authorities signed.
TEST_F(BannerLibraryTest, HttpsChecksTheServersCertificate)
{
    Publish(Photo(Picture(1)));
    ConfigureSession(kPhotoGuid, Server().HttpsUrl("/transfer/feed"));
    const std::vector<std::string> refused = RunHost(Host({"init", "update", "release"}), {"SSL_CERT_FILE=" + Server().OtherCaPath()});
    EXPECT_EQ(LinesStartingWith(refused, "progress"), std::vector<std::string>{"progress 0 2"});
    EXPECT_FALSE(std::filesystem::exists(FeedPath()));
    const std::vector<std::string> trusted = RunHost(Host({"init", "update", "release"}), {"SSL_CERT_FILE=" + Server().CaPath()});
    EXPECT_EQ(LinesStartingWith(trusted, "progress"), std::vector<std::string>{"progress 0 1"});
    EXPECT_EQ(ReadFile(FeedPath()), m_feed);
}

// A host may leave out its callbacks: without the installation callback it
// has nothing installed, so the feed is fetched but lists no ad for it and
// no picture is fetched; without the progress callback nobody hears the end.
TEST_F(BannerLibraryTest, UpdateWithoutCallbacks)
{
    Publish(Photo(Picture(1)));
    ArtworkManager session;
    session.load(kPhotoGuid);
    const ProductVersions products(productTableList(std::vector<const char*>{kPhotoGuid}.data(), 1));
    WorkerThread worker;
    worker.setThreadFunction(&bannerUpdateWorker);
    worker.setParameter(&session, "currentSession");
    worker.setParameter(products.get(), "productsToDownloadAds");
    worker.start();
    worker.join();
    EXPECT_EQ(ReadFile(FeedPath()), m_feed);
    EXPECT_TRUE(Requests("/transfer/pic1").empty());
    ASSERT_NE(session.getAdList(), nullptr);
    EXPECT_EQ(session.getAdList()->size(), 0u);
}

// The demonstration: a host runs every export against the loopback server,
// writes each banner with its click areas outlined to <build>/banner-*.png
// and shows the registry and the picture folder before and after.
TEST_F(BannerLibraryTest, Demonstration)
{
    const std::string wide = Serve("pic7", SolidJpeg(728, 90, 30, 90, 200), kPictureTime);
    const std::string large = Serve("pic8", SolidJpeg(1200, 600, 240, 180, 20), kPictureTime);
    Publish(Photo(ImageXml(7, wide, {"8,8,200,74,http://example.invalid/left", "520,8,200,74,http://example.invalid/right"}) +
                  ImageXml(8, large, {"100,100,400,300,http://example.invalid/offer"})));
    const std::string art = ArtDirectory().string();
    const std::string first = std::string(tulk::test::BuildPath("BINARY_DIR")) + "/banner-1.png";
    const std::string second = std::string(tulk::test::BuildPath("BINARY_DIR")) + "/banner-2.png";
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    const std::vector<std::string> lines = RunHost(
        Host({"registry", "cache", art, "init", "update", "cached", "png", first, "next", "png", second, "display",
              kPhotoGuid, "setdisplay", kPhotoGuid, "0", "display", kPhotoGuid, "setdisplay", kPhotoGuid, "1",
              "release", "registry", "cache", art}));
    for (const std::string& line : lines)
        std::cout << line << "\n";
    EXPECT_EQ(LinesStartingWith(lines, "progress"), std::vector<std::string>{"progress 0 1"});
    EXPECT_EQ(LinesStartingWith(lines, "png"),
              (std::vector<std::string>{"png " + first + " written", "png " + second + " written"}));
    EXPECT_EQ(LinesStartingWith(lines, "display"),
              (std::vector<std::string>{"display " + std::string(kPhotoGuid) + " 1",
                                        "display " + std::string(kPhotoGuid) + " 0"}));
    EXPECT_EQ(LinesStartingWith(lines, "file"),
              (std::vector<std::string>{"file 7.jpg " + std::to_string(std::filesystem::file_size(BannerFixture::Picture(7))),
                                        "file 8.jpg " + std::to_string(std::filesystem::file_size(BannerFixture::Picture(8)))}));
    EXPECT_FALSE(LinesStartingWith(lines, "reg Software\\ZepaNetworks\\Artwork\\Images\\8 guid").empty());
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
}

} // namespace
