// The banner library (libakus10.so, through its exports) against the plain
// tools, in one run:
// - akusGetNextAdToDisplay of a 728 x 90 and a 1200 x 600 photo-like banner
//   (read the cached file, decode to blue-green-red, copy the click areas),
//   per call, beside `djpeg` decoding the same file (a process per call) and
//   libjpeg-turbo decoding it from memory into blue-green-red in this process;
// - a warm update (feed and 50 pictures answered "not modified") from the
//   loopback server, beside one `curl -z` fetching the same 51 addresses.
// Prints the best time of each over several rounds and the ratios. Run by
// hand: build/bench/banner_bench
#include "adbanner/akus10.h"
#include "adbanner/support/RegistrySettings.h"
#include "adbanner/support/StringUtils.h"
#include "bench/PhotoLike.h"
#include "platform/image/LiveJpegEncoder.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ProductTable.h"
#include "tests/support/TempHome.h"

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char* kGuid = "{11111111-AAAA-4000-8000-000000000001}";
constexpr int kDecodeCalls = 200;
constexpr int kToolCalls = 50;
constexpr int kUpdateRounds = 7;
constexpr int kPictures = 50;
// The same instant as kSinceFileTime, once as Unix seconds and once as an HTTP date. The routes
// are registered with this number and curl sends the text, so the two must change together;
// otherwise curl's condition no longer matches the time of the served files.
constexpr std::int64_t kFileTime = 1500000000;
constexpr const char* kSinceFileTime = "Fri, 14 Jul 2017 02:40:00 GMT";

double Seconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// The best of `rounds` runs of `run`, each `calls` calls, per call.
double BestPerCall(int rounds, int calls, const std::function<bool()>& run)
{
    // Any real round beats this start value. The clock is read only around a whole round, so 5
    // rounds of 200 calls make 1000 calls but only five measurements, and the smallest average is
    // kept. One failing call ends everything with -1, which callers detect as a negative time.
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) {
            if (!run())
                return -1;
        }
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start) / calls);
    }
    return best;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The stream is a temporary, so the file is closed at the end of this statement and its bytes
    // can be read as soon as the function returns. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A banner cut from the photo-like picture, as a JPEG at quality 85.
std::string Banner(const Bitmap32& photo, int width, int height)
{
    Bitmap32 part;
    if (!part.Create(width, height))
        return {};
    // Copied row by row at 4 bytes a pixel, 2912 bytes for a width of 728. The cut starts at
    // column 2000, row 1000, so the photo must reach at least 3200 x 1600 for the 1200 x 600
    // banner.
    for (int y = 0; y < height; ++y)
        std::memcpy(part.Row(y), photo.Pixel(2000, 1000 + y), static_cast<std::size_t>(width) * 4);
    CLiveJpegEncoder encoder;
    encoder.SetQuality(85);
    std::size_t size = 0;
    const MallocBytes bytes = encoder.Encode(part, size);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), size) : std::string();
}

std::string ImageXml(int imageId, const std::string& url)
{
    return "<Image url=\"" + url + "\" imageId=\"" + std::to_string(imageId) +
           "\" expiration=\"1/1/2100\"><HotSpot url=\"http://example.invalid/" + std::to_string(imageId) +
           "\" xOffset=\"0\" yOffset=\"0\" width=\"100\" height=\"50\"/></Image>";
}

std::string Feed(const std::string& images)
{
    // The guid here is also the one in the settings key, the product row and the akusInit call, so
    // all four name the same product.
    return "<BannerAd><BannerAdProductContainer version=\"1.0\" name=\"bannerAds\"><BannerAdProduct guid=\"" +
           std::string(kGuid) + "\" state=\"Active\"><Locale language=\"en\"><Ad>" + images +
           "</Ad></Locale></BannerAdProduct></BannerAdProductContainer></BannerAd>";
}

// libjpeg-turbo alone: the file's bytes into blue-green-red rows.
bool DecodeWithLibjpeg(const std::string& jpeg, std::vector<unsigned char>& pixels)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    // The standard error manager ends the process on a fatal decoding error, so such an error
    // doesn't come back as false.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&info, TRUE);
    // Must stand between reading the header, which sets the default output format, and starting
    // the decompression, which fixes it. This format has 3 bytes a pixel, hence the factor in
    // rowSize: 728 pixels take 2184 bytes.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    const std::size_t rowSize = std::size_t{info.output_width} * 3;
    pixels.resize(rowSize * info.output_height);
    // jpeg_read_scanlines advances output_scanline itself. The loop has to take every row, because
    // jpeg_finish_decompress treats a picture that was not read to its end as an error.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + std::size_t{info.output_scanline} * rowSize;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !pixels.empty();
}

