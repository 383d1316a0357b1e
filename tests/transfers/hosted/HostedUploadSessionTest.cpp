#include "core/crypto/Crypto.h"
#include "core/live/CacheStringToPtr.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/inbox/InvitationFrontEnd.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageEncoder.h"
#include "netcore/VadroNetCore.h"
#include "netcore/directory/CurlHandlePool.h"
#include "netcore/directory/EndpointTable.h"
#include "platform/image/Bitmap32.h"
#include "tests/netcore/NetCoreFixture.h"
#include "tests/support/DirectoryReplies.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WaitFor.h"
#include "tests/transfers/hosted/HostedPrepFixture.h"
#include "transfers/hosted/HostedUploadSession.h"
#include "transfers/hosted/HostedUploadThreadPool.h"
#include "transfers/hosted/IHostedUploadHost.h"
#include "transfers/hosted/IHostedUploadSessionProgressCallback.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tulk::test;

namespace {

constexpr char kBatch[] = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
constexpr char kBatchDate[] = "20240301 10:11:12";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The states in the order reported, each step once however often repeated.
class RecordingCallback : public IHostedUploadSessionProgressCallback {
public:
    void OnProgress(int state, int, int, double) override
    {
        if (states.empty() || states.back() != state)
            states.push_back(state);
        if (cancelAt != 0 && state == cancelAt)
            cancelled = true;
    }
    void OnMessage(const std::string& text) override { messages.push_back(text); }
    bool IsCancelled() override { return cancelled; }

    std::vector<int> states;
    std::vector<std::string> messages;
    // The member presses Cancel once this state is reported.
    int cancelAt = 0;
    bool cancelled = false;
};

class RecordingHost : public IHostedUploadHost {
public:
    std::string DisplayFileName(const std::string& fileName) override
    {
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        return "shown " + fileName;
    }
    void InviteUploadFailed(const std::string& batchGuid, const std::string& status) override
    {
        failures.emplace_back(batchGuid, status);
    }
    std::vector<std::pair<std::string, std::string>> failures;
    // The nice value of the thread that ran the invitation.
    int nice = 0;
};

// A profile with pictures, an invitation batch with two invitees, the
// loopback server's hosted answers and a core that reaches it.
class HostedUploadSessionTest : public HostedPrepFixture {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<LoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        HostedPrepFixture::SetUp();
        ASSERT_TRUE(s_server && s_server->IsRunning()) << "the loopback server did not start";
        for (const char* command : {"directory endpoints", "fault none", "put_reply", "put_delay 0", "clear",
                                    "hosted_reset"})
            ASSERT_EQ(s_server->Command(command), "ok") << command;
        GetEndpointTable().Clear();
        auto handler = MakeRefCounted<NullEventHandler>();
        auto database = MakeRefCounted<NullDatabase>();
        ASSERT_EQ(VadroNetCore::Startup(handler.get(), database.get(), Clock::Real()), VNC_OK);
        VadroNetCore& core = *GetVadroNetCore();
        core.SetProperty("Version", "2.0.0.1");
        core.SetProperty("CertificatePath", s_server->CaPath());
        core.SetProperty("NetworkDirectoryURL", s_server->HttpsUrl("/directory"));
        ASSERT_EQ(s_server->Command("directory plain"), "ok");
        const auto replies = MakeRefCounted<DirectoryReplies>();
        ASSERT_EQ(core.FetchNetworkDirectory(replies.get()), VNC_OK);
        ASSERT_TRUE(replies->WaitForCount(1));
        ASSERT_EQ(replies->Results().front(), VNC_OK);

        AddBatch(kBatch, "1");
    }

    // A batch with two invitees whose GUIDs end in the digit.
    static void AddBatch(const std::string& batchGuid, const std::string& digit)
    {
        CT_InviteBatch batch;
        batch.BatchGUID.SetValue(batchGuid);
        batch.BatchDate.SetValue(kBatchDate);
        batch.BatchStatus.SetValue("1001");
        ASSERT_EQ(DB_AddRecord(&batch), 1);
        for (const char* prefix : {"1111111111111111111111111111111", "2222222222222222222222222222222"}) {
            CT_InviteRecord invite;
            invite.BatchGUID.SetValue(batchGuid);
            invite.InviteGUID.SetValue(prefix + digit);
            invite.InviteStatus_Sent.SetValue(1);
            ASSERT_EQ(DB_AddRecord(&invite), 1);
        }
    }

