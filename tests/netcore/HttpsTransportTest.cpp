/*
 * Tests how messages, downloads and uploads travel over libcurl: which address a message is sent
 * to, how transfer failures become VNCResult codes, and how connections are reused. LoadDirectory
 * fills the endpoint table from which messages get their address, while DownloadUrlToSink,
 * UrlDownload and PutUpload take a full address. Transfers share one CurlHandlePool, so its limits
 * and CA path reach across calls, and a test that needs another CA path restarts the core first.
 * The server's counters and records tell what really went over the wire.
 */
#include "netcore/directory/HttpsTransport.h"

#include "core/live/LiveDataSink.h"
#include "fuzz/bodies/http/RawReplyServer.h"
#include "netcore/directory/CurlHandlePool.h"
#include "netcore/directory/DownloadUrlToSink.h"
#include "netcore/directory/EndpointTable.h"
#include "netcore/directory/FixedBufferSink.h"
#include "netcore/directory/MemoryDataSource.h"
#include "protocol/AccountMessages.h"
#include "protocol/CsmMessage.h"
#include "protocol/PublicShareMessages.h"
#include "tests/netcore/NetCoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tulk::test {
namespace {

class HttpsTransportTest : public NetCoreTest {
protected:
    // No directory is loaded here, because the variant a test loads decides which endpoints exist.
    void SetUp() override
    {
        NetCoreTest::SetUp();
        StartCore();
    }

    // Exchanges a message of kind T (filled by `fill`) through the transport.
    template <class T, class Fill>
    VNCResult Exchange(Fill fill, csm::message& reply)
    {
        csm::message request;
        request.request = std::make_unique<csm::request>();
        fill(request.request->Add<T>());
        // VNC_OK means that a reply came back and could be read. It may still hold an error answer
        // or no response at all, so callers check reply.response.
        return ExchangeServerMessage(request, reply);
    }

    static void Alice(csm::ClientLogin& login)
    {
        login.Username = "alice";
        login.Password = "wonderland";
    }
};

TEST(MapCurlResultTest, MapsEachFamilyOfFailures)
{
    // A cancelled transfer has a result of its own, and certificate trouble is kept apart from a
    // poor connection; CURLE_SSL_CONNECT_ERROR counts as the latter. CURLE_WRITE_ERROR, which
    // libcurl gives when a write callback takes too few bytes, falls under the general VNC_Error.
    const std::pair<int, VNCResult> cases[] = {
        {CURLE_OK, VNC_OK},
        {CURLE_COULDNT_RESOLVE_PROXY, VNC_CommFailure},
        {CURLE_COULDNT_RESOLVE_HOST, VNC_CommFailure},
        {CURLE_COULDNT_CONNECT, VNC_CommFailure},
        {CURLE_OPERATION_TIMEDOUT, VNC_CommFailure},
        {CURLE_HTTP_POST_ERROR, VNC_CommFailure},
        {CURLE_SSL_CONNECT_ERROR, VNC_CommFailure},
        {CURLE_INTERFACE_FAILED, VNC_CommFailure},
        {CURLE_SEND_ERROR, VNC_CommFailure},
        {CURLE_ABORTED_BY_CALLBACK, VNC_Aborted},
        {51, VNC_SecurityError},
        {CURLE_SSL_CERTPROBLEM, VNC_SecurityError},
        {CURLE_SSL_CIPHER, VNC_SecurityError},
        {CURLE_PEER_FAILED_VERIFICATION, VNC_SecurityError},
        {CURLE_WRITE_ERROR, VNC_Error},
        {CURLE_UNSUPPORTED_PROTOCOL, VNC_Error},
        {CURLE_GOT_NOTHING, VNC_Error},
    };
    for (const auto& [curl, expected] : cases)
        EXPECT_EQ(MapCurlResult(curl), expected) << "libcurl result " << curl;
}

TEST_F(HttpsTransportTest, EndpointsRouteEachMessageIdAndRepliesAreRead)
{
    ASSERT_EQ(LoadDirectory("endpoints"), VNC_OK);

    csm::message login;
    ASSERT_EQ(Exchange<csm::ClientLogin>(Alice, login), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "path"), "/login");
    ASSERT_TRUE(login.response);
    const auto* answer = login.response->Get<csm::ClientLoginResponse>();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->ClientGUID, "A11CE000000000000000000000000001");
    EXPECT_EQ(answer->HomeProxyPort, 5272);
    EXPECT_EQ(Server().Recorded(-1, "header:user-agent"), "VaDRO/2.0.0.1");

    csm::message logoff;
    ASSERT_EQ(Exchange<csm::ClientLogoff>([](auto&) {}, logoff), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "path"), "/logoff");
    EXPECT_NE(logoff.response->Get<csm::ClientLogoffResponse>(), nullptr);

    // No endpoint of its own: the default one, which knows no such request.
    csm::message stats;
    // The exchange succeeds although the server refuses the request: the refusal is a
    // GeneralErrorResponse inside a good reply.
    ASSERT_EQ(Exchange<csm::GetServerStats>([](auto&) {}, stats), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "path"), "/default");
    EXPECT_EQ(Server().Recorded(-1, "element"), "GetServerStats");
    EXPECT_NE(stats.response->Get<csm::GeneralErrorResponse>(), nullptr);
}

