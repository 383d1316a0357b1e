/*
 * Exercises whole hosted uploads, first one session at a time and then through the thread pool. A
 * test sets the loopback server's behaviour with text commands, runs the upload, and checks the
 * reported states, the recorded requests and the batch status. In these runs a success ends in
 * state 8, a cancel in 9 with batch status 1004, and a failure in 10 with 1003. Commands have to
 * be sent before the run they are meant to affect.
 */
#include "tests/support/WaitFor.h"
#include "tests/transfers/hosted/HostedServerFixture.h"
#include "transfers/hosted/HostedUploadThreadPool.h"
#include "transfers/hosted/HostedUploadTypes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace tulk::test;

namespace {

using HostedUploadSessionTest = HostedServerFixture;

TEST_F(HostedUploadSessionTest, PutsAreTheRequiredItemsWithTheCacheBytesAndTheInvitationDescribesEveryFile)
{
    const std::string first = AddPicture("a.jpg", 640, 480);
    const std::string turned = AddPicture("b.jpg", 400, 300, 90);
    // An id is the variant followed by the file's position in the list, so IS0 is the small
    // preview of a.jpg and IT1 the thumbnail of b.jpg.
    ASSERT_EQ(s_server->Command("hosted_required IS0 IT1 IL1 IT7"), "ok");
    std::vector<HostedUploadFileEntry> entries;
    ASSERT_EQ(Run({first, turned}, &entries), 0);
    // States 2 and 6 belong to preparing and putting files; an upload without files reports
    // neither.
    EXPECT_EQ(m_callback.states, (std::vector<int>{1, 2, 3, 4, 5, 6, 8}));
    EXPECT_TRUE(m_host.failures.empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_temp)) << "the session's folder is gone";

    // Two pictures with three image variants each give six ids, file by file. Video and audio
    // variants are offered too but do not apply to pictures.
    EXPECT_EQ(s_server->Recorded(Requests("element", "UploadInquiryRequest").at(0), "ids"),
              "IT0 IS0 IL0 IT1 IS1 IL1");
    // Only what the server asked for and knows: IT7 names no file.
    const std::map<std::string, std::string> wanted{
        {"IS0", entries[0][kEntryPath + HV_IS]}, {"IT1", entries[1][kEntryPath + HV_IT]},
        {"IL1", entries[1][kEntryPath + HV_IL]}};
    ExpectPuts(wanted);
    EXPECT_EQ(s_server->Recorded(Requests("element", "UploadSessionEnd").at(0), "completion"), "0000");

    const std::string document = s_server->Recorded(Requests("element", "InviteUpload").at(0), "document");
    // The descriptor of a.jpg's thumbnail is expected although the server did not ask for IT0: the
    // preview travels inside the invitation, while tokens list the items that will be put.
    for (const std::string& part :
         {std::string("<PeerGUID>CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC</PeerGUID>"), std::string("<Email>ann@example.org</Email>"),
          std::string("<Name>shown a.jpg</Name>"), std::string("<MediaType>0001</MediaType>"),
          std::string(R"(Info="640 by 480")"), std::string("<Token>IS0</Token>"),
          std::string("<Token>IT1</Token>"), std::string("<Token>IL1</Token>"),
          "<PreviewDescriptor>" + entries[0][kEntryDescriptor + HV_IT] + "</PreviewDescriptor>"})
        EXPECT_NE(document.find(part), std::string::npos) << part << "\n" << document;
    // IT0 and IL0 were announced but not requested, and IT7 was requested but never announced;
    // none of them may get a token.
    for (const char* absent : {"<Token>IT0</Token>", "<Token>IT7</Token>", "<Token>IL0</Token>"})
        EXPECT_EQ(document.find(absent), std::string::npos) << absent;
}

// Video is a required kind, so its absence fails the upload even though the only file is a
// picture. The failure comes right after state 1, before a server session exists that would need
// ending.
TEST_F(HostedUploadSessionTest, CapacityWithoutVideoFailsAndMarksTheBatch)
{
    const std::string picture = AddPicture("a.jpg", 64, 48);
    ASSERT_EQ(s_server->Command("hosted_capacity no_video"), "ok");
    EXPECT_EQ(Run({picture}), 1);
    EXPECT_EQ(m_callback.states, (std::vector<int>{1, 10}));
    EXPECT_TRUE(Requests("element", "UploadSessionEnd").empty()) << "no session was opened";
    ExpectBatchFailed("1003");
}