    static std::string BatchStatus(const std::string& batchGuid)
    {
        CT_InviteBatch batch;
        return DB_GetBatchInvite(batchGuid, &batch) == 1 ? batch.BatchStatus.GetValue() : "none";
    }

    void TearDown() override
    {
        (void)VadroNetCore::Shutdown();
        HostedPrepFixture::TearDown();
    }

    // A flat JPEG picture file and its record; returns the GUID.
    std::string AddPicture(const std::string& name, int width, int height, int rotation = 0)
    {
        Bitmap32 bitmap;
        EXPECT_TRUE(bitmap.Create(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = bitmap.Pixel(x, y);
                p[0] = static_cast<std::uint8_t>(x);
                p[1] = static_cast<std::uint8_t>(y);
                p[2] = 90;
            }
        std::size_t length = 0;
        const MallocBytes bytes = CLiveImageEncoder().EncodeBaselineJpeg(bitmap, length, 95);
        std::ofstream(m_home.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(length));
        const std::string guid = AddFileRecord(name, "0001", rotation);
        CT_FileInfo info;
        EXPECT_TRUE(DB_GetFileInfo(guid, &info));
        info.ResX.SetValue(width);
        info.ResY.SetValue(height);
        EXPECT_EQ(DB_UpdateRecordByFirstColumn(&info), 1);
        return guid;
    }

    static HostedUploadRequest Request(const std::string& batchGuid = kBatch)
    {
        HostedUploadRequest request;
        request.recipients = {{0, "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC", "c1"}, {1, "ann@example.org", "c2"}};
        request.personalMessage = "our trip";
        request.inviteCoupon = batchGuid;
        request.inviteType = "0001";
        request.albumGuid = "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD";
        request.albumName = "Trip";
        request.mediaCount = 3;
        return request;
    }

    int Run(const std::vector<std::string>& files, std::vector<HostedUploadFileEntry>* entries = nullptr)
    {
        HostedUploadSession session(files, Request(), &m_callback, &m_host, LoadHostedArt);
        const int result = session.Run();
        if (entries != nullptr)
            *entries = session.Entries();
        return result;
    }

    // The recorded requests of one element (POST) or method (PUT), in order.
    std::vector<int> Requests(const std::string& field, const std::string& value) const
    {
        std::vector<int> found;
        const int count = std::stoi(s_server->Command("count"));
        for (int i = 0; i < count; ++i)
            if (s_server->Recorded(i, field) == value)
                found.push_back(i);
        return found;
    }

    void ExpectBatchFailed(const std::string& status)
    {
        CT_InviteBatch batch;
        ASSERT_EQ(DB_GetBatchInvite(kBatch, &batch), 1);
        EXPECT_EQ(batch.BatchStatus.GetValue(), status);
        CCacheGroupGuidToListPtr invites;
        ASSERT_EQ(DB_FetchContainedInvites(kBatch, &invites), 1);
        ASSERT_EQ(invites.Map().GetCount(), 2u);
        for (const auto& [key, value] : invites.Map()) {
            const auto* invite = static_cast<const CT_InviteRecord*>(value);
            EXPECT_EQ(invite->InviteStatus_Sent.GetValue(), -98) << key;
            EXPECT_EQ(invite->InviteStatus_ActivityDate.GetValue(), kBatchDate) << key;
        }
        EXPECT_EQ(m_host.failures, (std::vector<std::pair<std::string, std::string>>{{kBatch, status}}));
    }

    static std::unique_ptr<LoopbackServer> s_server;
    CLiveImageCache m_imageCache;
    CurrentInstance<IThumbnailImageCache>::Scope m_imageCacheCurrent{m_imageCache};
    RecordingCallback m_callback;
    RecordingHost m_host;
};

std::unique_ptr<LoopbackServer> HostedUploadSessionTest::s_server;

TEST_F(HostedUploadSessionTest, PutsAreTheRequiredItemsWithTheCacheBytesAndTheInvitationDescribesEveryFile)
{
    const std::string first = AddPicture("a.jpg", 640, 480);
    const std::string turned = AddPicture("b.jpg", 400, 300, 90);
    ASSERT_EQ(s_server->Command("hosted_required IS0 IT1 IL1 IT7"), "ok");
    std::vector<HostedUploadFileEntry> entries;
    ASSERT_EQ(Run({first, turned}, &entries), 0);
    EXPECT_EQ(m_callback.states, (std::vector<int>{1, 2, 3, 4, 5, 6, 8}));
    EXPECT_TRUE(m_host.failures.empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_temp)) << "the session's folder is gone";