TEST_F(HttpsTransportTest, WithoutEndpointsEveryMessageGoesToTheBusinessAddress)
{
    ASSERT_EQ(LoadDirectory("plain"), VNC_OK);
    csm::message login;
    ASSERT_EQ(Exchange<csm::ClientLogin>(Alice, login), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "path"), "/business");
    csm::message logoff;
    ASSERT_EQ(Exchange<csm::ClientLogoff>([](auto&) {}, logoff), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "path"), "/business");
    std::string value;
    ASSERT_TRUE(Core().GetRequiredProperty("ServerURL", value, true));
    EXPECT_EQ(value, Server().HttpUrl("/business"));
}

TEST_F(HttpsTransportTest, MessageWithoutAnyEndpointFailsWithoutARequest)
{
    ASSERT_EQ(LoadDirectory("specific_only"), VNC_OK);
    // Loading the directory was a request too; clearing the counter makes the 0 below speak for
    // the logoff alone.
    ASSERT_EQ(Server().Command("clear"), "ok");
    csm::message logoff;
    EXPECT_EQ(Exchange<csm::ClientLogoff>([](auto&) {}, logoff), VNC_InvalidUrl);
    EXPECT_EQ(Server().Command("count"), "0");
    csm::message empty;
    // A message without a request is turned down as a bad parameter, a different result from the
    // missing address above.
    EXPECT_EQ(ExchangeServerMessage(csm::message{}, empty), VNC_InvalidParameter);
}

TEST_F(HttpsTransportTest, ServerFaultsGiveTheirCodes)
{
    ASSERT_EQ(LoadDirectory("endpoints"), VNC_OK);
    struct Case {
        const char* fault;
        VNCResult expected;
        bool timesOut = false;
    };
    // 9437184 is 9 x 1048576, so one MiB more than the cap. The delay of 5 lies beyond the
    // transferSeconds of 2 set for that case. With no reply at all libcurl gives
    // CURLE_GOT_NOTHING, hence VNC_Error and not VNC_CommFailure.
    const Case cases[] = {
        {"malformed", VNC_SerializationError},
        {"drop", VNC_Error},                // nothing came back
        {"delay 5", VNC_CommFailure, true}, // past the transfer time-out
        {"huge 9437184", VNC_Error},        // a reply past the 8 MiB cap
        {"status500", VNC_ServerError},
    };
    for (const Case& c : cases) {
        // Only the delay meets the fixture's short time-out; the others get
        // the default, so that 8 MiB over TLS arrives on a loaded machine.
        if (!c.timesOut)
            CurlHandlePool::SetLimits({});
        else
            CurlHandlePool::SetLimits({.transferSeconds = 2, .connectSeconds = 5, .stallSeconds = 1});
        ASSERT_EQ(Server().Command(std::string("fault ") + c.fault), "ok");
        csm::message reply;
        EXPECT_EQ(Exchange<csm::ClientLogin>(Alice, reply), c.expected) << c.fault;
    }
    // A reply without its parts is still a reply; judging it is the caller's.
    ASSERT_EQ(Server().Command("fault missing"), "ok");
    csm::message reply;
    EXPECT_EQ(Exchange<csm::ClientLogin>(Alice, reply), VNC_OK);
    EXPECT_FALSE(reply.response);
}

