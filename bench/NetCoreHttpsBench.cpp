// 1,000 small server requests over HTTPS to the loopback server: through
// VadroNetCore (queued on its server pool, one request in flight at a time,
// a fresh handle per request in a pooled connection cache), and the same 1,000 bodies posted
// by one run of the curl command line tool, which also keeps its connection.
// Prints both times and their ratio. For scale it also times the least any
// client can do here: one libcurl handle posting the same bodies in a loop on
// the bench's own thread over one warm connection, with no queue, no second
// thread and no XML. The sides take turns three times and the fastest turn of
// each counts, so that a busy machine disturbs the ratio less.

#include "core/live/RefCounted.h"
#include "core/xml/XmlDocument.h"
#include "netcore/directory/CurlHandlePool.h"
#include "netcore/directory/DirectoryResult.h"
#include "netcore/directory/INetworkDirectoryEventHandler.h"
#include "netcore/directory/IServerRequestEventHandler.h"
#include "netcore/VadroNetCore.h"
#include "protocol/CsmMessage.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/NullNetCore.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace {

constexpr int kRequests = 1000;
constexpr int kRounds = 3;

// Counts outcomes (server requests and the directory fetch) and failures.
class Outcomes : public IServerRequestEventHandler, public INetworkDirectoryEventHandler {
public:
    void OnResponse(MixinRefCountedImpl<csm::message>*, MixinRefCountedImpl<csm::message>*) override { Count(true); }
    void OnError(MixinRefCountedImpl<csm::message>*, VNCResult) override { Count(false); }
    void OnDirectoryFetched(const DirectoryResult&) override { Count(true); }
    void OnDirectoryFailed(VNCResult) override { Count(false); }

    // Waits at most a minute for the count; false when it did not come.
    bool WaitFor(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_done >= count; });
    }
    int Failures()
    {
        const std::lock_guard lock(m_mutex);
        return m_failed;
    }

    long AddRef() override { return 1; }
    long Release() override { return 1; }

private:
    void Count(bool ok)
    {
        const std::lock_guard lock(m_mutex);
        ++m_done;
        m_failed += ok ? 0 : 1;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_done = 0;
    int m_failed = 0;
};

RefPtr<MixinRefCountedImpl<csm::message>> Logoff()
{
    auto message = RefPtr<MixinRefCountedImpl<csm::message>>::Adopt(new RefCountImpl<MixinRefCountedImpl<csm::message>>);
    message->request = std::make_unique<csm::request>();
    message->request->Add<csm::ClientLogoff>();
    return message;
}

double Seconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

std::size_t DropReply(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

// kRequests posts of the body through one easy handle whose connection is
// made before the clock starts; negative when a request failed.
double PlainLibcurlLoop(const tulk::test::LoopbackServer& server, const std::string& body)
{
    CURL* handle = curl_easy_init();
    if (!handle)
        return -1;
    const std::string url = server.HttpsUrl("/logoff");
    const std::string ca = server.CaPath();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DropReply);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    bool ok = curl_easy_perform(handle) == CURLE_OK;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; ok && i < kRequests; ++i)
        ok = curl_easy_perform(handle) == CURLE_OK;
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    curl_easy_cleanup(handle);
    return ok ? seconds : -1;
}

} // namespace