    EXPECT_EQ(s_server->Recorded(Requests("element", "UploadInquiryRequest").at(0), "ids"),
              "IT0 IS0 IL0 IT1 IS1 IL1");
    // Only what the server asked for and knows: IT7 names no file.
    const std::map<std::string, std::string> wanted{
        {"IS0", entries[0][kEntryPath + HV_IS]}, {"IT1", entries[1][kEntryPath + HV_IT]},
        {"IL1", entries[1][kEntryPath + HV_IL]}};
    const std::vector<int> puts = Requests("method", "PUT");
    ASSERT_EQ(puts.size(), wanted.size());
    for (const int put : puts) {
        const std::string item = s_server->Recorded(put, "header:x-vadro-item-token");
        ASSERT_EQ(wanted.count(item), 1u) << item;
        EXPECT_EQ(s_server->Recorded(put, "header:x-vadro-session-token"), "TICKET-1");
        const std::string bytes = ReadFile(wanted.at(item));
        ASSERT_FALSE(bytes.empty()) << item;
        std::string digest;
        ASSERT_TRUE(ComputeMD5Hex(bytes.data(), bytes.size(), digest));
        EXPECT_EQ(s_server->Recorded(put, "digest"), digest) << item;
        EXPECT_EQ(s_server->Recorded(put, "length"), std::to_string(bytes.size())) << item;
    }
    EXPECT_EQ(s_server->Recorded(Requests("element", "UploadSessionEnd").at(0), "completion"), "0000");

    const std::string document = s_server->Recorded(Requests("element", "InviteUpload").at(0), "document");
    for (const std::string& part :
         {std::string("<PeerGUID>CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC</PeerGUID>"), std::string("<Email>ann@example.org</Email>"),
          std::string("<Name>shown a.jpg</Name>"), std::string("<MediaType>0001</MediaType>"),
          std::string(R"(Info="640 by 480")"), std::string("<Token>IS0</Token>"),
          std::string("<Token>IT1</Token>"), std::string("<Token>IL1</Token>"),
          "<PreviewDescriptor>" + entries[0][kEntryDescriptor + HV_IT] + "</PreviewDescriptor>"})
        EXPECT_NE(document.find(part), std::string::npos) << part << "\n" << document;
    for (const char* absent : {"<Token>IT0</Token>", "<Token>IT7</Token>", "<Token>IL0</Token>"})
        EXPECT_EQ(document.find(absent), std::string::npos) << absent;
}

TEST_F(HostedUploadSessionTest, CapacityWithoutVideoFailsAndMarksTheBatch)
{
    const std::string picture = AddPicture("a.jpg", 64, 48);
    ASSERT_EQ(s_server->Command("hosted_capacity no_video"), "ok");
    EXPECT_EQ(Run({picture}), 1);
    EXPECT_EQ(m_callback.states, (std::vector<int>{1, 10}));
    EXPECT_TRUE(Requests("element", "UploadSessionEnd").empty()) << "no session was opened";
    ExpectBatchFailed("1003");
}