TEST_F(HttpsTransportTest, ServerErrorKeepsTheBodyAndNoRequestIsLogged)
{
    ASSERT_EQ(LoadDirectory("endpoints"), VNC_OK);
    ASSERT_EQ(Server().Command("fault status500"), "ok");
    // Has to be there before the exchange, or the lines logged during it would be missed.
    LogCapture log;
    csm::message reply;
    ASSERT_EQ(Exchange<csm::ClientLogin>([](csm::ClientLogin& login) {
        login.Username = "alice";
        login.Password = "p4ssw0rd-never-logged";
    }, reply),
              VNC_ServerError);
    // libcurl itself saw a good transfer, hence "No error"; the failure is the HTTP status 500.
    EXPECT_TRUE(log.Contains("SendMessage - Server Error: " + Server().HttpsUrl("/login")
                             + " (Err: VNC_ServerError, CURL Error: No error)"));
    EXPECT_FALSE(log.Contains("p4ssw0rd-never-logged"));

    std::string text;
    // On a server error the body is still handed over, for a caller that wants the server's
    // reason.
    EXPECT_EQ(SendMessage("<message/>", 2, text), VNC_ServerError);
    EXPECT_NE(text.find("GeneralErrorResponse"), std::string::npos);
}

TEST_F(HttpsTransportTest, ConnectionsAreKeptBetweenExchanges)
{
    // The directory's handle, released by its pool thread, is the one handed
    // out next, with its connection.
    ASSERT_EQ(LoadDirectory("endpoints"), VNC_OK);
    for (int i = 0; i < 5; ++i) {
        csm::message reply;
        ASSERT_EQ(Exchange<csm::ClientLogoff>([](auto&) {}, reply), VNC_OK);
    }
    // One request for the directory and five logoffs make 6, all over a single connection.
    EXPECT_EQ(Server().Command("count"), "6");
    EXPECT_EQ(Server().Command("connections"), "1");
}

TEST_F(HttpsTransportTest, ReplyTextEndsAtItsFirstZeroByte)
{
    ASSERT_EQ(LoadDirectory("endpoints"), VNC_OK);
    ASSERT_EQ(Server().Command("fault zero"), "ok");
    std::string text;
    ASSERT_EQ(SendMessage("<message/>", 2, text), VNC_OK);
    // The closing tag is 10 characters long, so nothing from the zero byte on may be left in the
    // text.
    EXPECT_EQ(text.substr(text.size() - 10), "</message>");
}

TEST_F(HttpsTransportTest, WrongCertificateAuthorityIsASecurityError)
{
    ASSERT_EQ(LoadDirectory("endpoints"), VNC_OK);
    (void)VadroNetCore::Shutdown(); // the pool reads the CA path once
    StartCore();
    Core().SetProperty("CertificatePath", Server().OtherCaPath());
    // The table is filled by hand, with no per-message endpoints and one default, so that no
    // directory has to be fetched under the other authority.
    GetEndpointTable().Replace({{}, Server().HttpsUrl("/default")});
    std::string text;
    EXPECT_EQ(SendMessage("<message/>", 2, text), VNC_SecurityError);
}

