#include "adbanner/support/HttpTransfer.h"
#include "adbanner/support/StringUtils.h"
#include "fuzz/bodies/http/RawReplyServer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using tulk::test::LoopbackServer;

constexpr std::int64_t kFileTime = 1500000000;

// SSL_CERT_FILE for the life of the object; unset by default.
class ScopedBundle {
public:
    explicit ScopedBundle(const std::string& file) { setenv("SSL_CERT_FILE", file.c_str(), 1); }
    ~ScopedBundle() { unsetenv("SSL_CERT_FILE"); }
    ScopedBundle(const ScopedBundle&) = delete;
    ScopedBundle& operator=(const ScopedBundle&) = delete;
};

// What a progress function was told.
struct Progress {
    std::vector<std::pair<double, double>> calls;
    std::int32_t answer = 0;
};

std::int32_t Record(void* context, double done, double total)
{
    auto* progress = static_cast<Progress*>(context);
    progress->calls.emplace_back(done, total);
    return progress->answer;
}

class HttpTransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<LoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(Server().IsRunning());
        ASSERT_EQ(Server().Command("clear"), "ok");
        m_transfer.initialize();
    }
    void TearDown() override { m_transfer.cleanup(); }

    static LoopbackServer& Server() { return *s_server; }

    // A route of `size` bytes at /transfer/<name>; its URL.
    static std::string Route(const std::string& name, const std::string& status, const std::string& mtime,
                             std::size_t size, const char* extra = "")
    {
        EXPECT_EQ(Server().Command("route /transfer/" + name + " " + status + " " + mtime + " " +
                                   std::to_string(size) + " " + extra),
                  "ok");
        return Server().HttpUrl("/transfer/" + name);
    }

    std::u16string Path(const std::string& name) const { return utf8ToWide((m_folder.path() / name).string()); }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_folder.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_folder.path() / name, std::ios::binary) << bytes;
    }

    std::size_t FileCount() const
    {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
            ++count;
        return count;
    }

    // The body the routes send: bytes 0, 1, ... 255, 0, ...
    static std::string Pattern(std::size_t size)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i % 256);
        return bytes;
    }

    TransferBuffer Get(const std::string& url, std::int64_t since, TransferStatus& status, std::int64_t& time,
                       bool verifyPeer = true)
    {
        return m_transfer.downloadToMemory(url, since, verifyPeer, status, time);
    }

    static std::unique_ptr<LoopbackServer> s_server;
    tulk::test::TempHome m_folder{false};
    HttpTransfer m_transfer;
};

std::unique_ptr<LoopbackServer> HttpTransferTest::s_server;

// A 304, or a file time not later than the one given, is not modified and
// leaves the caller's time; otherwise the server's time (-1 for none) comes back.
TEST_F(HttpTransferTest, ConditionalGetsAndFileTimes)
{
    const std::string feed = Route("feed", "200", std::to_string(kFileTime), 100);
    TransferStatus status = transferFailed;
    std::int64_t time = 77;
    const std::string body = Pattern(100);
    EXPECT_EQ(Get(feed, 0, status, time).bytes, std::vector<char>(body.begin(), body.end()));
    EXPECT_EQ(status, transferOk);
    EXPECT_EQ(time, 77);
    EXPECT_EQ(Server().Recorded(-1, "header:if-modified-since"), "none");

    EXPECT_TRUE(Get(feed, kFileTime, status, time).bytes.empty());
    EXPECT_EQ(status, transferNotModified);
    EXPECT_EQ(time, 77);
    EXPECT_EQ(Server().Recorded(-1, "header:if-modified-since"), "Fri, 14 Jul 2017 02:40:00 GMT");

    EXPECT_EQ(Get(feed, kFileTime - 1, status, time).bytes.size(), 100u);
    EXPECT_EQ(status, transferOk);
    EXPECT_EQ(time, kFileTime);

    // The server ignores the condition; its file time decides.
    const std::string same = Route("same", "200", std::to_string(kFileTime), 10, "noims");
    time = 77;
    Get(same, kFileTime, status, time);
    EXPECT_EQ(status, transferNotModified);
    EXPECT_EQ(time, 77);

    const std::string undated = Route("undated", "200", "-", 5);
    Get(undated, 10, status, time);
    EXPECT_EQ(status, transferOk);
    EXPECT_EQ(time, -1);

    time = 77;
    Get(Server().HttpUrl("/transfer/none"), 10, status, time);
    EXPECT_EQ(status, transferFailed);
    EXPECT_EQ(time, -1);
    EXPECT_EQ(Get(Route("gone", "410", "-", 3), 0, status, time).bytes.size(), 3u); // the body comes all the same
    EXPECT_EQ(status, transferFailed);
}