TEST_F(HostedUploadSessionTest, CapacityWithoutOptionalVariantsUploadsWithoutThem)
{
    const std::string picture = AddPicture("a.jpg", 64, 48);
    ASSERT_EQ(s_server->Command("hosted_capacity no_il_vc"), "ok");
    std::vector<HostedUploadFileEntry> entries;
    ASSERT_EQ(Run({picture}, &entries), 0);
    EXPECT_TRUE(entries[0][kEntryPath + HV_IL].empty());
    EXPECT_EQ(s_server->Recorded(Requests("element", "UploadInquiryRequest").at(0), "ids"), "IT0 IS0");
    EXPECT_EQ(Requests("method", "PUT").size(), 2u);
}

TEST_F(HostedUploadSessionTest, EndRefusedAfterEveryItemIsAFailure)
{
    const std::string picture = AddPicture("a.jpg", 64, 48);
    ASSERT_EQ(s_server->Command("hosted_end_fail on"), "ok");
    EXPECT_EQ(Run({picture}), 1);
    EXPECT_EQ(m_callback.states.back(), 10);
    EXPECT_EQ(Requests("method", "PUT").size(), 3u);
    ExpectBatchFailed("1003");
}

TEST_F(HostedUploadSessionTest, CancelEndsTheServerSessionAndMarksTheBatchCancelled)
{
    const struct {
        int cancelAt;
        bool sessionOpened;
        std::size_t puts;
    } cases[] = {{2, false, 0}, {6, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        ASSERT_EQ(s_server->Command("clear"), "ok");
        const std::string picture = AddPicture("c" + std::to_string(c.cancelAt) + ".jpg", 64, 48);
        m_callback = RecordingCallback();
        m_callback.cancelAt = c.cancelAt;
        m_host.failures.clear();
        EXPECT_EQ(Run({picture}), 4);
        EXPECT_EQ(m_callback.states.back(), 9);
        EXPECT_EQ(Requests("method", "PUT").size(), c.puts);
        const std::vector<int> ends = Requests("element", "UploadSessionEnd");
        ASSERT_EQ(ends.size(), c.sessionOpened ? 1u : 0u);
        if (c.sessionOpened) {
            EXPECT_EQ(s_server->Recorded(ends[0], "completion"), "0001");
        }
        ExpectBatchFailed("1004");
    }
}

TEST_F(HostedUploadSessionTest, ItemsThatCannotBeSentAreReportedAndTheUploadStillSucceeds)
{
    const std::string picture = AddPicture("a.jpg", 64, 48);
    ASSERT_EQ(s_server->Command("put_reply drop"), "ok");
    EXPECT_EQ(Run({picture}), 0);
    EXPECT_EQ(m_callback.messages.size(), 3u);
    EXPECT_EQ(m_callback.states.back(), 8);
    EXPECT_EQ(s_server->Recorded(Requests("element", "UploadSessionEnd").at(0), "completion"), "0000");
    EXPECT_TRUE(m_host.failures.empty());
}

TEST_F(HostedUploadSessionTest, WithoutFilesTheInvitationGoesOutAndNothingIsPut)
{
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(m_callback.states, (std::vector<int>{1, 3, 4, 5, 8}));
    const std::string document = s_server->Recorded(Requests("element", "InviteUpload").at(0), "document");
    EXPECT_EQ(document.find("InviteContentList"), std::string::npos);
    EXPECT_NE(document.find("<Name>Trip</Name>"), std::string::npos);
    EXPECT_TRUE(Requests("method", "PUT").empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_temp));
}