TEST_F(HttpsTransportTest, OnlyWebAddressesAreFetchedAlsoAfterRedirects)
{
    auto sink = RefPtr<CLiveMemSink>::Adopt(new CLiveMemSink);
    ASSERT_EQ(DownloadUrlToSink(Server().HttpUrl("/redirect?to=") + Server().HttpsUrl("/data/10"), sink.get(), nullptr),
              VNC_OK);
    EXPECT_EQ(sink->GetLength(), 10u);
    // Each is tried as a redirect target and as the address itself, since a check on the first
    // address alone would let a redirect through. An /etc/hostname that was followed would leave
    // bytes in the sink, so the length is checked as well.
    for (const char* target : {"file:///etc/hostname", "ftp://127.0.0.1/x", "dict://127.0.0.1/x"}) {
        auto refused = RefPtr<CLiveMemSink>::Adopt(new CLiveMemSink);
        EXPECT_EQ(DownloadUrlToSink(Server().HttpUrl("/redirect?to=") + target, refused.get(), nullptr), VNC_Error)
            << target;
        EXPECT_EQ(DownloadUrlToSink(target, refused.get(), nullptr), VNC_Error) << target;
        EXPECT_EQ(refused->GetLength(), 0u);
    }
}

TEST_F(HttpsTransportTest, DownloadReachesTheLiveSinkBlockByBlock)
{
    auto sink = RefPtr<CLiveMemSink>::Adopt(new CLiveMemSink);
    ASSERT_EQ(DownloadUrlToSink(Server().HttpsUrl("/data/300000"), sink.get(), nullptr), VNC_OK);
    ASSERT_EQ(sink->GetLength(), 300000u);
    EXPECT_EQ(sink->GetTotal(), 300000);
    // Byte i of the served data is i % 256. A step of 4099, which is 16 x 256 + 3, moves the
    // expected value on by 3 each time (0, 3, 6, ...), so the samples don't all fall on the same
    // value.
    for (std::size_t i = 0; i < sink->GetLength(); i += 4099)
        ASSERT_EQ(sink->GetData()[i], static_cast<std::uint8_t>(i % 256)) << i;
    EXPECT_EQ(DownloadUrlToSink(Server().HttpsUrl("/nowhere"), sink.get(), nullptr), VNC_ServerError);
}

TEST_F(HttpsTransportTest, StalledDownloadEndsButASlowOneIsNotCutOff)
{
    auto sink = RefPtr<CLiveMemSink>::Adopt(new CLiveMemSink);
    // The stall limit ends this one: a download is cut when nothing moves for a while, not when it
    // has run for a set time.
    EXPECT_EQ(DownloadUrlToSink(Server().HttpsUrl("/stall"), sink.get(), nullptr), VNC_CommFailure);
    EXPECT_EQ(sink->GetLength(), 4u); // what came before the stall stays

    // Longer than a whole POST may take, but always moving.
    auto slow = RefPtr<CLiveMemSink>::Adopt(new CLiveMemSink);
    EXPECT_EQ(DownloadUrlToSink(Server().HttpsUrl("/slow"), slow.get(), nullptr), VNC_OK);
    EXPECT_EQ(slow->GetLength(), 150u);
}

// Stops a transfer once it has seen some bytes.
class CancelAfterBytes : public IDownloadProgressCallback {
public:
    void OnProgress(int done, int total) override
    {
        seen = done;
        reported = total;
    }
    // Turns true after the first report with bytes in it, so the transfer is under way and its
    // total known when it is stopped.
    bool IsCancelled() override { return seen > 0; }
    int seen = 0;
    int reported = 0;
};

TEST_F(HttpsTransportTest, ProgressIsReportedAndMayCancel)
{
    CancelAfterBytes cancel;
    auto sink = RefPtr<CLiveMemSink>::Adopt(new CLiveMemSink);
    // The address is the one that stalls, so VNC_Aborted instead of VNC_CommFailure shows that the
    // cancel came before the stall limit.
    EXPECT_EQ(DownloadUrlToSink(Server().HttpsUrl("/stall"), sink.get(), &cancel), VNC_Aborted);
    // The total is the announced length, though far fewer bytes arrive.
    EXPECT_EQ(cancel.reported, 1000000);
}

