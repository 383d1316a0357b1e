// The support library of the product-line libraries against the plain tools,
// in one run:
// - generated feeds of 64 KiB, 256 KiB and 1 MiB read as the feed readers
//   read them (Utf8ToUtf16, XMLParser::parse, delete), beside expat parsing
//   the same bytes with handlers that only count; the ratios between the
//   sizes show how the parse grows (linear is about 4 x per step);
// - a 200 MB download from the loopback server through
//   HttpTransfer::downloadToFiles (size query and GET into a file), beside
//   `curl -o` of the same address.
// Prints the best time of each over several rounds and the ratios. Run by
// hand: build/bench/product_line_support_bench
#include "adbanner/support/HttpTransfer.h"
#include "adbanner/support/StringUtils.h"
#include "adbanner/xml/DOMDocument.h"
#include "adbanner/xml/Utf8ToUtf16.h"
#include "adbanner/xml/XMLParser.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempHome.h"

#include <expat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kParseRounds = 9;
constexpr int kDownloadRounds = 3;
// Decimal megabytes, so that dividing by 1e6 for the speeds gives exactly 200.
constexpr std::size_t kDownloadBytes = 200u * 1000 * 1000;

double Seconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// Returns the fastest round in seconds, or -1 as soon as one round fails. Callers therefore test
// for a negative result before they use the time.
double Best(int rounds, const std::function<bool()>& run)
{
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run())
            return -1;
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}

// A banner feed of about `bytes`: products with images and their click areas.
std::string MakeFeed(std::size_t bytes)
{
    // The feed opens with a UTF-8 byte order mark, so both parsers are given one to deal with.
    std::string feed = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BannerAdList version=\"1.0\">\n";
    // The size is checked only before each product, so the feed ends up somewhat longer than
    // asked. That is why the real size is printed.
    for (int product = 0; feed.size() < bytes; ++product) {
        // Adding the counter to a twelve-digit number keeps the last group of the GUID at twelve
        // digits.
        feed += "  <Product guid=\"{7E5C0A10-0000-4000-8000-" + std::to_string(100000000000 + product) +
                "}\" locale=\"en\" state=\"trial\">\n";
        for (int image = 0; image < 4; ++image) {
            // Four numbers per product keep the ids unique: product 2 has 8 to 11.
            const std::string id = std::to_string(product * 4 + image);
            feed += "    <Image url=\"http://ads.example.test/banners/" + id + ".jpg\" imageId=\"" + id +
                    "\" expiration=\"12/31/2040 23:59:59\">\n"
                    "      <HotSpot url=\"http://ads.example.test/click?id=%IMAGE_ID%&amp;s=1\" xOffset=\"0\" "
                    "yOffset=\"0\" width=\"364\" height=\"90\"/>\n"
                    "      <!--' right half '-->\n"
                    "      <HotSpot url=\"http://ads.example.test/more?id=%IMAGE_ID%\" xOffset=\"364\" "
                    "yOffset=\"0\" width=\"364\" height=\"90\"/>\n"
                    "    </Image>\n";
        }
        feed += "  </Product>\n";
    }
    return feed + "</BannerAdList>\n";
}

// Converts the bytes to UTF-16, parses them into a tree and destroys the tree on return, so the
// buffer, the conversion and the clean-up all fall within the measured time.
bool ParseAsTheReadersDo(const std::string& bytes)
{
    // One unit per byte is always enough: sequences of one to three bytes become one unit, and
    // those of four bytes become two.
    std::vector<char16_t> units(bytes.size());
    bool bom = false;
    const std::int32_t count = Utf8ToUtf16(bytes.data(), static_cast<std::int32_t>(bytes.size()), units.data(),
                                           static_cast<std::int32_t>(units.size()), bom);
    if (count < 0)
        return false;
    XMLParser parser;
    const std::unique_ptr<DOMDocument> document(parser.parse(units.data(), count));
    // A document without a child counts as a failed parse, so an empty tree cannot pass for a fast
    // one.
    return document && document->getFirstChild();
}