int main()
{
    tulk::test::LoopbackServer server;
    if (!server.IsRunning() || server.Command("directory endpoints") != "ok") {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    auto events = RefPtr<IVadroNetEventHandler>::Adopt(new RefCountImpl<tulk::test::NullEventHandler>);
    auto database = RefPtr<IVadroNetDatabase>::Adopt(new RefCountImpl<tulk::test::NullDatabase>);
    VadroNetCore* started = nullptr;
    if (VadroNetCore::Startup(events.get(), database.get(), tulk::test::NoPeerRequests(), Clock::Real(), &started) !=
        VNC_OK)
        return 1;
    VadroNetCore& core = *started;
    core.SetProperty("Version", "2.0.0.1");
    core.SetProperty("CertificatePath", server.CaPath());
    core.SetProperty("NetworkDirectoryURL", server.HttpsUrl("/directory"));
    Outcomes directory;
    if (core.FetchNetworkDirectory(&directory) != VNC_OK || !directory.WaitFor(1) || directory.Failures() != 0) {
        std::fprintf(stderr, "the directory could not be fetched\n");
        return 1;
    }

    // The curl tool's bodies, one file each, for one run of the tool.
    tulk::test::TempHome folder(false);
    std::string body;
    SaveXmlToString(*Logoff(), body);
    const std::string config = (folder.path() / "requests.conf").string();
    {
        std::ofstream out(config);
        for (int i = 0; i < kRequests; ++i) {
            const std::string file = (folder.path() / ("body" + std::to_string(i) + ".xml")).string();
            std::ofstream(file) << body;
            out << "url = \"" << server.HttpsUrl("/logoff") << "\"\n"
                << "data-binary = \"@" << file << "\"\n"
                << "cacert = \"" << server.CaPath() << "\"\n"
                << "output = \"/dev/null\"\n"
                << "silent\nfail\n";
            if (i + 1 < kRequests)
                out << "next\n";
        }
    }

    // The sides take turns, kRounds times; the fastest round of each counts.
    double coreSeconds = 0;
    double curlSeconds = 0;
    double loopSeconds = 0;
    std::string coreCount;
    std::string coreConnections;
    std::string curlCount;
    std::string curlConnections;
    int coreFailures = 0;
    int curlStatus = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto fastest = [round](double& best, double seconds) {
            best = round == 0 ? seconds : std::min(best, seconds);
        };
        (void)server.Command("clear");
        Outcomes outcomes;
        const auto coreStart = std::chrono::steady_clock::now();
        for (int i = 1; i <= kRequests; ++i) {
            if (core.SendServerMessage(Logoff().get(), &outcomes) != VNC_OK || !outcomes.WaitFor(i))
                return 1;
        }
        fastest(coreSeconds, Seconds(std::chrono::steady_clock::now() - coreStart));
        coreCount = server.Command("count");
        coreConnections = server.Command("connections");
        coreFailures += outcomes.Failures();

        const double loop = PlainLibcurlLoop(server, body);
        if (loop < 0)
            return 1;
        fastest(loopSeconds, loop);

        (void)server.Command("clear");
        const auto curlStart = std::chrono::steady_clock::now();
        curlStatus = std::system(("curl -K '" + config + "'").c_str());
        fastest(curlSeconds, Seconds(std::chrono::steady_clock::now() - curlStart));
        curlCount = server.Command("count");
        curlConnections = server.Command("connections");
        if (curlStatus != 0)
            break;
    }
    (void)VadroNetCore::Shutdown();

    std::printf("fastest of %d rounds, the last round's server counts\n", kRounds);
    std::printf("VadroNetCore: %d requests in %.3f s (%s reached the server, %s new connections, %d failed)\n",
                kRequests, coreSeconds, coreCount.c_str(), coreConnections.c_str(), coreFailures);
    std::printf("curl tool:    %d requests in %.3f s (%s reached the server, %s new connections, exit status %d)\n",
                kRequests, curlSeconds, curlCount.c_str(), curlConnections.c_str(), curlStatus);
    std::printf("libcurl loop: %d requests in %.3f s (one handle on this thread, its connection made first)\n",
                kRequests, loopSeconds);
    std::printf("ratio VadroNetCore / curl: %.2f\n", curlSeconds > 0 ? coreSeconds / curlSeconds : 0.0);
    std::printf("ratio libcurl loop / curl: %.2f (for scale: the same server with nothing but libcurl)\n",
                curlSeconds > 0 ? loopSeconds / curlSeconds : 0.0);
    return coreFailures == 0 && curlStatus == 0 ? 0 : 1;
}
