// A member's public search answered with 500 results, in a client signed in
// through the loopback server: from the search bar's Start to the first
// page of the thumbnail view painted with the 500 hits in it (the program's
// main window, offscreen, its workspace's search pane open; the album pane
// selects the new search album and the view shows it), and, headless, from
// Start to the last hit in the search album. Beside them the curl command
// line tool posts the same "PublicSearch" to the same server (a process and
// a TLS handshake each time, the reply written to /dev/null). Five runs
// each; prints the medians and their ratios.

#include "tests/support/BuildPaths.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kResults = 500;
constexpr const char* kMember = "CA401000000000000000000000000003";
constexpr const char* kRequest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><message><request><PublicSearch><TextSearch><Text>lighthouse</Text>"
    "<ContentType>0001</ContentType></TextSearch><SearchVersion>0001</SearchVersion>"
    "<IsFirewalled>false</IsFirewalled><RatingFlag>0001</RatingFlag></PublicSearch></request></message>";

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The number of hits of the newest album of that name; -1 without one.
int HitCount(tulk::test::PeerProgram& client, const std::string& album)
{
    std::istringstream words(client.Command("found " + album));
    std::string ok;
    int count = -1;
    return words >> ok >> count && ok == "ok" ? count : -1;
}

} // namespace

int main()
{
    using Clock = std::chrono::steady_clock;
    tulk::test::LoopbackServer server;
    if (!server.IsRunning() ||
        server.Command("public_fill " + std::string(kMember) + " " + std::to_string(kResults) + " lighthouse") !=
            "ok") {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    tulk::test::TempHome home(false);
    tulk::test::PeerProgram client({tulk::test::BuildPath("SEARCH_CLIENT"), server.HttpsUrl("/member/bob/directory"),
                                    server.CaPath(), "bob", "builder"},
                                   {"PROJECTTULK_HOME=" + home.path().string(), "QT_QPA_PLATFORM=offscreen"});
    if (client.NextAnswer() != "READY" || client.Command("signin") != "ok 3") {
        std::fprintf(stderr, "the client did not sign in\n");
        return 1;
    }

    // The window's time is measured in the client, from the click on Start
    // to the painted page.
    std::vector<double> paintSeconds;
    for (int run = 0; run < kRuns; ++run) {
        std::istringstream answer(client.Command("paint " + std::to_string(kResults) + " lighthouse"));
        std::string ok;
        int items = 0;
        long long microseconds = 0;
        if (!(answer >> ok >> items >> microseconds) || ok != "ok" || items != kResults) {
            std::fprintf(stderr, "the view did not show the results: %s\n", answer.str().c_str());
            return 1;
        }
        paintSeconds.push_back(static_cast<double>(microseconds) / 1e6);
    }

    const std::string album = "lighthouse - Project Tulk Network";
    std::vector<double> clientSeconds;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        if (client.Command("search net lighthouse") != "ok")
            return 1;
        const auto limit = start + std::chrono::seconds(90);
        int hits = 0;
        while ((hits = HitCount(client, album)) != kResults && Clock::now() < limit) {
        }
        if (hits != kResults) {
            std::fprintf(stderr, "the search found %d\n", hits);
            return 1;
        }
        clientSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }

    const std::string body = (home.path() / "search.xml").string();
    std::ofstream(body) << kRequest;
    const std::string curl = "curl -s --fail -o /dev/null --cacert '" + server.CaPath() + "' --data-binary '@" + body +
                             "' '" + server.HttpsUrl("/member/bob/default") + "'";
    std::vector<double> curlSeconds;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        if (std::system(curl.c_str()) != 0) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        curlSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    (void)client.Stop();

    const double painted = Median(paintSeconds);
    const double headless = Median(clientSeconds);
    const double theirs = Median(curlSeconds);
    std::printf("Start to first painted page, %d results: median %.1f ms of %d runs\n", kResults, painted * 1000,
                kRuns);
    std::printf("Start to last hit in the album (headless): median %.1f ms of %d runs\n", headless * 1000, kRuns);
    std::printf("curl, the same request:                    median %.1f ms of %d runs\n", theirs * 1000, kRuns);
    std::printf("ratio painted page / curl: %.2f\n", theirs > 0 ? painted / theirs : 0.0);
    std::printf("ratio headless / curl:     %.2f\n", theirs > 0 ? headless / theirs : 0.0);
    return 0;
}