TEST_F(HostedUploadSessionTest, PoolRunsJobsStrictlyInOrderBelowNormalPriorityAndACancelledQueuedJobEndsCancelled)
{
    const std::string second = "B2BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
    AddBatch(second, "2");
    const std::string picture = AddPicture("a.jpg", 64, 48);
    ASSERT_EQ(s_server->Command("clear"), "ok");
    // The first job's PUTs keep it running while the others are queued.
    ASSERT_EQ(s_server->Command("put_delay 0.3"), "ok");
    HostedUploadThreadPool pool;
    pool.SetHost(&m_host, LoadHostedArt);
    const std::string first = pool.StartUpload({picture}, Request());
    const std::string cancelled = pool.StartUpload({picture}, Request(second));
    const std::string third = pool.StartUpload({picture}, Request("B3BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"));
    pool.CancelJob(cancelled);
    HostedUploadJobStatus status;
    ASSERT_TRUE(pool.GetFinishedJob(cancelled, status));
    EXPECT_EQ(status.state, 0);
    std::string lower = third;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(pool.GetActiveJob(lower, status)) << "keys are the same in either case";
    EXPECT_EQ(status.state, 0);
    EXPECT_EQ(status.name, "Trip");

    ASSERT_TRUE(WaitFor([&] {
        std::set<std::string> active;
        pool.ListActiveJobs(active);
        return active.empty();
    }));
    ASSERT_TRUE(pool.GetFinishedJob(first, status));
    EXPECT_EQ(status.state, 8);
    ASSERT_TRUE(pool.GetFinishedJob(third, status));
    EXPECT_EQ(status.state, 8);
    // The cancelled job's session still asks for the capacity in its turn,
    // then ends.
    ASSERT_TRUE(WaitFor([&] { return pool.GetFinishedJob(cancelled, status) && status.state == 9; }));
    pool.Stop();
    EXPECT_EQ(BatchStatus(second), "1004");
    EXPECT_EQ(BatchStatus(kBatch), "1001");
    EXPECT_GE(m_host.nice, 5);

    std::vector<std::string> posts;
    const int count = std::stoi(s_server->Command("count"));
    for (int i = 0; i < count; ++i)
        if (s_server->Recorded(i, "method") == "POST")
            posts.push_back(s_server->Recorded(i, "element"));
    const std::vector<std::string> job{"GetUploadCapacity", "UploadInquiryRequest", "InviteUpload",
                                       "UploadSessionStart", "UploadSessionEnd"};
    std::vector<std::string> expected = job;
    expected.push_back("GetUploadCapacity");
    expected.insert(expected.end(), job.begin(), job.end());
    EXPECT_EQ(posts, expected);

    std::set<std::string> finished{"kept"};
    pool.ListFinishedJobs(finished);
    EXPECT_EQ(finished.size(), 4u);
    pool.ClearFinishedJobs();
    pool.UpdateJobProgress(first, 3, 0, 1, 0.0);
    EXPECT_FALSE(pool.GetFinishedJob(first, status)) << "progress of a cleared job changes nothing";
}

TEST_F(HostedUploadSessionTest, PoolStopCancelsTheRunningJobAndMarksTheQueuedOnesBatch)
{
    const std::string second = "B2BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
    AddBatch(second, "2");
    // Twelve slow PUTs: the stop comes long before the last.
    std::vector<std::string> pictures;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        pictures.push_back(AddPicture(name, 64, 48));
    ASSERT_EQ(s_server->Command("put_delay 0.5"), "ok");
    HostedUploadThreadPool pool;
    pool.SetHost(&m_host, LoadHostedArt);
    const std::string running = pool.StartUpload(pictures, Request());
    const std::string queued = pool.StartUpload(pictures, Request(second));
    HostedUploadJobStatus status;
    ASSERT_TRUE(WaitFor([&] { return pool.GetActiveJob(running, status) && status.state == 6; }));
    ASSERT_EQ(s_server->Command("clear"), "ok");
    pool.Stop();

    ASSERT_TRUE(pool.GetFinishedJob(running, status));
    EXPECT_EQ(status.state, 9);
    ASSERT_TRUE(pool.GetFinishedJob(queued, status));
    EXPECT_EQ(status.state, 0);
    EXPECT_EQ(BatchStatus(kBatch), "1004");
    EXPECT_EQ(BatchStatus(second), "1004");
    const std::vector<int> ends = Requests("element", "UploadSessionEnd");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(s_server->Recorded(ends[0], "completion"), "0001");
    EXPECT_TRUE(Requests("element", "GetUploadCapacity").empty()) << "the queued job never ran";
}

} // namespace