// One HEAD per URL that has a time; a time above 0 makes its request conditional.
TEST_F(HttpTransferTest, SizeQueryAsksEachUrlWithItsOwnCondition)
{
    const std::string a = Route("a", "200", std::to_string(kFileTime), 10);
    const std::string b = Route("b", "200", std::to_string(kFileTime), 20);
    std::vector<TransferStatus> statuses;
    std::vector<std::int64_t> times{kFileTime, 0};
    m_transfer.querySizes({a, b, a}, statuses, times, true);
    EXPECT_EQ(statuses, (std::vector<TransferStatus>{transferNotModified, transferOk}));
    EXPECT_EQ(times, (std::vector<std::int64_t>{kFileTime, 0}));
    ASSERT_EQ(Server().Command("count"), "2");
    EXPECT_EQ(Server().Recorded(0, "method"), "HEAD");
    EXPECT_NE(Server().Recorded(0, "header:if-modified-since"), "none");
    EXPECT_EQ(Server().Recorded(1, "method"), "HEAD");
    EXPECT_EQ(Server().Recorded(1, "header:if-modified-since"), "none");

    statuses.clear();
    times = {kFileTime - 5, 1};
    m_transfer.querySizes({a, Server().HttpUrl("/transfer/none")}, statuses, times, true);
    EXPECT_EQ(statuses, (std::vector<TransferStatus>{transferOk, transferFailed}));
    EXPECT_EQ(times, (std::vector<std::int64_t>{kFileTime, -1}));
}

// The size query's total and the bytes done before the current download
// reach the progress function; a URL not modified is not fetched.
TEST_F(HttpTransferTest, DownloadsReportDoneBytesPlusTheCurrentDownload)
{
    const std::string small = Route("small", "200", std::to_string(kFileTime), 1000);
    const std::string large = Route("large", "200", std::to_string(kFileTime), 3000);
    const std::string same = Route("same", "200", std::to_string(kFileTime), 50);
    Write("same", "kept");
    Progress progress;
    std::vector<TransferStatus> statuses{transferFailed};
    std::vector<std::int64_t> times{kFileTime - 1, 0, kFileTime};
    m_transfer.downloadToFiles({small, large, same}, {Path("small"), Path("large"), Path("same")}, statuses,
                               &times, true, &Record, &progress);
    EXPECT_EQ(statuses, (std::vector<TransferStatus>{transferOk, transferOk, transferNotModified}));
    EXPECT_EQ(times, (std::vector<std::int64_t>{kFileTime, 0, kFileTime}));
    EXPECT_EQ(Read("small"), Pattern(1000));
    EXPECT_EQ(Read("large"), Pattern(3000));
    EXPECT_EQ(Read("same"), "kept");
    EXPECT_EQ(FileCount(), 3u);

    ASSERT_FALSE(progress.calls.empty());
    bool sawSecond = false;
    for (const auto& [done, total] : progress.calls) {
        EXPECT_EQ(total, 4000.0); // 1000 + 3000: the 304 sent no length
        EXPECT_LE(done, 4000.0);
        sawSecond = sawSecond || done > 1000.0;
    }
    EXPECT_TRUE(sawSecond);
    EXPECT_EQ(progress.calls.back().first, 4000.0);

    // Without times nothing is conditional and no time is reported back.
    statuses.clear();
    m_transfer.downloadToFiles({same}, {Path("same")}, statuses, nullptr, true, &Record, &progress);
    EXPECT_EQ(statuses, std::vector<TransferStatus>{transferOk});
    EXPECT_EQ(Read("same"), Pattern(50));
}

