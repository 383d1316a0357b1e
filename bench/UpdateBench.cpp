// The update library (libaku10.so, through its exports) against the curl
// tool, in one run:
// - a 200 MB installer downloaded by akuDownloadProducts (progress reports
//   and all) beside `curl -o` of the same address into a file;
// - a synchronisation that the server answers "not modified" (and the
//   cached feed read again) beside `curl -z` of the feed's address.
// Prints the best time of each over several rounds and the ratios. Run by
// hand: build/bench/update_bench
#include "adbanner/support/RegistrySettings.h"
#include "adbanner/support/StringUtils.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempHome.h"
#include "update/aku10.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

namespace {

// 200 << 20 is 209,715,200 bytes, which still fits the 32-bit downloadSize of the update record.
constexpr std::int64_t kInstallerBytes = 200LL << 20;
constexpr int kDownloadRounds = 3;
constexpr int kSyncRounds = 5;
constexpr int kSyncCalls = 50;
// The same instant as kSinceFileTime, in Unix seconds. Change the two together, or the condition
// that curl -z sends no longer matches the date given to the feed's route.
constexpr std::int64_t kFileTime = 1500000000;
constexpr const char* kSinceFileTime = "Fri, 14 Jul 2017 02:40:00 GMT";

double Seconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// The best of `rounds` runs of `run`, each `calls` calls, per call; -1 when one failed.
double BestPerCall(int rounds, int calls, const std::function<bool()>& run)
{
    // Larger than a real run can take, so the first finished round replaces it.
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) {
            // A single failed call gives up the whole measurement. No elapsed time is negative, so
            // callers test for a result below zero.
            if (!run())
                return -1;
        }
        // The clock spans the whole round and is divided afterwards: 50 calls in 0.1 s count as 2
        // ms each.
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start) / calls);
    }
    return best;
}

// Shared between DownloadList, which waits on it, and OnDownload, which fills it in. Both touch
// last only under lock; -1 stands until the first report comes.
struct Download {
    std::mutex lock;
    std::condition_variable changed;
    int last = -1;
    int reports = 0;
};

void OnDownload(std::int32_t status, std::int32_t, std::int32_t, void* context)
{
    auto* download = static_cast<Download*>(context);
    // Held through notify_all, so the waiter, whose Download lives on its own stack, cannot wake
    // and destroy the condition variable while it is still being signalled.
    const std::lock_guard guard(download->lock);
    ++download->reports;
    download->last = status;
    download->changed.notify_all();
}

// One download of the list, waited for; true when it finished.
bool DownloadList(void* session, ProductUpdateList* list)
{
    Download download;
    akuDownloadProducts(session, list, OnDownload, &download);
    // Locked only after the call above has returned, so a report made during that call can take
    // the lock. One that came before the wait is not lost, as the predicate reads last before
    // sleeping.
    std::unique_lock guard(download.lock);
    // Other statuses wake the thread but leave it waiting; only the two final ones end the wait,
    // which has no time limit.
    download.changed.wait(guard, [&] { return download.last == downloadFinished || download.last == downloadFailed; });
    return download.last == downloadFinished;
}

} // namespace

