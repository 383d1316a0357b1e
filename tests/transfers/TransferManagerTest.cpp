/*
 * Drives CTransferManager through its public calls, with a host that writes down what it is told
 * in place of the rest of the program. A test adds a download, answers it through
 * OpenDownloadSink, writes to the returned sink and sets its status, then checks the state, the
 * fired events and the host's record. The end of a closed stream is awaited on an event, while
 * refusals and cancels are checked without waiting. Events must be subscribed while the download
 * is active, because the lookup gives null for an unknown id. The answer timeout runs on a fake
 * clock.
 */
#include "core/live/LiveEvent.h"
#include "core/threads/PPL_Event.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "transfers/ITransferHost.h"
#include "transfers/PLDataSinkSrc.h"
#include "transfers/TransferManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

using namespace tulk::test;

namespace transfer_manager_test {

// The downloads in these tests share this file, so the id alone tells two of them apart.
const std::string kFile = "0123456789ABCDEF0123456789ABCDEF";
// Made of letters so that lowering its case gives a different string, which the test of the
// sender's GUID needs.
const std::string kPeer = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

// Turns host calls into lines of text kept in order, so a test can compare a whole sequence at
// once. Lines may be added on another thread while the test reads them, hence the mutex around the
// list.
class RecordingHost : public ITransferHost {
public:
    void RemoveFileFromAllCollections(const std::string& fileGuid) override { Record("remove " + fileGuid); }
    void RemoveFromSearchResults(const std::string& fileGuid) override { Record("unlist " + fileGuid); }
    void LogWindow(const std::string& line) override { Record("log " + line); }
    // Not recorded, since it only answers a question. For kPeer it gives "name of AAAA", which the
    // expected log line contains.
    std::string GetContactDisplayName(const std::string& peerGuid) override { return "name of " + peerGuid.substr(0, 4); }
    bool StoreCompletedDownload(const std::string& fileGuid, const std::string& tempPath) override
    {
        // The bytes are read during the call because the temporary file is gone once the download
        // has ended.
        std::ifstream in(tempPath, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Recorded before the hook and the result, so a refused import leaves its line too.
        Record("store " + fileGuid + " " + bytes);
        // Runs without m_mutex held, so the hook may call back into this host or the manager while
        // the file counts as being stored.
        if (whileStoring)
            whileStoring();
        // False makes the manager end the download as an error even though its bytes arrived in
        // full.
        return acceptImport;
    }

    std::vector<std::string> Calls()
    {
        // The copy is made under the lock, so the caller can walk its list while more calls are
        // recorded.
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

    void Clear()
    {
        const std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

    // Neither this nor the hook is guarded by the mutex: a test sets them before it closes the
    // sink, and the storing comes after that.
    bool acceptImport = true;
    std::function<void()> whileStoring;

private:
    void Record(std::string line)
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(line));
    }

    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// One event's firing, waited for without a busy loop.
class Fired {
public:
    // Create this before the step that may fire the event: it subscribes at once, and the signal
    // then keeps a firing that comes ahead of Wait().
    explicit Fired(RefPtr<CLiveEvent> event) : m_event(std::move(event)), m_signal(PPL_CreateEvent(true, false))
    {
        m_cookie = m_event->SubscribeEvent(m_signal.get());
    }
    // The event was given a bare pointer to m_signal. The destructor's body runs before the
    // members are destroyed, so the subscription ends while the signal still exists.
    ~Fired() { m_event->Unsubscribe(m_cookie); }
    // A copy would unsubscribe the same cookie a second time.
    Fired(const Fired&) = delete;
    Fired& operator=(const Fired&) = delete;

    // The fired list (the caller releases it), or null when it did not fire in time.
    ArgList* Wait()
    {
        // The time limit turns an event that never fires into a null result instead of a test that
        // hangs.
        if (m_signal->Wait(kWaitMs) != PPL_OK)
            return nullptr;
        return m_event->PopArgs(m_cookie);
    }
    // A wait of zero just looks at the signal. It takes no argument list, so there is nothing to
    // release.
    bool HasFired() { return m_signal->Wait(0) == PPL_OK; }

private:
    // This reference keeps the event alive after its download has ended, so the destructor can
    // still unsubscribe.
    RefPtr<CLiveEvent> m_event;
    std::unique_ptr<PPL_Event> m_signal;
    std::uint32_t m_cookie = 0;
};

// What a peer sends back for the download with this id. The manager compares the token, the file
// and the sender, so a test spoils one of them to get a refusal; the default status is an
// acceptance.
DownloadRecord Answer(const std::string& id, std::int64_t size, const std::string& status = "0000")
{
    DownloadRecord answer;
    answer.FileGUID = kFile;
    answer.Token = id;
    answer.Size = size;
    answer.Status = status;
    return answer;
}

// The manager is declared last and so is destroyed first, while the host it refers to and the
// temporary home still exist.
class TransferManagerTest : public ::testing::Test {
protected:
    void SetUp() override { manager.StartThread(); }

    std::string Add(TransferKind kind, DownloadSinkType sinkType, const std::string& peer = kPeer)
    {
        std::string id;
        manager.AddDownload(kFile, peer, "photo.jpg", kind, sinkType, id);
        return id;
    }
    // Gives -1 once a download is no longer active. A finished whole file gives -1 here too,
    // although GetFinishedDownloadInfo still finds it.
    int State(const std::string& id)
    {
        DownloadInfo info;
        return manager.GetDownloadInfo(id, info) ? info.state : -1;
    }

    TempHome home;
    RecordingHost host;
    CTransferManager manager{host};
};

// Three whole files and a picture are wanted from one peer. With a limit of 1, one file contacts
// the peer and the others stay queued.
TEST_F(TransferManagerTest, SchedulerSendsOneWholeFilePerPeerWithinTheLimit)
{
    // No settings store: the limit is 1.
    std::vector<std::string> ids(3);
    for (std::string& id : ids)
        manager.QueueFileDownload(kFile, kPeer, "a.jpg", id);
    const std::string other = Add(TransferPicture, SinkPicturePipe);
    int contacting = 0;
    for (const std::string& id : ids)
        contacting += State(id) == TransferContacting ? 1 : 0;
    // Counting avoids assuming which of the three was chosen.
    EXPECT_EQ(contacting, 1);
    EXPECT_EQ(State(other), TransferQueued) << "pictures are asked for by their callers";

    // Ending the contacting one lets the next ask.
    for (const std::string& id : ids)
        if (State(id) == TransferContacting) {
            // The break matters: cancelling the first lets the second contact the peer at once, so
            // going on would cancel that one too, then the third, and the count below would be 0.
            manager.CancelDownload(id);
            break;
        }
    contacting = 0;
    // There is no wait here, so the next file must already be contacting when CancelDownload
    // returns.
    for (const std::string& id : ids)
        contacting += State(id) == TransferContacting ? 1 : 0;
    EXPECT_EQ(contacting, 1);
}

// Asking twice for one kind of event gives the same object, so separate subscribers meet on it;
// the start and error events of one download are distinct.
TEST_F(TransferManagerTest, EventsExistOnlyForActiveDownloads)
{
    EXPECT_EQ(manager.GetDownloadCompleteEvent("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), nullptr);
    const std::string id = Add(TransferThumbnail, SinkMemory);
    const RefPtr<CLiveEvent> first = manager.GetDownloadErrorEvent(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.GetDownloadErrorEvent(id), first);
    EXPECT_NE(manager.GetDownloadStartEvent(id), first);
}

// A wrong answer must not use up the download: after three refusals the right answer still has to
// be accepted.
TEST_F(TransferManagerTest, AnswersThatMatchNoWaitingDownloadAreRefusedAndLeaveItWaiting)
{
    const std::string id = Add(TransferThumbnail, SinkMemory);
    struct Case {
        const char* what;
        DownloadRecord answer;
        std::string sender;
    };
    // Its token and sender are right, so the file GUID alone can cause the refusal.
    DownloadRecord otherFile = Answer(id, 10);
    otherFile.FileGUID = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
    const Case cases[] = {
        {"unknown token", Answer("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", 10), kPeer},
        {"another member", Answer(id, 10), "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"},
        {"another file", otherFile, kPeer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(manager.OpenDownloadSink(c.answer, c.sender), nullptr);
        EXPECT_EQ(State(id), TransferQueued);
    }
    // The peer's own answer is taken, in any case of its GUID; a second is not.
    std::string lower = kPeer;
    // std::tolower is undefined for negative values, and a plain char may be signed, hence the
    // cast to unsigned char.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(manager.OpenDownloadSink(Answer(id, 10), lower), nullptr);
    EXPECT_EQ(State(id), TransferActive);
    // Token, file and sender still match, but the download is active by now and no longer waits
    // for an answer.
    EXPECT_EQ(manager.OpenDownloadSink(Answer(id, 10), kPeer), nullptr);
    EXPECT_TRUE(host.Calls().empty());
}

// An answer that cannot be accepted ends the download inside OpenDownloadSink, with one error
// event and one report to the host.
TEST_F(TransferManagerTest, RefusedOrOversizedAnswersFailTheDownloadOnce)
{
    struct Case {
        const char* what;
        TransferKind kind;
        DownloadSinkType sink;
        std::int64_t size;
        const char* status;
    };
    // The caps are passed by a single byte. 1 << 32 is 4294967296, whose low 32 bits are zero, so
    // a size narrowed before the check would look empty; -1 would slip through a check of the
    // upper bound alone.
    const Case cases[] = {
        {"refused by the owner", TransferWholeFile, SinkTempFile, 0, "0032"},
        {"thumbnail past its cap", TransferThumbnail, SinkMemory, kMaxThumbnailBytes + 1, "0000"},
        {"picture past its cap", TransferPicture, SinkPicturePipe, kMaxPictureBytes + 1, "0000"},
        {"past 32 bits", TransferPicture, SinkPicturePipe, std::int64_t{1} << 32, "0000"},
        {"negative", TransferThumbnail, SinkMemory, -1, "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost caseHost;
        // Each case gets its own manager and host, so one case's calls cannot show up in another's
        // list. No worker thread is started, so the failure has to be handled on the calling
        // thread.
        CTransferManager caseManager(caseHost);
        std::string id;
        caseManager.AddDownload(kFile, kPeer, "photo.jpg", c.kind, c.sink, id);
        Fired error(caseManager.GetDownloadErrorEvent(id));
        EXPECT_EQ(caseManager.OpenDownloadSink(Answer(id, c.size, c.status), kPeer), nullptr);
        EXPECT_TRUE(error.HasFired());
        DownloadInfo info;
        EXPECT_FALSE(caseManager.GetDownloadInfo(id, info));
        // Comparing the whole list also proves that the failure was reported just once.
        EXPECT_EQ(caseHost.Calls(), (std::vector<std::string>{"remove " + kFile, "log Transfer failed for: name of AAAA\n"}));
    }
}

TEST_F(TransferManagerTest, MemoryDownloadCompletesWithItsBytesAndLeavesNoHistory)
{
    const std::string id = Add(TransferThumbnail, SinkMemory);
    Fired started(manager.GetDownloadStartEvent(id));
    Fired complete(manager.GetDownloadCompleteEvent(id));
    DownloadRecord answer = Answer(id, 6);
    // A blank GUID here must reach the start event as 32 zeros, which the check of the second
    // argument shows.
    answer.TransformationGUID = "";
    const RefPtr<CLiveDataSink> sink = manager.OpenDownloadSink(answer, kPeer);
    ASSERT_NE(sink, nullptr);
    // The start event carries the sink and a pointer to the GUID text, both read before the list
    // is released.
    ArgList* const start = started.Wait();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->Get<CLiveDataSink*>(0), sink.get());
    EXPECT_EQ(*start->Get<const std::string*>(1), std::string(32, '0'));
    start->Release();

    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(sink->Write(bytes, 4), 4);
    // 4 + 3 is 7, past the announced 6, so the write is refused whole and takes no partial byte.
    // The next write brings the total to exactly 6 and is accepted.
    EXPECT_EQ(sink->Write(bytes + 4, 3), 0) << "past the announced size";
    EXPECT_EQ(sink->Write(bytes + 4, 2), 2);
    sink->SetStatus(StreamCompleted);
    ArgList* const done = complete.Wait();
    ASSERT_NE(done, nullptr);
    auto* const memory = dynamic_cast<CLiveMemSink*>(done->Get<CLiveDataSink*>(0));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetLength(), 6u);
    done->Release();
    std::set<std::string> history;
    // A thumbnail that completes does not enter the list of finished downloads.
    manager.CollectFinishedDownloadIds(history);
    EXPECT_TRUE(history.empty());
}

// The sender's word that the stream is complete is checked against the announced size: 50 bytes of
// 100 end as an error.
TEST_F(TransferManagerTest, StreamClosedCompleteShortOfItsSizeEndsAsError)
{
    const std::string id = Add(TransferPicture, SinkPicturePipe);
    Fired error(manager.GetDownloadErrorEvent(id));
    const RefPtr<CLiveDataSink> sink = manager.OpenDownloadSink(Answer(id, 100), kPeer);
    ASSERT_NE(sink, nullptr);
    // The same object is the sink that the transfer writes to and the source that a decoder reads
    // from.
    auto* const pipe = dynamic_cast<PLDataSinkSrc*>(sink.get());
    ASSERT_NE(pipe, nullptr);
    const std::uint8_t bytes[50] = {};
    EXPECT_EQ(sink->Write(bytes, 50), 50);
    sink->SetStatus(StreamCompleted);
    ArgList* const fired = error.Wait();
    ASSERT_NE(fired, nullptr);
    fired->Release();
    // A reader must get null rather than wait for the 50 bytes that will never come.
    EXPECT_EQ(pipe->ReadEverything(), nullptr) << "the decoder's read ends";
}

// The completion event may fire only after the host has taken the file. One pass has the host
// accept it and the other has it refuse, which turns a full download into an error.
TEST_F(TransferManagerTest, WholeFileIsStoredBeforeItCompletes)
{
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        host.acceptImport = accept;
        std::string id;
        manager.QueueFileDownload(kFile, kPeer, "a.jpg", id);
        ASSERT_EQ(State(id), TransferContacting);
        // Both events are subscribed before the stream closes, so the wrong one firing is noticed
        // as well.
        Fired complete(manager.GetDownloadCompleteEvent(id));
        Fired error(manager.GetDownloadErrorEvent(id));
        const RefPtr<CLiveDataSink> sink = manager.OpenDownloadSink(Answer(id, 5), kPeer);
        ASSERT_NE(sink, nullptr);
        // Taken while the sink is open, so the test can look for the file after the download has
        // ended.
        const std::string path = dynamic_cast<CLiveFileSink*>(sink.get())->GetPath();
        EXPECT_EQ(sink->Write(reinterpret_cast<const std::uint8_t*>("hello"), 5), 5);
        sink->SetStatus(StreamCompleted);
        // The condition picks one of the two objects by reference; Fired cannot be copied.
        ArgList* const fired = (accept ? complete : error).Wait();
        ASSERT_NE(fired, nullptr);
        fired->Release();
        EXPECT_FALSE((accept ? error : complete).HasFired());
        // The line contains the bytes the host read, so the file was complete when it was offered.
        // at() throws on an empty list, where [] would be undefined.
        EXPECT_EQ(host.Calls().at(0), "store " + kFile + " hello");
        EXPECT_FALSE(std::filesystem::exists(path)) << "no temporary file stays";
        DownloadInfo info;
        ASSERT_TRUE(manager.GetFinishedDownloadInfo(id, info));
        EXPECT_EQ(info.state, accept ? TransferComplete : TransferError);
        // The received count stays at 5 in the failed pass too, since the bytes did arrive.
        EXPECT_EQ(info.received, 5);
        EXPECT_EQ(info.rate, 0);
        manager.ClearFinishedDownloads();
        // The next pass needs the single slot for whole files, so it must not start while this
        // download is still listed as active.
        ASSERT_TRUE(WaitFor([&] {
            std::set<std::string> active;
            manager.CollectDownloadIds(active, TransferWholeFile);
            return active.empty();
        }));
        host.acceptImport = true;
        // Only a failure tells the views and the log.
        EXPECT_EQ(host.Calls().size(), accept ? 1u : 3u);
        // The next pass expects its own store line at index 0.
        host.Clear();
    }
}

// While the host stores the file, the download has left the active list and is already in the
// finished one, still marked active until the storing ends.
TEST_F(TransferManagerTest, AWholeFileBeingStoredIsFoundAmongTheFinishedAsNotYetComplete)
{
    std::string id;
    manager.QueueFileDownload(kFile, kPeer, "a.jpg", id);
    DownloadInfo seen;
    // The starting values are the failing ones, so a hook that never runs cannot pass the test.
    bool found = false;
    bool stillActive = true;
    // The hook calls the manager from inside the host's store call, so the manager must not be
    // holding a lock that these calls wait for.
    host.whileStoring = [&] {
        found = manager.GetFinishedDownloadInfo(id, seen);
        std::set<std::string> active;
        manager.CollectDownloadIds(active, TransferWholeFile);
        stillActive = active.count(id) != 0;
    };
    Fired complete(manager.GetDownloadCompleteEvent(id));
    const RefPtr<CLiveDataSink> sink = manager.OpenDownloadSink(Answer(id, 5), kPeer);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->Write(reinterpret_cast<const std::uint8_t*>("hello"), 5), 5);
    sink->SetStatus(StreamCompleted);
    // The hook has run before this event fires, so its results can be read after the wait.
    ArgList* const fired = complete.Wait();
    ASSERT_NE(fired, nullptr);
    fired->Release();
    ASSERT_TRUE(found) << "a reader while the file is stored finds it in neither list";
    EXPECT_FALSE(stillActive);
    EXPECT_EQ(seen.state, TransferActive);
    EXPECT_EQ(seen.received, 5);
    DownloadInfo info;
    ASSERT_TRUE(manager.GetFinishedDownloadInfo(id, info));
    EXPECT_EQ(info.state, TransferComplete);
}

// "Clear all Completed Downloads" clicked while a finished file is still
// being stored takes its row away for good: the end of the storing does not
// bring it back.
TEST_F(TransferManagerTest, AHistoryClearedWhileTheFileIsStoredStaysClear)
{
    std::string id;
    manager.QueueFileDownload(kFile, kPeer, "a.jpg", id);
    host.whileStoring = [&] { manager.ClearFinishedDownloads(); };
    // Clearing the history does not take the event away: it must still fire when the storing ends.
    Fired complete(manager.GetDownloadCompleteEvent(id));
    const RefPtr<CLiveDataSink> sink = manager.OpenDownloadSink(Answer(id, 5), kPeer);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->Write(reinterpret_cast<const std::uint8_t*>("hello"), 5), 5);
    sink->SetStatus(StreamCompleted);
    ArgList* const fired = complete.Wait();
    ASSERT_NE(fired, nullptr);
    fired->Release();
    DownloadInfo info;
    EXPECT_FALSE(manager.GetFinishedDownloadInfo(id, info));
    std::set<std::string> ids;
    // The listing is checked as well as the lookup by id, so the row cannot come back through
    // either.
    manager.CollectFinishedDownloadIds(ids);
    EXPECT_TRUE(ids.empty());
}

// A cancel is no failure: nothing is logged and the file stays in the
// views, but its hit leaves the search results, named by the file.
TEST_F(TransferManagerTest, CancelFiresTheErrorEventAndOnlyUnlistsTheSearchHit)
{
    const std::string id = Add(TransferThumbnail, SinkMemory);
    Fired error(manager.GetDownloadErrorEvent(id));
    const RefPtr<CLiveDataSink> sink = manager.OpenDownloadSink(Answer(id, 10), kPeer);
    manager.CancelDownload(id);
    // No wait is needed, because the event has fired by the time CancelDownload returns.
    EXPECT_TRUE(error.HasFired());
    // The dropped status is how the holder of the sink can tell that the transfer is over.
    EXPECT_EQ(sink->GetStatus(), StreamDropped);
    EXPECT_EQ(host.Calls(), std::vector<std::string>{"unlist " + kFile});

    host.Clear();
    manager.CancelDownload(id);
    EXPECT_TRUE(host.Calls().empty()) << "an ended transfer is cancelled once";
}

// The session's end: every download ends cancelled, a flowing one's sink
// dropped, and no queued whole file gets to ask its peer meanwhile.
TEST_F(TransferManagerTest, CancellingAllEndsEveryDownloadAsCancelled)
{
    // One of these contacts the peer and two stay queued, so the cancel meets both states.
    std::vector<std::string> files(3);
    for (std::string& id : files)
        manager.QueueFileDownload(kFile, kPeer, "a.jpg", id);
    const std::string picture = Add(TransferPicture, SinkMemory);
    Fired error(manager.GetDownloadErrorEvent(picture));
    const RefPtr<CLiveDataSink> sink = manager.OpenDownloadSink(Answer(picture, 10), kPeer);
    ASSERT_NE(sink, nullptr);

    manager.CancelAllTransfers();
    std::set<std::string> active;
    // The kinds combine as flags, so one call collects the three kinds.
    manager.CollectDownloadIds(active, TransferWholeFile | TransferPicture | TransferThumbnail);
    EXPECT_TRUE(active.empty());
    EXPECT_TRUE(error.HasFired());
    EXPECT_EQ(sink->GetStatus(), StreamDropped);
    for (const std::string& id : files) {
        DownloadInfo info;
        // Whole files go into the history as cancelled, including those that never got to ask.
        ASSERT_TRUE(manager.GetFinishedDownloadInfo(id, info));
        EXPECT_EQ(info.state, TransferCancelled);
    }
    // There is not even the "unlist" line that cancelling a single thumbnail leaves.
    EXPECT_TRUE(host.Calls().empty()) << "a cancel is no failure";
}

// Covers four downloads: one unanswered, one answered without data, one with 3 of 10 bytes, and
// one from another peer. The first two must fail and the last two must be left alone.
TEST_F(TransferManagerTest, PeerTimeOutFailsOnlyDownloadsThatReceivedNothing)
{
    const std::string waiting = Add(TransferThumbnail, SinkMemory);
    const std::string silent = Add(TransferThumbnail, SinkMemory);
    const std::string flowing = Add(TransferThumbnail, SinkMemory);
    const std::string otherPeer = Add(TransferThumbnail, SinkMemory, "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD");
    ASSERT_NE(manager.OpenDownloadSink(Answer(silent, 10), kPeer), nullptr);
    const RefPtr<CLiveDataSink> sink = manager.OpenDownloadSink(Answer(flowing, 10), kPeer);
    const std::uint8_t bytes[3] = {};
    ASSERT_EQ(sink->Write(bytes, 3), 3);
    manager.FailWaitingDownloadsFromPeer(kPeer);
    EXPECT_EQ(State(waiting), -1);
    EXPECT_EQ(State(silent), -1);
    EXPECT_EQ(State(flowing), TransferActive);
    EXPECT_EQ(State(otherPeer), TransferQueued);
}

// A whole file whose member never answers fails once the time runs out, and
// lets the member's next file ask; an answer that came ends the waiting, and
// one that comes too late is refused.
TEST(TransferManagerTimeOutTest, AWholeFileWhoseMemberNeverAnswersFails)
{
    // Built without the fixture because this manager needs the fake clock, which is declared first
    // so that it outlives the manager.
    TempHome home;
    RecordingHost host;
    FakeClock clock;
    CTransferManager manager(host, clock);
    manager.StartThread();
    const auto state = [&](const std::string& id) {
        DownloadInfo info;
        return manager.GetDownloadInfo(id, info) ? info.state : -1;
    };
    std::string silent, next, third;
    manager.QueueFileDownload(kFile, kPeer, "a.jpg", silent);
    manager.QueueFileDownload(kFile, kPeer, "b.jpg", next);
    ASSERT_EQ(state(silent), TransferContacting);
    ASSERT_EQ(state(next), TransferQueued) << "one file of a member at a time";
    Fired failed(manager.GetDownloadErrorEvent(silent));

    // The fake clock has not moved since the file was queued, so this is the time it asked.
    const Clock::TimePoint asked = clock.Now();
    // Waits until the worker sleeps towards the deadline; moving the clock sooner could leave it
    // nothing to wake from.
    ASSERT_TRUE(clock.AwaitWaitersAt(asked + CTransferManager::kAnswerTimeout, 1));
    // One millisecond short of the deadline nothing may happen. The single millisecond added below
    // reaches it exactly, and that already counts as timed out.
    clock.Advance(CTransferManager::kAnswerTimeout - std::chrono::milliseconds(1));
    EXPECT_EQ(state(silent), TransferContacting);
    EXPECT_FALSE(failed.HasFired());
    clock.Advance(std::chrono::milliseconds(1));
    ArgList* const fired = failed.Wait();
    ASSERT_NE(fired, nullptr) << "the silent member's file failed";
    fired->Release();
    EXPECT_EQ(state(silent), -1);
    DownloadInfo info;
    ASSERT_TRUE(manager.GetFinishedDownloadInfo(silent, info));
    EXPECT_EQ(info.state, TransferError);
    // Kept in one variable, because two separate calls to Calls() would give iterators into
    // different vectors.
    const auto calls = host.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "log Transfer failure: timed out\n"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "remove " + kFile), calls.end());
    ASSERT_TRUE(WaitFor([&] { return state(next) == TransferContacting; })) << "the member's next file asks";
    EXPECT_EQ(manager.OpenDownloadSink(Answer(silent, 3), kPeer), nullptr) << "too late";