// A stopped download, one without a progress function, a 404 and a stalled
// body all leave the destination as it was, and no temporary file.
TEST_F(HttpTransferTest, StoppedAndFailedDownloadsKeepTheDestination)
{
    const std::string file = Route("file", "200", "-", 100000);
    Write("dest", "old");
    Progress stop;
    stop.answer = 1;
    std::vector<TransferStatus> statuses;
    m_transfer.downloadToFiles({file}, {Path("dest")}, statuses, nullptr, true, &Record, &stop);
    EXPECT_EQ(statuses, std::vector<TransferStatus>{transferCancelled});
    EXPECT_EQ(stop.calls.size(), 1u);
    m_transfer.downloadToFiles({file}, {Path("dest")}, statuses, nullptr, true, nullptr, nullptr);
    EXPECT_EQ(statuses, std::vector<TransferStatus>{transferCancelled});

    TransferLimits limits;
    limits.lowSpeedBytesPerSecond = 1000;
    limits.lowSpeedSeconds = 1;
    m_transfer.setLimits(limits);
    Progress go;
    const std::string stalled = Route("stalled", "stall", "-", 100000);
    m_transfer.downloadToFiles({Server().HttpUrl("/transfer/none"), stalled}, {Path("dest"), Path("dest")},
                               statuses, nullptr, true, &Record, &go);
    EXPECT_EQ(statuses, (std::vector<TransferStatus>{transferFailed, transferFailed}));
    EXPECT_EQ(Read("dest"), "old");
    EXPECT_EQ(FileCount(), 1u);

    // A folder that takes no file: the line, and a failure without a download.
    ASSERT_EQ(Server().Command("clear"), "ok");
    ::testing::internal::CaptureStdout();
    m_transfer.downloadToFiles({file}, {Path("no/such/dest")}, statuses, nullptr, true, &Record, &go);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No valid stream provided for writing\n");
    EXPECT_EQ(statuses, std::vector<TransferStatus>{transferFailed});
}

// A body that stops coming, or one longer than the memory limit, fails.
TEST_F(HttpTransferTest, MemoryDownloadsAreBounded)
{
    TransferLimits limits;
    limits.lowSpeedBytesPerSecond = 1000;
    limits.lowSpeedSeconds = 1;
    limits.maxMemoryBytes = 1000;
    m_transfer.setLimits(limits);
    TransferStatus status = transferOk;
    std::int64_t time = 0;
    Get(Route("stalled", "stall", "-", 500), 0, status, time);
    EXPECT_EQ(status, transferFailed);
    EXPECT_LE(Get(Route("big", "200", "-", 1001), 0, status, time).bytes.size(), 1000u);
    EXPECT_EQ(status, transferFailed);
    EXPECT_EQ(Get(Route("fits", "200", "-", 1000), 0, status, time).bytes.size(), 1000u);
    EXPECT_EQ(status, transferOk);

    // Without a handle a job does nothing.
    HttpTransfer idle;
    status = transferNotModified;
    EXPECT_TRUE(idle.downloadToMemory(Route("fits", "200", "-", 1000), 0, true, status, time).bytes.empty());
    EXPECT_EQ(status, transferNotModified);
    std::vector<TransferStatus> statuses;
    idle.downloadToFiles({Server().HttpUrl("/transfer/fits")}, {Path("x")}, statuses, nullptr, true, &Record, nullptr);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(statusFromHttpCode(299), transferOk);
    EXPECT_EQ(statusFromHttpCode(304), transferNotModified);
    EXPECT_EQ(statusFromHttpCode(0), transferFailed);
}