int main()
{
    tulk::test::TempHome home(false);
    // Set before the settings are written and the session opens, so that code reading these
    // variables finds the temporary home instead of the user's.
    setenv("PROJECTTULK_HOME", home.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    setenv("TMPDIR", home.path().c_str(), 1);
    tulk::test::LoopbackServer server;
    if (!server.IsRunning()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    const std::filesystem::path feedFile = home.path() / "served-feed.xml";
    // The stream is a temporary, so the file is complete and closed at the end of this statement,
    // before a route names it.
    std::ofstream(feedFile, std::ios::binary)
        << "<AutoUpdate><AutoUpdateProductContainer version=\"1.0\" name=\"productUpdates\">"
           "<AutoUpdateProduct zepaProductGUID=\"{A}\" state=\"1\"><AutoUpdateInfo version=\"2.0\"><title>T</title>"
           "<description>D</description><license href=\"\"/><download href=\"x\" size=\"1\"/></AutoUpdateInfo>"
           "</AutoUpdateProduct></AutoUpdateProductContainer></AutoUpdate>";
    // The installer's route is given a byte count, the feed's route the file written above. Both
    // carry kFileTime.
    if (server.Command("route /transfer/installer 200 " + std::to_string(kFileTime) + " " +
                       std::to_string(kInstallerBytes)) != "ok" ||
        server.Command("route /transfer/feed 200 " + std::to_string(kFileTime) + " @" + feedFile.string()) != "ok") {
        std::fprintf(stderr, "the loopback server took no route\n");
        return 1;
    }
    const std::string installerUrl = server.HttpUrl("/transfer/installer");
    const std::string feedUrl = server.HttpUrl("/transfer/feed");
    {
        // Written before akuInit, under a key that ends in the same name, Bench, as the session is
        // opened with.
        RegistrySettings settings(u"AutoUpdate\\Bench");
        settings.writeString(u"versionUrl", feedUrl);
        settings.writeWideString(u"xmlPath", utf8ToWide((home.path() / "feed.xml").string()));
    }
    void* session = nullptr;
    // This first synchronisation is not timed. It has to come before the measured ones, which are
    // meant to find the feed already cached.
    if (akuInit(&session, "Bench") != AKU_OK ||
        akuSynchronizeServerConfiguration(session, nullptr, nullptr) != AKU_OK) {
        std::fprintf(stderr, "the session did not open\n");
        return 1;
    }

    ProductUpdateList* list = akuAllocateProductUpdateList();
    // The record takes plain pointers into these strings, so they must stay alive and unchanged at
    // least until it has been added to the list.
    std::string guid = "{A}", url = installerUrl;
    std::u16string title = u"Installer";
    ProductUpdateRecord record{};
    record.guid = guid.data();
    record.downloadUrl = url.data();
    record.downloadSize = static_cast<std::int32_t>(kInstallerBytes);
    record.title = title.data();
    akuAddProductUpdateListElement(&record, list);

    std::printf("A %lld MB installer (best of %d):\n", static_cast<long long>(kInstallerBytes >> 20), kDownloadRounds);
    const double ours = BestPerCall(kDownloadRounds, 1, [&] { return DownloadList(session, list); });
    const std::string curlFile = (home.path() / "curl-installer").string();
    // With -f an HTTP error becomes a nonzero exit status, which the run below counts as a
    // failure; -s keeps curl's progress display out of the output.
    const std::string curlDownload = "curl -s -f -o '" + curlFile + "' '" + installerUrl + "'";
    // The time includes starting a shell and the curl process.
    const double curl = BestPerCall(kDownloadRounds, 1, [&] { return std::system(curlDownload.c_str()) == 0; });
    if (ours < 0 || curl < 0) {
        std::fprintf(stderr, "a download failed\n");
        return 1;
    }
    // The 200 is kInstallerBytes in MB and has to change with it. A download of 0.5 s prints as
    // 500 ms and 400 MB/s.
    std::printf("  akuDownloadProducts %.0f ms (%.0f MB/s), curl -o %.0f ms (%.0f MB/s), ratio %.2f\n", ours * 1e3,
                200 / ours, curl * 1e3, 200 / curl, ours / curl);

    std::printf("A synchronisation answered \"not modified\", per call (best of %d x %d calls):\n", kSyncRounds,
                kSyncCalls);
    const double sync = BestPerCall(kSyncRounds, kSyncCalls, [&] {
        return akuSynchronizeServerConfiguration(session, nullptr, nullptr) == AKU_OK;
    });
    const std::string curlSync = "curl -s -f -o /dev/null -z '" + std::string(kSinceFileTime) + "' '" + feedUrl + "'";
    const double curlZ = BestPerCall(1, kSyncCalls, [&] { return std::system(curlSync.c_str()) == 0; });
    // Released before the results are tested, so the failure return below needs no clean-up of its
    // own.
    akuDeallocateProductUpdateList(list);
    akuRelease(session);
    if (sync < 0 || curlZ < 0) {
        std::fprintf(stderr, "a synchronisation failed\n");
        return 1;
    }
    std::printf("  akuSynchronizeServerConfiguration %.2f ms, curl -z %.2f ms, ratio %.2f\n", sync * 1e3, curlZ * 1e3,
                sync / curlZ);
    return 0;
}