// The missing large preview is skipped throughout: no cache path, no id in the inquiry and two
// PUTs where a full offer gives three.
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

// All three items arrive, yet the upload counts as failed because the closing request decides the
// outcome.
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
    // Cancelling at state 2 comes before the server session is opened, so nothing is put and
    // nothing has to be ended. Cancelling at state 6 comes with the session open: one of the three
    // PUTs still goes out, and the session is ended with completion 0001 instead of 0000.
    const struct {
        int cancelAt;
        bool sessionOpened;
        std::size_t puts;
    } cases[] = {{2, false, 0}, {6, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        ASSERT_EQ(s_server->Command("clear"), "ok");
        const std::string picture = AddPicture("c" + std::to_string(c.cancelAt) + ".jpg", 64, 48);
        // The cancelled flag would carry over and stop the second case at once, and
        // ExpectBatchFailed accepts a single recorded failure, so both recorders start afresh.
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

// A dropped PUT costs one message per item, here three, but does not fail the upload: the session
// still ends with completion 0000 and the host hears of no failure.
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

// With no files the invitation has no content list but still names the album.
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
    // This batch has no record in the database, and the job still ends in state 8.
    const std::string third = pool.StartUpload({picture}, Request("B3BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"));
    pool.CancelJob(cancelled);
    HostedUploadJobStatus status;
    // Cancelling a queued job moves it to the finished list at once, still with state 0. It
    // reaches state 9 later, when its turn comes and its session notices the cancel.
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
    // A positive nice value means lower priority than the normal 0. The host's recorder is read
    // after Stop because the upload thread writes to it.
    EXPECT_GE(m_host.nice, 5);

    std::vector<std::string> posts;
    const int count = std::stoi(s_server->Command("count"));
    for (int i = 0; i < count; ++i)
        if (s_server->Recorded(i, "method") == "POST")
            posts.push_back(s_server->Recorded(i, "element"));
    const std::vector<std::string> job{"GetUploadCapacity", "UploadInquiryRequest", "InviteUpload",
                                       "UploadSessionStart", "UploadSessionEnd"};
    std::vector<std::string> expected = job;
    // The lone capacity request between the two full sequences is the cancelled job's: 5 + 1 + 5
    // requests in all. Its place in the middle shows that jobs ran in the order they were queued.
    expected.push_back("GetUploadCapacity");
    expected.insert(expected.end(), job.begin(), job.end());
    EXPECT_EQ(posts, expected);

    // The entry put in beforehand shows that listing adds to the caller's set and does not replace
    // it: one plus three finished jobs makes four.
    std::set<std::string> finished{"kept"};
    pool.ListFinishedJobs(finished);
    EXPECT_EQ(finished.size(), 4u);
    pool.ClearFinishedJobs();
    // A late progress report must not bring back a job that was already cleared.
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
    // State 6 means the server session is open, so the stop has something to end on the server.
    ASSERT_TRUE(WaitFor([&] { return pool.GetActiveJob(running, status) && status.state == 6; }));
    // Forgets the running job's own capacity request; any found after the stop could only come
    // from the queued job.
    ASSERT_EQ(s_server->Command("clear"), "ok");
    pool.Stop();

    ASSERT_TRUE(pool.GetFinishedJob(running, status));
    EXPECT_EQ(status.state, 9);
    ASSERT_TRUE(pool.GetFinishedJob(queued, status));
    // Unlike a job cancelled with CancelJob, which still runs a short session and reaches 9, this
    // one stays at 0. Its batch is marked 1004 all the same.
    EXPECT_EQ(status.state, 0);
    EXPECT_EQ(BatchStatus(kBatch), "1004");
    EXPECT_EQ(BatchStatus(second), "1004");
    const std::vector<int> ends = Requests("element", "UploadSessionEnd");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(s_server->Recorded(ends[0], "completion"), "0001");
    EXPECT_TRUE(Requests("element", "GetUploadCapacity").empty()) << "the queued job never ran";
}

} // namespace