// Keeps the last report.
class ProgressLog : public IDownloadProgressCallback {
public:
    void OnProgress(int done, int total) override
    {
        lastDone = done;
        lastTotal = total;
    }
    bool IsCancelled() override { return false; }
    int lastDone = -1;
    int lastTotal = -1;
};

TEST_F(HttpsTransportTest, UploadProgressCountsTheBytesSent)
{
    const std::string body(200000, 'u');
    MemoryDataSource source(body.data(), static_cast<int>(body.size()), false);
    ProgressLog progress;
    ASSERT_EQ(PutUpload(Server().HttpsUrl("/upload/t"), &source, nullptr, &progress, nullptr, nullptr), VNC_OK);
    // Both numbers are those of the upload; the size of the reply must not take their place.
    EXPECT_EQ(progress.lastTotal, 200000);
    EXPECT_EQ(progress.lastDone, 200000);
}

TEST_F(HttpsTransportTest, PutWithoutSinkDropsTheReply)
{
    ASSERT_EQ(Server().Command("put_reply okcrlf"), "ok");
    const std::string body(3000, 'b');
    MemoryDataSource source(body.data(), static_cast<int>(body.size()), false);
    // Starts below 0, so that a value of 0 or more proves that PutUpload wrote it.
    double speed = -1;
    EXPECT_EQ(PutUpload(Server().HttpsUrl("/upload/t"), &source, nullptr, nullptr, nullptr, &speed), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "length"), "3000");
    EXPECT_GE(speed, 0);
    // The null source is what gets this call refused; the other pointers may be null, as further
    // uploads here show.
    EXPECT_EQ(PutUpload(Server().HttpsUrl("/upload/t"), nullptr, nullptr, nullptr, nullptr, nullptr),
              VNC_InvalidParameter);
}

// A source that does not know its size.
class UnsizedSource : public MemoryDataSource {
public:
    using MemoryDataSource::MemoryDataSource;
    // A negative size stands for unknown, and the upload then can't announce its length.
    std::int64_t GetSize() override { return -1; }
};

TEST_F(HttpsTransportTest, PutOfUnknownSizeIsSentInChunks)
{
    const std::string body(5000, 'c');
    UnsizedSource source(body.data(), static_cast<int>(body.size()), false);
    EXPECT_EQ(PutUpload(Server().HttpsUrl("/upload/t"), &source, nullptr, nullptr, nullptr, nullptr), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "header:transfer-encoding"), "chunked");
    EXPECT_EQ(Server().Recorded(-1, "length"), "5000");
}

TEST_F(HttpsTransportTest, SystemBundleDoesNotTrustTheTestCertificate)
{
    (void)VadroNetCore::Shutdown(); // the pool reads the CA path once
    StartCore();
    Core().SetProperty("CertificatePath", kSystemCertificateBundle);
    auto sink = RefPtr<CLiveMemSink>::Adopt(new CLiveMemSink);
    EXPECT_EQ(DownloadUrlToSink(Server().HttpsUrl("/data/10"), sink.get(), nullptr), VNC_SecurityError);
}

TEST_F(HttpsTransportTest, ShortSinkStopsTheTransfer)
{
    char buffer[16];
    FixedBufferSink sink(buffer, sizeof buffer);
    EXPECT_EQ(UrlDownload(Server().HttpsUrl("/data/100"), &sink, nullptr), VNC_Error);
    // What fits is kept: the first 16 of the 100 bytes are in the buffer, and the rest makes the
    // write fall short, which ends the transfer.
    EXPECT_EQ(sink.GetUsed(), 16);
}