// Makes a new parser for each call, as an expat parser handles one document unless it is reset.
// The handlers capture nothing, which lets them convert to C function pointers; the count reaches
// them through the user data.
bool ParseWithExpat(const std::string& bytes)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    long elements = 0;
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(
        parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<long*>(data); },
        [](void*, const XML_Char*) {});
    // The final 1 tells expat that this is the whole document, so an unclosed element is an error.
    const bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok && elements > 0;
}

std::int32_t KeepGoing(void*, double, double)
{
    return 0;
}

} // namespace

int main()
{
    std::printf("Feeds read as the feed readers read them, against expat (best of %d):\n", kParseRounds);
    double previous = 0;
    for (const std::size_t size : {64u << 10, 256u << 10, 1u << 20}) {
        // Made outside the timed calls, and shared by both parsers.
        const std::string feed = MakeFeed(size);
        const double ours = Best(kParseRounds, [&] { return ParseAsTheReadersDo(feed); });
        const double expat = Best(kParseRounds, [&] { return ParseWithExpat(feed); });
        if (ours < 0 || expat < 0) {
            std::fprintf(stderr, "a feed of %zu bytes did not parse\n", feed.size());
            return 1;
        }
        std::printf("  %7zu bytes: XMLParser %8.3f ms, expat %7.3f ms, XMLParser / expat %5.1f", feed.size(),
                    ours * 1e3, expat * 1e3, ours / expat);
        // The first size has nothing before it to compare with.
        if (previous > 0)
            std::printf(", %4.2f x the time of the size before", ours / previous);
        std::printf("\n");
        previous = ours;
    }

    tulk::test::LoopbackServer server;
    // The route is requested only once the server is known to run; it must be there before either
    // side downloads.
    if (!server.IsRunning() ||
        server.Command("route /transfer/big 200 - " + std::to_string(kDownloadBytes)) != "ok") {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    const std::string url = server.HttpUrl("/transfer/big");
    tulk::test::TempHome folder(false);
    const std::filesystem::path ourFile = folder.path() / "ours.bin";
    const std::filesystem::path curlFile = folder.path() / "curl.bin";
    // Each round sets up and cleans up its own transfer within the measured time. It counts only
    // if there is exactly one status, transferOk, and the file has its full length, so a download
    // cut short ends the benchmark instead of looking fast.
    const double ours = Best(kDownloadRounds, [&] {
        HttpTransfer transfer;
        transfer.initialize();
        std::vector<TransferStatus> statuses;
        transfer.downloadToFiles({url}, {utf8ToWide(ourFile.string())}, statuses, nullptr, true, &KeepGoing, nullptr);
        transfer.cleanup();
        return statuses == std::vector<TransferStatus>{transferOk} &&
               std::filesystem::file_size(ourFile) == kDownloadBytes;
    });
    // With -f curl exits with an error on an HTTP failure instead of saving the error page, and -s
    // keeps the progress meter quiet. The time includes starting the shell and curl.
    const std::string command = "curl -s -f -o '" + curlFile.string() + "' '" + url + "'";
    const double curl = Best(kDownloadRounds, [&] {
        return std::system(command.c_str()) == 0 && std::filesystem::file_size(curlFile) == kDownloadBytes;
    });
    if (ours < 0 || curl < 0) {
        std::fprintf(stderr, "a download failed\n");
        return 1;
    }
    const double megabytes = static_cast<double>(kDownloadBytes) / 1e6;
    std::printf("200 MB from the loopback server into a file (best of %d):\n", kDownloadRounds);
    // A ratio above 1 means that HttpTransfer took longer than curl.
    std::printf("  HttpTransfer::downloadToFiles %.3f s (%.0f MB/s), curl -o %.3f s (%.0f MB/s), ratio %.2f\n", ours,
                megabytes / ours, curl, megabytes / curl, ours / curl);
    return 0;
}
