/*
 * Checks that the loopback server can be told how to answer hosted-upload requests and that it
 * notes what it received. A test sends a command, exchanges a message or a put through
 * CoreServerExchange, and compares the parsed reply or the server's record with what was chosen.
 * Recorded(-1, ...) reads the latest request, so it has to be asked before the next exchange.
 * Pointers from Get reach into the reply message, which must therefore outlive them.
 */
#include "core/crypto/Crypto.h"
#include "netcore/directory/MemoryDataSource.h"
#include "netcore/directory/UploadSessionClient.h"
#include "protocol/CsmMessage.h"
#include "protocol/UploadCapacityMessages.h"
#include "protocol/UploadSessionMessages.h"
#include "tests/netcore/NetCoreFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace tulk::test {
namespace {

// The loopback server's hosted-upload answers, read back through the
// client's own documents, as a hosted upload's tests will meet them.
class HostedUploadServerTest : public NetCoreTest {
protected:
    void SetUp() override
    {
        NetCoreTest::SetUp();
        StartCore();
        // The exchange is built on the running core, so it can't be made before StartCore;
        // std::optional puts its construction off until here.
        m_exchange.emplace(Core());
        ASSERT_EQ(LoadDirectory("plain"), VNC_OK);
        ASSERT_EQ(Server().Command("hosted_reset"), "ok");
    }

    // Add<T> puts an empty T into the request and hands it to fill, so the caller names T and sets
    // just the fields it cares about. The result tells about the exchange; the answer itself is in
    // reply.
    template <class T, class Fill>
    VNCResult Send(Fill fill, csm::message& reply)
    {
        csm::message request;
        request.request = std::make_unique<csm::request>();
        fill(request.request->Add<T>());
        return m_exchange->Exchange(request, reply);
    }

    // A failed exchange is noted but doesn't stop the test, and the reply may then have no
    // response. The message is returned whole because the answers read from it belong to it.
    std::unique_ptr<csm::message> Capacity()
    {
        auto reply = std::make_unique<csm::message>();
        EXPECT_EQ(Send<csm::GetUploadCapacity>([](csm::GetUploadCapacity&) {}, *reply), VNC_OK);
        return reply;
    }

    // Through the core SetUp started.
    std::optional<CoreServerExchange> m_exchange;
};

TEST_F(HostedUploadServerTest, CapacityAnswersTheVariantsAndNumbersTheTestChose)
{
    ASSERT_EQ(Server().Command("hosted_size ImageSmallPreview 400 300"), "ok");
    ASSERT_EQ(Server().Command("hosted_clip AudioClip 64000 15000"), "ok");
    auto full = Capacity();
    ASSERT_TRUE(full->response);
    const auto* answer = full->response->Get<csm::GetUploadCapacityResponse>();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->AllowedMediaPerAlbum, 100);
    ASSERT_TRUE(answer->ImageUploadCapacity && answer->VideoUploadCapacity && answer->AudioUploadCapacity);
    const auto& image = *answer->ImageUploadCapacity;
    // Parts that were left out are null, so they are checked before the sizes behind them are
    // read.
    ASSERT_TRUE(image.ImageThumb && image.ImageSmallPreview && image.ImageLargePreview);
    EXPECT_EQ(image.ImageSmallPreview->Size->x, 400);
    EXPECT_EQ(image.ImageSmallPreview->Size->y, 300);
    ASSERT_TRUE(answer->VideoUploadCapacity->VideoClip);
    ASSERT_TRUE(answer->AudioUploadCapacity->AudioClip);
    EXPECT_EQ(answer->AudioUploadCapacity->AudioClip->Bitrate, 64000);
    EXPECT_EQ(answer->AudioUploadCapacity->AudioClip->MaxRunningTime, 15000);

    // This variant leaves out ImageLargePreview and VideoClip and keeps VideoThumb; no_video below
    // leaves out the video part whole.
    ASSERT_EQ(Server().Command("hosted_capacity no_il_vc"), "ok");
    auto optional = Capacity();
    answer = optional->response->Get<csm::GetUploadCapacityResponse>();
    ASSERT_NE(answer, nullptr);
    EXPECT_FALSE(answer->ImageUploadCapacity->ImageLargePreview);
    EXPECT_FALSE(answer->VideoUploadCapacity->VideoClip);
    EXPECT_TRUE(answer->VideoUploadCapacity->VideoThumb);

    ASSERT_EQ(Server().Command("hosted_capacity no_video"), "ok");
    auto noVideo = Capacity();
    answer = noVideo->response->Get<csm::GetUploadCapacityResponse>();
    ASSERT_NE(answer, nullptr);
    EXPECT_FALSE(answer->VideoUploadCapacity);
    EXPECT_TRUE(answer->AudioUploadCapacity);
}