// A reply whose first header line is folded (here onto its status line)
// after an earlier reply: a handle that ran that earlier transfer would read
// its freed last header. Only a sanitizer build sees the read; either way
// the download fails cleanly, after a failed transfer (a redirect circle)
// and after a good one alike.
TEST_F(HttpsTransportTest, AFoldedFirstHeaderReadsNothingOfAnEarlierReply)
{
    RawReplyServer server;
    ASSERT_TRUE(server.IsListening());
    const auto reply = [&server](const std::string& text) {
        server.SetReply(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    const std::string folded(39, 'D');
    // The space after the line end is what folds the line: it marks it as the continuation of the
    // one before.
    const std::string foldedReply =
        "HTTP/1.1 302 Fo\x8b\x91\x9b\xf0\n " + folded + "tc/pacswLocation: " + folded + "tc/pacswd\r\n\r\n";
    // The first reply redirects to the address it came from, so libcurl gives up at its redirect
    // limit; the second is a whole reply with a body of 2 bytes.
    struct Case {
        const char* earlier;
        VNCResult earlierResult;
    };
    // The server closes each connection after its reply, and says so.
    const Case cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: /avatar.png\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", VNC_Error},
        {"HTTP/1.1 200 OK\r\nX-Last: header\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok", VNC_OK},
    };
    for (const Case& c : cases) {
        char buffer[64];
        FixedBufferSink sink(buffer, sizeof buffer);
        reply(c.earlier);
        EXPECT_EQ(UrlDownload(server.Url("/avatar.png"), &sink, nullptr), c.earlierResult) << c.earlier;
        // Shares the buffer with the first sink but counts from 0, so GetUsed speaks for the
        // second download alone.
        FixedBufferSink after(buffer, sizeof buffer);
        reply(foldedReply);
        EXPECT_EQ(UrlDownload(server.Url("/avatar.png"), &after, nullptr), VNC_Error) << c.earlier;
        EXPECT_EQ(after.GetUsed(), 0) << c.earlier;
    }
}

// Each transfer runs on a handle of its own; the connections outlive it, in
// the connection cache released last.
TEST_F(HttpsTransportTest, TransfersAtOnceOpenConnectionsThatLaterTransfersReuse)
{
    // Threads that start their first transfers together share one pool.
    std::vector<CurlHandlePool*> seen(8, nullptr);
    {
        // A std::jthread joins when it is destroyed, so the inner block ends with every slot
        // written. Each thread has its own slot, and seen doesn't grow, so no lock is needed.
        std::vector<std::jthread> threads;
        for (auto& slot : seen)
            threads.emplace_back([&slot] { slot = CurlHandlePool::Instance(); });
    }
    CurlHandlePool* pool = seen.front();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), pool), 8);

    ASSERT_EQ(LoadDirectory("endpoints"), VNC_OK);
    const std::string url = Server().HttpsUrl("/default");
    // CURLOPT_POSTFIELDS keeps the pointer and copies nothing, so the string has to outlive both
    // transfers.
    const std::string body = "<message/>";
    // Both handles are held at once, so the pool can't hand out the same one twice.
    CURL* a = pool->Acquire();
    CURL* b = pool->Acquire();
    ASSERT_TRUE(a && b);
    for (CURL* handle : {a, b}) {
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
        // The unary plus turns the lambda into a plain function pointer, which the variadic
        // curl_easy_setopt needs. Returning size * count says that the bytes were taken; less
        // would end in CURLE_WRITE_ERROR.
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION,
                         +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
        EXPECT_EQ(pool->Perform(handle), CURLE_OK);
    }
    // Until released, a handle is out of reach for the exchanges below.
    pool->Release(a);
    pool->Release(b);
    for (int i = 0; i < 3; ++i) {
        csm::message reply;
        ASSERT_EQ(Exchange<csm::ClientLogoff>([](auto&) {}, reply), VNC_OK);
    }
    // One directory request, two by hand and three logoffs make 6, and two connections carried
    // them all.
    EXPECT_EQ(Server().Command("count"), "6");
    EXPECT_EQ(Server().Command("connections"), "2");
}

} // namespace
} // namespace tulk::test