// Addresses that are not http or https fail before any connection is made;
// a redirect is not followed.
TEST_F(HttpTransferTest, OnlyHttpAndHttpsAreFetched)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    const std::string local = (m_folder.path() / "secret").string();
    Write("secret", "secret bytes");
    TransferStatus status = transferOk;
    std::int64_t time = 0;
    for (const std::string& url : {"file://" + local, "ftp://127.0.0.1:" + port + "/x",
                                   "gopher://127.0.0.1:" + port + "/x",
                                   Server().HttpUrl("/redirect?to=file://" + local)}) {
        EXPECT_TRUE(Get(url, 0, status, time).bytes.empty()) << url;
        EXPECT_EQ(status, transferFailed) << url;
    }
    pollfd waiting{listener, POLLIN, 0};
    EXPECT_EQ(poll(&waiting, 1, 0), 0); // nobody connected
    close(listener);

    std::vector<TransferStatus> statuses;
    m_transfer.downloadToFiles({"ftp://127.0.0.1:" + port + "/x"}, {Path("dest")}, statuses, nullptr, true,
                               &Record, nullptr);
    EXPECT_EQ(statuses, std::vector<TransferStatus>{transferFailed});
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "dest"));
}

// The transfers of a job keep their connection (the server counts its TLS
// connections), though each runs on a handle of its own.
TEST_F(HttpTransferTest, AJobsTransfersKeepTheirConnection)
{
    Route("kept", "200", "-", 10);
    const std::string url = Server().HttpsUrl("/transfer/kept");
    const ScopedBundle trusted(Server().CaPath());
    TransferStatus status = transferFailed;
    std::int64_t time = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Get(url, 0, status, time).bytes.size(), 10u);
        EXPECT_EQ(status, transferOk);
    }
    std::vector<TransferStatus> statuses;
    Progress progress;
    m_transfer.downloadToFiles({url, url}, {Path("a"), Path("b")}, statuses, nullptr, true, &Record, &progress);
    EXPECT_EQ(statuses, (std::vector<TransferStatus>{transferOk, transferOk}));
    EXPECT_EQ(Server().Command("connections"), "1");
}

// A reply whose first header line is folded (onto its status line) after a
// good reply: a handle that ran the earlier transfer would read its freed
// last header (only a sanitizer build sees the read). The reply fails.
TEST_F(HttpTransferTest, AFoldedFirstHeaderReadsNothingOfTheReplyBefore)
{
    RawReplyServer server;
    ASSERT_TRUE(server.IsListening());
    const auto reply = [&server](const std::string& text) {
        server.SetReply(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    TransferStatus status = transferFailed;
    std::int64_t time = 0;
    reply("HTTP/1.1 200 OK\r\nX-Last: header\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok");
    EXPECT_EQ(Get(server.Url("/feed.xml"), 0, status, time).bytes.size(), 2u);
    EXPECT_EQ(status, transferOk);
    const std::string folded(39, 'D');
    reply("HTTP/1.1 302 Fo\x8b\x91\x9b\xf0\n " + folded + "tc/pacswLocation: " + folded + "tc/pacswd\r\n\r\n");
    EXPECT_TRUE(Get(server.Url("/feed.xml"), 0, status, time).bytes.empty());
    EXPECT_NE(status, transferOk);
}

// With verification the server's certificate must come from the trusted
// CA; without it (a caller's choice) any certificate goes.
TEST_F(HttpTransferTest, HttpsVerifiesAgainstTheTrustedCa)
{
    Route("secure", "200", "-", 10);
    const std::string url = Server().HttpsUrl("/transfer/secure");
    TransferStatus status = transferFailed;
    std::int64_t time = 0;
    {
        const ScopedBundle trusted(Server().CaPath());
        EXPECT_EQ(Get(url, 0, status, time).bytes.size(), 10u);
        EXPECT_EQ(status, transferOk);
    }
    const ScopedBundle other(Server().OtherCaPath());
    Get(url, 0, status, time);
    EXPECT_EQ(status, transferFailed);
    std::vector<TransferStatus> statuses;
    Progress go;
    m_transfer.downloadToFiles({url}, {Path("dest")}, statuses, nullptr, true, &Record, &go);
    EXPECT_EQ(statuses, std::vector<TransferStatus>{transferFailed});
    Get(url, 0, status, time, false);
    EXPECT_EQ(status, transferOk);
}

} // namespace
