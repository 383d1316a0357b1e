/*
 * Runs real upload sessions against a loopback server and checks what reached it and what was left
 * in the database. One server lives for the whole suite, so SetUp resets its switches and recorded
 * requests before starting the network core and fetching the endpoint directory through it. Run
 * then drives a session on the calling thread, with the recording callback and host noting what it
 * reports. The Expect helpers compare the server's recordings, the cache files and the batch
 * records afterwards.
 */
#include "tests/transfers/hosted/HostedServerFixture.h"

#include "core/crypto/Crypto.h"
#include "core/live/CacheStringToPtr.h"
#include "core/live/RefCounted.h"
#include "core/threads/Clock.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/inbox/InvitationFrontEnd.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/Tables.h"
#include "netcore/VadroNetCore.h"
#include "netcore/directory/EndpointTable.h"
#include "tests/support/CoreDirectory.h"
#include "tests/support/NullNetCore.h"
#include "transfers/hosted/HostedUploadSession.h"
#include "tests/support/RecordFunctions.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>

namespace tulk::test {

std::unique_ptr<LoopbackServer> HostedServerFixture::s_server;

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, which ExpectPuts treats as a failure.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RecordingCallback::OnProgress(int state, int, int, double)
{
    // Drops a state only when it equals the one just before it: reports of 6, 6, 6, 8 are kept as
    // 6, 8, while a state that came back later would be listed again.
    if (states.empty() || states.back() != state)
        states.push_back(state);
    // Zero means no cancelling, so state 0 cannot be used as the trigger. The flag stays set once
    // raised, and a second run needs a fresh callback.
    if (cancelAt != 0 && state == cancelAt)
        cancelled = true;
}

std::string RecordingHost::DisplayFileName(const std::string& fileName)
{
    // On Linux, getpriority with a thread id gives that thread's own nice value, so this measures
    // the thread that runs the upload and not the test's. A later call overwrites the value.
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return "shown " + fileName;
}

void HostedServerFixture::SetUpTestSuite()
{
    s_server = std::make_unique<LoopbackServer>();
}

void HostedServerFixture::TearDownTestSuite()
{
    s_server.reset();
}

void HostedServerFixture::SetUp()
{
    HostedPrepFixture::SetUp();
    ASSERT_TRUE(s_server && s_server->IsRunning()) << "the loopback server did not start";
    // The server outlives the test before this one, so faults, delays, recordings and hosted
    // settings left there are undone first.
    for (const char* command : {"directory endpoints", "fault none", "put_reply", "put_delay 0", "clear",
                                "hosted_reset"})
        ASSERT_EQ(s_server->Command(command), "ok") << command;
    // Emptied before the core starts, so that the endpoints in use come from the directory fetched
    // below.
    GetEndpointTable().Clear();
    auto handler = MakeRefCounted<NullEventHandler>();
    auto database = MakeRefCounted<NullDatabase>();
    VadroNetCore* core = nullptr;
    ASSERT_EQ(VadroNetCore::Startup(handler.get(), database.get(), NoPeerRequests(), Clock::Real(), &core), VNC_OK);
    ASSERT_EQ(s_server->Command("directory plain"), "ok");
    ASSERT_TRUE(FetchCoreDirectory(core, s_server->CaPath(), s_server->HttpsUrl("/directory")));

    AddBatch(kBatch, "1");
}

void HostedServerFixture::TearDown()
{
    (void)VadroNetCore::Shutdown();
    // Reverse order of SetUp: the core is shut down while the profile from the base fixture still
    // exists.
    HostedPrepFixture::TearDown();
}

// The digit goes at the end of both invitee GUIDs, so two batches in one test need different
// digits to keep their invitees apart. Status 1001 is the starting value, and a successful upload
// leaves it in place.
void HostedServerFixture::AddBatch(const std::string& batchGuid, const std::string& digit)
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

// "none" stands for a batch without a record, so a missing batch cannot be mistaken for one with a
// status.
std::string HostedServerFixture::BatchStatus(const std::string& batchGuid)
{
    CT_InviteBatch batch;
    return DB_GetBatchInvite(batchGuid, &batch) == 1 ? batch.BatchStatus.GetValue() : "none";
}

std::string HostedServerFixture::AddPicture(const std::string& name, int width, int height, int rotation)
{
    EXPECT_TRUE(WriteHostedPicture(m_home.path() / name, width, height));
    const std::string guid = AddFileRecord(name, "0001", rotation);
    CT_FileInfo info;
    // AddFileRecord does not set a resolution, so the record is read back and completed here. The
    // size is that of the file as written, whatever the rotation.
    EXPECT_TRUE(DB_GetFileInfo(guid, &info));
    info.ResX.SetValue(width);
    info.ResY.SetValue(height);
    EXPECT_EQ(DB_UpdateRecordByFirstColumn(&info), 1);
    return guid;
}

HostedUploadRequest HostedServerFixture::Request(const std::string& batchGuid)
{
    HostedUploadRequest request;
    // One recipient is given by GUID and one by e-mail address, so that an invitation has to carry
    // both forms. The media count is fixed at 3 and does not follow the files of a run.
    request.recipients = {{0, "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC", "c1"}, {1, "ann@example.org", "c2"}};
    request.personalMessage = "our trip";
    request.inviteCoupon = batchGuid;
    request.inviteType = "0001";
    request.albumGuid = "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD";
    request.albumName = "Trip";
    request.mediaCount = 3;
    return request;
}

int HostedServerFixture::Run(const std::vector<std::string>& files, std::vector<HostedUploadFileEntry>* entries)
{
    HostedUploadSession session(files, Request(), &m_callback, &m_host, LoadHostedArt);
    const int result = session.Run();
    // Copied out before the session goes out of scope, and also after a failed run.
    if (entries != nullptr)
        *entries = session.Entries();
    return result;
}

std::vector<int> HostedServerFixture::Requests(const std::string& field, const std::string& value)
{
    std::vector<int> found;
    // The indexes count from the last "clear" command, so a list obtained before a clear must not
    // be used after it.
    const int count = std::stoi(s_server->Command("count"));
    for (int i = 0; i < count; ++i)
        if (s_server->Recorded(i, field) == value)
            found.push_back(i);
    return found;
}

void HostedServerFixture::ExpectPuts(const std::map<std::string, std::string>& wanted)
{
    const std::vector<int> puts = Requests("method", "PUT");
    // Equal counts, known ids and no repeats together prove that every wanted item was put: with
    // three wanted, three different known ids can only be those three.
    ASSERT_EQ(puts.size(), wanted.size());
    std::set<std::string> seen;
    for (const int put : puts) {
        const std::string item = s_server->Recorded(put, "header:x-vadro-item-token");
        ASSERT_EQ(wanted.count(item), 1u) << item;
        EXPECT_TRUE(seen.insert(item).second) << item << " put twice";
        EXPECT_EQ(s_server->Recorded(put, "header:x-vadro-session-token"), "TICKET-1");
        // The expected bytes are read from the cache file after the run, so the paths must point
        // at files that outlast the session's temporary folder.
        const std::string bytes = ReadFile(wanted.at(item));
        ASSERT_FALSE(bytes.empty()) << item;
        std::string digest;
        ASSERT_TRUE(ComputeMD5Hex(bytes.data(), bytes.size(), digest));
        EXPECT_EQ(s_server->Recorded(put, "digest"), digest) << item;
        EXPECT_EQ(s_server->Recorded(put, "length"), std::to_string(bytes.size())) << item;
    }
}

// Expects exactly one failure to have been told to the host, so a test that runs several sessions
// clears the list between them. Both invitees must carry -98 and the batch's own date as activity
// date, which AddBatch leaves unset.
void HostedServerFixture::ExpectBatchFailed(const std::string& status)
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

} // namespace tulk::test