// Shared between Update, which waits, and OnProgress, which reports; lock guards last. The -1
// stands until the first status arrives.
struct Progress {
    std::mutex lock;
    std::condition_variable changed;
    int last = -1;
};

void OnProgress(std::int32_t status, void* context)
{
    auto* progress = static_cast<Progress*>(context);
    // Notifying while the lock is held matters because the Progress lives on Update's stack: the
    // waiter can't return and destroy it before notify_all is done.
    const std::lock_guard guard(progress->lock);
    progress->last = status;
    progress->changed.notify_all();
}

// One update of the session, waited for; true when it succeeded.
bool Update(void* session, AKQProductVersionList* products, ProductTable& table)
{
    Progress progress;
    if (akusUpdateBannerAds(session, products, productTableFill, &table, OnProgress, &progress) != AKUS_OK)
        return false;
    // Locked only after the update call has returned, so a callback made from inside that call
    // can't deadlock. The wait tests last before sleeping, so a final status that came early isn't
    // missed, and other statuses just resume the wait.
    std::unique_lock guard(progress.lock);
    progress.changed.wait(guard, [&] { return progress.last == AKUS_UPDATE_SUCCEEDED || progress.last == AKUS_UPDATE_FAILED; });
    return progress.last == AKUS_UPDATE_SUCCEEDED;
}

} // namespace