    // The next one's member answers in time: the data then flows as long as
    // it takes, and the member's third file waits its turn.
    ASSERT_TRUE(clock.AwaitWaitersAt(clock.Now() + CTransferManager::kAnswerTimeout, 1));
    ASSERT_NE(manager.OpenDownloadSink(Answer(next, 3), kPeer), nullptr);
    manager.QueueFileDownload(kFile, kPeer, "c.jpg", third);
    // Twice the timeout goes by. If the timer still ran after the answer, the active file would
    // fail; the queued one has not asked yet and so has no deadline.
    clock.Advance(CTransferManager::kAnswerTimeout * 2);
    EXPECT_EQ(state(next), TransferActive);
    EXPECT_EQ(state(third), TransferQueued);
    manager.StopThread();
}

// Repeats a race 50 times: writes queue work for the worker while the download ends and its sink
// is let go.
TEST_F(TransferManagerTest, NotificationsOfEndedDownloadsNeverReachTheirFreedSinks)
{
    // Writes queue notifications for the worker while the download ends and
    // its sink goes; the worker must drop them, not read the sink.
    for (int round = 0; round < 50; ++round) {
        const std::string id = Add(TransferThumbnail, SinkMemory);
        RefPtr<CLiveDataSink> sink = manager.OpenDownloadSink(Answer(id, 64), kPeer);
        ASSERT_NE(sink, nullptr);
        const std::uint8_t bytes[8] = {};
        // Eight writes of 8 bytes fill the announced 64, so the odd rounds really complete while
        // the even ones are cancelled.
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(sink->Write(bytes, 8), 8);
        if (round % 2 == 0)
            manager.CancelDownload(id);
        else
            sink->SetStatus(StreamCompleted);
        // Drops the test's own reference while notifications may still be queued, so this test
        // does not keep the sink alive for them.
        sink = nullptr;
    }
    // The completed rounds end on the worker, so the list empties some time after the loop.
    EXPECT_TRUE(WaitFor([&] {
        std::set<std::string> active;
        manager.CollectDownloadIds(active, TransferThumbnail);
        return active.empty();
    }));
}

} // namespace transfer_manager_test
