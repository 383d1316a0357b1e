// A member's public search answered with 500 results: from the search bar's
// Start to the last hit in the search album, in a headless client signed in
// through the loopback server, against the curl command line tool posting
// the same "PublicSearch" to the same server (a process and a TLS handshake
// each time, the reply written to /dev/null). Five runs each; prints the
// medians and their ratio. The album's painting is not part of it.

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
                                   {"PROJECTTULK_HOME=" + home.path().string()});
    if (client.NextAnswer() != "READY" || client.Command("signin") != "ok 3") {
        std::fprintf(stderr, "the client did not sign in\n");
        return 1;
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

    const double ours = Median(clientSeconds);
    const double theirs = Median(curlSeconds);
    std::printf("client search, %d results: median %.1f ms of %d runs\n", kResults, ours * 1000, kRuns);
    std::printf("curl, the same request:    median %.1f ms of %d runs\n", theirs * 1000, kRuns);
    std::printf("ratio client / curl: %.2f\n", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