TEST_F(HostedUploadServerTest, InquiryAnswersTheAskedOrChosenIdsAndInvitationsGetTickets)
{
    // Asks for the same three ids on each call, so a different answer can come only from the
    // command sent in between.
    const auto inquire = [this](csm::message& reply) {
        return Send<csm::UploadInquiryRequest>(
            [](csm::UploadInquiryRequest& inquiry) {
                for (const char* id : {"IT0", "IS0", "VC3"}) {
                    auto file = std::make_unique<csm::UploadInquiryFile>();
                    file->ID = id;
                    file->FileGUID = "0123456789ABCDEF0123456789ABCDEF";
                    file->PreviewDescriptor = "d41d8cd98f00b204e9800998ecf8427e";
                    inquiry.Files.push_back(std::move(file));
                }
            },
            reply);
    };
    csm::message all;
    ASSERT_EQ(inquire(all), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "ids"), "IT0 IS0 VC3");
    const auto* answer = all.response->Get<csm::UploadInquiryResponse>();
    ASSERT_TRUE(answer && answer->RequiredFiles);
    EXPECT_EQ(answer->RequiredFiles->IDs, (std::vector<std::string>{"IT0", "IS0", "VC3"}));

    // XX9 was not among the asked ids. The server returns it all the same, and drops IT0 and VC3,
    // so a client can be tried with an answer that doesn't match its question.
    ASSERT_EQ(Server().Command("hosted_required IS0 XX9"), "ok");
    csm::message chosen;
    ASSERT_EQ(inquire(chosen), VNC_OK);
    answer = chosen.response->Get<csm::UploadInquiryResponse>();
    ASSERT_TRUE(answer && answer->RequiredFiles);
    EXPECT_EQ(answer->RequiredFiles->IDs, (std::vector<std::string>{"IS0", "XX9"}));

    csm::message invited;
    ASSERT_EQ(Send<csm::InviteUpload>([](csm::InviteUpload& invite) { invite.PersonalMessage = "hello"; },
                                      invited),
              VNC_OK);
    const auto* ticket = invited.response->Get<csm::InviteUploadResponse>();
    ASSERT_NE(ticket, nullptr);
    EXPECT_EQ(ticket->UploadSessionTicket, Server().Recorded(-1, "ticket"));
    // Looks at the XML as the server received it, without the client's own reader in between.
    EXPECT_NE(Server().Recorded(-1, "document").find("<PersonalMessage>hello</PersonalMessage>"), std::string::npos);
}

TEST_F(HostedUploadServerTest, PutsAreRecordedWithDigestsAndTheEndCanBeMadeToFail)
{
    UploadSessionClient client("TICKET-7", *m_exchange);
    ASSERT_EQ(client.Start(), VNC_OK);
    const std::string bytes(5000, 'h');
    std::string digest;
    // The digest is worked out on this side too; equal values and a length of 5000 show that the
    // body arrived whole.
    ASSERT_TRUE(ComputeMD5Hex(bytes.data(), bytes.size(), digest));
    ASSERT_EQ(Server().Command("put_delay 0.2"), "ok");
    MemoryDataSource first(bytes.data(), static_cast<int>(bytes.size()), false);
    ASSERT_EQ(client.PutItem(&first, "IT0", nullptr), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "header:x-vadro-session-token"), "TICKET-7");
    EXPECT_EQ(Server().Recorded(-1, "header:x-vadro-item-token"), "IT0");
    EXPECT_EQ(Server().Recorded(-1, "length"), "5000");
    EXPECT_EQ(Server().Recorded(-1, "digest"), digest);

    ASSERT_EQ(Server().Command("put_delay 0"), "ok");
    ASSERT_EQ(Server().Command("put_reply drop"), "ok");
    // A fresh source, since the first one has been read to its end.
    MemoryDataSource second(bytes.data(), static_cast<int>(bytes.size()), false);
    EXPECT_NE(client.PutItem(&second, "IS0", nullptr), VNC_OK);
    ASSERT_EQ(Server().Command("put_reply"), "ok");

    ASSERT_EQ(Server().Command("hosted_end_fail on"), "ok");
    // End(true) sends completion 0000 and End(false) sends 0001. The failing call still reached
    // the server, as its record shows, and End can be called again afterwards.
    EXPECT_NE(client.End(true), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "completion"), "0000");
    ASSERT_EQ(Server().Command("hosted_end_fail off"), "ok");
    EXPECT_EQ(client.End(false), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "completion"), "0001");
}

} // namespace
} // namespace tulk::test
