/*
 * Runs upload sessions against the loopback server: Start obtains an endpoint for a ticket,
 * PutItem sends a data source there over HTTP, and End reports completion. The tests read back
 * what the server recorded and what reached the log, and they switch the server to faulty replies
 * to see which error each call returns. CheckServerReply, which judges a reply's result and
 * content, is tested on hand-built messages without a server.
 */
#include "netcore/directory/UploadSessionClient.h"

#include "netcore/directory/CheckServerReply.h"
#include "netcore/directory/MemoryDataSource.h"
#include "protocol/CsmMessage.h"
#include "tests/netcore/NetCoreFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tulk::test {
namespace {

class UploadSessionClientTest : public NetCoreTest {
protected:
    void SetUp() override
    {
        NetCoreTest::SetUp();
        StartCore();
        // Constructed late because it needs Core(), which is available only after StartCore.
        m_exchange.emplace(Core());
        ASSERT_EQ(LoadDirectory("plain"), VNC_OK);
    }

    // Through the core SetUp started.
    std::optional<CoreServerExchange> m_exchange;
};

TEST_F(UploadSessionClientTest, SessionPutsItemsWithBothTokensAndEnds)
{
    UploadSessionClient client("TICKET-42", *m_exchange);
    ASSERT_EQ(client.Start(), VNC_OK);
    EXPECT_EQ(client.GetEndpoint(), Server().HttpsUrl("/upload/TICKET-42"));

    const std::string picture(70000, 'p');
    MemoryDataSource source(picture.data(), static_cast<int>(picture.size()), true);
    // Starts below zero, so the check for a positive speed proves that PutItem wrote it.
    double speed = -1;
    ASSERT_EQ(client.PutItem(&source, "ITEM-1", &speed), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "method"), "PUT");
    EXPECT_EQ(Server().Recorded(-1, "header:x-vadro-session-token"), "TICKET-42");
    EXPECT_EQ(Server().Recorded(-1, "header:x-vadro-item-token"), "ITEM-1");
    EXPECT_EQ(Server().Recorded(-1, "length"), "70000");
    EXPECT_GT(speed, 0);

    ASSERT_EQ(client.End(true), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "completion"), "0000");
    // true is sent as 0000 and false as 0001; a second End in the same session is accepted.
    ASSERT_EQ(client.End(false), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "completion"), "0001");
}

TEST_F(UploadSessionClientTest, ReplyBodiesAreLoggedTrimmedOfLineFeedsAndCut)
{
    UploadSessionClient client("T", *m_exchange);
    ASSERT_EQ(client.Start(), VNC_OK);
    const std::string prefix = "HTTP PUT " + client.GetEndpoint() + " - Response: ";
    // A source is read once: each put gets its own.
    MemoryDataSource first("abc", 3, false);
    MemoryDataSource second("abc", 3, false);
    MemoryDataSource third("abc", 3, false);

    ASSERT_EQ(Server().Command("put_reply okcrlf"), "ok");
    LogCapture log;
    ASSERT_EQ(client.PutItem(&first, "I", nullptr), VNC_OK);
    EXPECT_TRUE(log.Contains(prefix + "OK\r"));
    // Needed beside the check above, which would also match a line ending in "OK\r\n": the
    // carriage return stays and the line feed goes.
    EXPECT_FALSE(log.Contains(prefix + "OK\r\n"));

    // A long reply still means a stored upload; only its start is logged.
    ASSERT_EQ(Server().Command("put_reply big"), "ok");
    ASSERT_EQ(client.PutItem(&second, "I", nullptr), VNC_OK);
    EXPECT_TRUE(log.Contains(prefix + std::string(2047, 'R')));
    // Together the two checks fix the cut at exactly 2047 characters: that many are logged, one
    // more is not.
    EXPECT_FALSE(log.Contains(std::string(2048, 'R')));

    ASSERT_EQ(Server().Command("put_reply status500"), "ok");
    EXPECT_EQ(client.PutItem(&third, "I", nullptr), VNC_ServerError);
    // A failed put logs the reply's body as well as the error.
    EXPECT_TRUE(log.Contains(prefix + "no room"));
    EXPECT_TRUE(log.Contains("HTTP PUT " + client.GetEndpoint() + " - Error: VNC_ServerError"));
}

TEST_F(UploadSessionClientTest, FailuresOfStartAndEndAreServerErrors)
{
    UploadSessionClient noTicket("", *m_exchange);
    EXPECT_EQ(noTicket.Start(), VNC_ServerError); // the server answers a general error
    MemoryDataSource source("abc", 3, false);
    EXPECT_EQ(noTicket.PutItem(&source, "I", nullptr), VNC_Error); // no endpoint yet

    UploadSessionClient client("T", *m_exchange);
    // One fault serves both calls. End runs although Start failed, and must still report a server
    // error.
    for (const char* fault : {"missing", "malformed", "status500"}) {
        ASSERT_EQ(Server().Command(std::string("fault ") + fault), "ok");
        EXPECT_EQ(client.Start(), VNC_ServerError) << fault;
        EXPECT_EQ(client.End(true), VNC_ServerError) << fault;
    }
    EXPECT_EQ(client.GetEndpoint(), "");
}

TEST(CheckServerReplyTest, JudgesResultResponseAndGeneralError)
{
    csm::message reply;
    EXPECT_FALSE(CheckServerReply(VNC_CommFailure, reply));
    LogCapture log;
    // A good result is not enough: without a response the reply is rejected and the missing
    // element logged.
    EXPECT_FALSE(CheckServerReply(0, reply));
    EXPECT_TRUE(log.Contains("Missing required element: response"));

    reply.response = std::make_unique<csm::response>();
    reply.response->Add<csm::ACK>();
    EXPECT_TRUE(CheckServerReply(0, reply));

    // The logged codes and texts come from the ACK's error list, not from this element, and are
    // joined without a separator: "Bad password" runs straight into "Code: 7".
    reply.response->Add<csm::GeneralErrorResponse>();
    auto& first = reply.response->Get<csm::ACK>()->AddError();
    first.ErrorCode = 4002;
    first.ErrorDescription = "Bad password";
    reply.response->Get<csm::ACK>()->AddError().ErrorCode = 7;
    EXPECT_FALSE(CheckServerReply(0, reply));
    EXPECT_TRUE(log.Contains("GeneralErrorResponse from server: Code: 4002 - Err: Bad passwordCode: 7"));
}

} // namespace
} // namespace tulk::test