int main()
{
    tulk::test::TempHome home(false);
    // Set before the server, the settings and the session are created, so that whichever of them
    // reads these variables sees the temporary folder. The 1 replaces a value inherited from the
    // shell.
    setenv("PROJECTTULK_HOME", home.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    tulk::test::LoopbackServer server;
    if (!server.IsRunning()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    const std::filesystem::path served = home.path() / "served";
    const std::filesystem::path art = home.path() / "art";
    const std::filesystem::path feedPath = home.path() / "feed.xml";
    std::filesystem::create_directories(served);
    // Writes the bytes to disk, registers them with the server under /transfer/ and gives back the
    // full address, so pic1 is served at /transfer/pic1. A refused route gives an empty string,
    // which is checked once for all routes further down.
    const auto serve = [&](const std::string& name, const std::string& bytes) {
        WriteFile(served / name, bytes);
        const std::string route = "/transfer/" + name;
        return server.Command("route " + route + " 200 " + std::to_string(kFileTime) + " @" + (served / name).string()) ==
                       "ok"
                   ? server.HttpUrl(route)
                   : std::string();
    };

    const Bitmap32 photo = PhotoLike();
    const std::string wide = Banner(photo, 728, 90);
    const std::string large = Banner(photo, 1200, 600);
    std::vector<std::string> urls;
    std::string images;
    // Odd ids take the small banner and even ids the large one, 25 of each.
    for (int id = 1; id <= kPictures; ++id) {
        urls.push_back(serve("pic" + std::to_string(id), id % 2 ? wide : large));
        images += ImageXml(id, urls.back());
    }
    // The feed can only be built once the picture addresses are known, yet goes in front: urls[0]
    // is the feed and urls[id] the picture with that id, which the decode loop relies on.
    urls.insert(urls.begin(), serve("feed", Feed(images)));
    if (std::find(urls.begin(), urls.end(), std::string()) != urls.end()) {
        std::fprintf(stderr, "the loopback server took no route\n");
        return 1;
    }
    {
        // The block ends the life of the settings object before akusInit is called with the same
        // guid.
        RegistrySettings settings(u"Artwork\\" + toWide(kGuid));
        settings.writeString(u"artworkUrl", urls.front());
        settings.writeString(u"impressionUrl", ""); // no impressions: the decode alone is timed
        // The benchmark itself later reads and rewrites the file at this path to choose the banner
        // on show.
        settings.writeWideString(u"xmlPath", utf8ToWide(feedPath.string()));
        settings.writeWideString(u"artworkDirectory", utf8ToWide(art.string()));
    }

    // The table points to this row, and the table is handed to the library calls as callback
    // context, so both must live as long as the session is used.
    const ProductRow row{kGuid, 1, "Active", nullptr, "en"};
    ProductTable table{&row, 1, nullptr, nullptr};
    AKQProductVersionList* products = productTableList(&kGuid, 1);
    void* session = nullptr;
    // Update runs only if the session was made. This untimed first update fills the cache that the
    // decode loop reads and that the warm update finds unchanged.
    if (akusInit(&session, kGuid) != AKUS_OK || !Update(session, products, table)) {
        std::fprintf(stderr, "the first update failed\n");
        return 1;
    }

    // Odd image ids are 728 x 90, even ones 1200 x 600: one feed of each
    // size alone in the cache feed path keeps the session on one picture.
    std::printf("A banner handed out by akusGetNextAdToDisplay, per call (best of 5 x %d calls):\n", kDecodeCalls);
    // Keeps the full feed, because the loop below overwrites the file. The lambda closes the
    // stream before the first overwrite.
    const std::string savedFeed = [&] {
        std::ifstream in(feedPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    for (const int id : {1, 2}) {
        WriteFile(feedPath, Feed(ImageXml(id, urls[static_cast<std::size_t>(id)])));
        BannerAdImage* image = nullptr;
        // Makes the session take up the one-picture feed just written, and supplies the size for
        // the printed line. It stays outside the timing.
        if (akusGetCachedAdToDisplay(session, products, productTableFill, &table, &image) != AKUS_OK) {
            std::fprintf(stderr, "banner %d did not decode\n", id);
            return 1;
        }
        const int width = image->width;
        const int height = image->height;
        akusDeallocateImage(image);
        // Each timed call also includes releasing the image, so images don't pile up over 1000
        // calls.
        const double ours = BestPerCall(5, kDecodeCalls, [&] {
            BannerAdImage* next = nullptr;
            const bool ok = akusGetNextAdToDisplay(session, &next) == AKUS_OK;
            akusDeallocateImage(next);
            return ok;
        });
        // The cached picture is named after its image id, 1.jpg for id 1.
        const std::string file = (art / (std::to_string(id) + ".jpg")).string();
        const std::string jpeg = id % 2 ? wide : large;
        // Declared outside the timed calls so that the buffer is reused; after the first decode,
        // resize has nothing to allocate.
        std::vector<unsigned char> pixels;
        const double library = BestPerCall(5, kDecodeCalls, [&] { return DecodeWithLibjpeg(jpeg, pixels); });
        const std::string command = "djpeg -bmp -outfile /dev/null '" + file + "'";
        // With a single round of 50 calls this is a plain average, not a best of several, and it
        // includes starting a shell and a process each time.
        const double djpeg = BestPerCall(1, kToolCalls, [&] { return std::system(command.c_str()) == 0; });
        if (ours < 0 || library < 0 || djpeg < 0) {
            std::fprintf(stderr, "a decode failed\n");
            return 1;
        }
        // Times are in seconds until multiplied by 1e3 here. A ratio below 1 means the banner
        // library was faster: 2 ms against 4 ms prints 0.50.
        std::printf("  %4d x %-3d (%6zu bytes): akusGetNextAdToDisplay %7.3f ms, djpeg %7.3f ms (ratio %.2f), "
                    "libjpeg-turbo in memory %7.3f ms (ratio %.2f)\n",
                    width, height, jpeg.size(), ours * 1e3, djpeg * 1e3, ours / djpeg, library * 1e3, ours / library);
    }
    // Without this the warm update would start from a cached feed of one picture instead of 50.
    WriteFile(feedPath, savedFeed);

    std::printf("A warm update: feed and %d pictures not modified (best of %d):\n", kPictures, kUpdateRounds);
    const double update = BestPerCall(kUpdateRounds, 1, [&] { return Update(session, products, table); });
    // One curl process takes all 51 addresses with the same date condition, and each address gets
    // its own -o. The -f turns HTTP errors into a failing exit code, while "not modified" still
    // counts as success.
    std::string command = "curl -s -f -z '" + std::string(kSinceFileTime) + "'";
    for (const std::string& url : urls)
        command += " -o /dev/null '" + url + "'";
    const double curl = BestPerCall(kUpdateRounds, 1, [&] { return std::system(command.c_str()) == 0; });
    // Released before the results are checked, so a failed update takes this path too.
    akusRelease(session);
    akvDeallocateAKQProductVersionList(products);
    if (update < 0 || curl < 0) {
        std::fprintf(stderr, "a warm update failed\n");
        return 1;
    }
    std::printf("  akusUpdateBannerAds %.1f ms, curl -z of the same %zu addresses %.1f ms, ratio %.2f\n", update * 1e3,
                urls.size(), curl * 1e3, update / curl);
    return 0;
}
