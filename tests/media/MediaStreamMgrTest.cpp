/*
 * Runs one media stream manager as both owner and viewer over a loopback pair of peer streams, so
 * a writer and a reader of the same file meet in one process. The fixture puts slots and the
 * time-out in live settings, gives the manager a fake clock, and swaps in a source resolver that
 * blocks on an event, which lets a test freeze a writer before it has sent a byte. Workers run on
 * their own threads, so results they produce are polled with WaitFor, while effects of a stop or a
 * deletion are checked at once. Playback goes either to a bare message queue, to look at what the
 * reader posts, or to a headless player that plays the graph. The release event has to be set
 * before a test can expect data to flow.
 */
#include "core/settings/LiveOption.h"
#include "core/threads/Clock.h"
#include "core/threads/PPL_Event.h"
#include "core/xml/XmlDocument.h"
#include "media/MediaStreamMgr.h"
#include "tests/support/HeadlessStreamPlayer.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "platform/dshow/SystemFilters.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "platform/QueueMessageTarget.h"
#include "protocol/StreamDescriptor.h"
#include "protocol/VNCResult.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/StreamPeerPair.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace tulk::test {
namespace {

// The same value goes into the writer's request and the reader's descriptor, so one comparison
// tells whether an entry or a message belongs to this stream.
const std::string kFile = "00112233445566778899AABBCCDDEEFF";

// Builds the XML that StartReader parses. Only the file GUID is filled in; the reader test shows
// that a descriptor without its MediaStream part is refused.
std::string Descriptor(const std::string& fileGuid)
{
    ccm::StreamDescriptor descriptor;
    descriptor.MediaStream = std::make_unique<ccm::MediaStream>();
    descriptor.MediaStream->FileGUID = fileGuid;
    std::string text;
    SaveXmlToString(descriptor, text);
    return text;
}

// An owner's manager serving the stream of a loopback peer pair, with the
// slots and the time-out in its settings and a fake wall clock.
class MediaStreamMgrTest : public ::testing::Test {
protected:
    // The values are registered before the manager gets the settings, so it finds them from the
    // start: no slot in use, one in total, and a 60 s time-out that the time-out test counts
    // against.
    void SetUp() override
    {
        m_settings.RegisterDWORD("ActiveSlots", "Network", 0, false);
        m_settings.RegisterDWORD("TotalSlots", "Network", 1, false);
        m_settings.RegisterDWORD("StreamWriterTimeout", "Network", 60, false);
        m_settings.RegisterDWORD("ConnectionType", "Network", 2, false);
        m_manager->SetSettings(&m_settings);
        ASSERT_TRUE(m_pair.Open());
    }

    void TearDown() override
    {
        // A writer may still be blocked in the resolver, and deleting the manager joins its
        // workers. Releasing first keeps that join from lasting until the resolver's own wait runs
        // out.
        m_release->Set();
        // Goes while the settings, clock, events and pair are still alive, as the workers use
        // them. Tests that deleted the manager themselves make this a harmless reset of a null
        // pointer.
        m_manager.reset();
    }

    // Reads the count where the manager keeps it, in the settings, so it still works after the
    // manager has been deleted. The deletion test relies on that.
    std::uint32_t ActiveSlots()
    {
        std::uint32_t active = 0;
        (void)m_settings.GetDWORD("ActiveSlots", active);
        return active;
    }

    // The writer streams `path`, once the test lets its resolver go on.
    void ServeWhenReleased(const std::string& path, HRESULT result = S_OK)
    {
        // Called on the writer's thread after this function has returned, so path and result are
        // captured by value. The fixture itself is captured by pointer and has to outlive the
        // workers.
        m_manager->SetSourceResolver([this, path, result](const std::string&, const std::string&, std::string& out) {
            // Tells the test that the writer has started and is now held. The wait that follows is
            // bounded and its result ignored, so a test that never releases delays the writer but
            // does not hang it.
            m_resolving->Set();
            (void)m_release->Wait(kWaitMs);
            out = path;
            return result;
        });
    }

    // The file name is fixed, so a second call within a test would write over the first file. A
    // failure is reported with EXPECT because a gtest ASSERT cannot be used in a function that
    // returns a value.
    std::string FixturePath(double seconds = 2)
    {
        const std::string path = (m_home.path() / "plain.mp4").string();
        MediaFixtureSpec spec;
        spec.seconds = seconds;
        std::string error;
        EXPECT_TRUE(WriteMediaFixture(path, spec, &error)) << error;
        return path;
    }

    // An empty result means either no stream or more than one, so a test for a non-empty key also
    // proves that exactly one stream of that kind is listed.
    std::string OnlyKey(int kind, bool finished)
    {
        std::vector<std::string> keys;
        if (finished)
            m_manager->ListFinishedStreams(keys, kind);
        else
            m_manager->ListActiveStreams(keys, kind);
        return keys.size() == 1 ? keys.front() : std::string();
    }

    // The viewer's player plays a file of `seconds` the owner serves, moved
    // to 1 s first with `seek`.
    void Play(HeadlessStreamPlayer& player, double seconds, bool seek)
    {
        ServeWhenReleased(FixturePath(seconds));
        // Set before the writer starts, so the resolver passes straight through and playback
        // begins without a pause.
        m_release->Set();
        m_manager->SetPlayerWindow(player.Window());
        ASSERT_TRUE(m_manager->StartMediaWriter(kFile, StreamPeerPair::kViewer, m_pair.outgoing));
        ASSERT_TRUE(m_manager->StartReader(m_pair.incoming, Descriptor(kFile), StreamPeerPair::kOwner));
        // The seek below needs a player that already has the graph, so the file has to be playing
        // first.
        ASSERT_TRUE(WaitFor([&] { return player.PlayingFile() == kFile; }));
        if (seek)
            player.Seek(UNITS);
    }

    // Looks at the viewer's end of the pair only. The close has to travel there from the owner's
    // end, so callers poll this.
    bool ViewerHeardTheClose() { return m_pair.incoming->GetState() != PeerStreamOpen; }

    // Members are built in this order and destroyed in reverse. The manager is last because its
    // constructor takes the clock and its streams use what stands above it.
    TempHome m_home;
    CLiveOption m_settings;
    FakeClock m_clock;
    StreamPeerPair m_pair;
    std::unique_ptr<PPL_Event> m_resolving{PPL_CreateEvent(true, false)};
    // One Set has to let several waits through: some tests set it before any writer starts, and
    // the deletion test then runs two writers.
    std::unique_ptr<PPL_Event> m_release{PPL_CreateEvent(true, false)};
    std::unique_ptr<CMediaStreamMgr> m_manager = std::make_unique<CMediaStreamMgr>(m_clock);
};

TEST_F(MediaStreamMgrTest, SlotsComeFromTheSettings)
{
    // Has no settings, unlike the fixture's manager, so both the total and the count are missing.
    CMediaStreamMgr bare;
    EXPECT_FALSE(bare.HasFreeSlot()) << "no settings: no slots";
    EXPECT_TRUE(m_manager->HasFreeSlot());
    EXPECT_EQ(m_manager->GetTotalSlots(), 1u);
    m_manager->IncrementActiveSlots();
    EXPECT_FALSE(m_manager->HasFreeSlot());
    // One increment against two decrements: the count goes from 1 to 0 and has to stay there.
    // Unsigned arithmetic would otherwise give 4294967295 and block the slots for good.
    m_manager->DecrementActiveSlots();
    m_manager->DecrementActiveSlots();
    EXPECT_EQ(ActiveSlots(), 0u) << "the count never wraps round";
    // With the count at 0 and the total at 0 there is no room, since a free slot needs a count
    // below the total. The change is picked up without restarting the manager.
    m_settings.SetDWORD("TotalSlots", 0, true);
    EXPECT_FALSE(m_manager->HasFreeSlot()) << "no slots: nobody is served";
}

TEST_F(MediaStreamMgrTest, AWriterServesTheFileUntilTheViewerClosesAndLeavesOneHistoryLine)
{
    ServeWhenReleased(FixturePath());
    ASSERT_TRUE(m_manager->StartMediaWriter(kFile, StreamPeerPair::kViewer, m_pair.outgoing));
    // From here the writer sits in the resolver, so the checks on its slot and its active entry
    // cannot race with its end.
    ASSERT_EQ(m_resolving->Wait(kWaitMs), PPL_OK);
    EXPECT_TRUE(m_manager->HasStreamToPeer(StreamPeerPair::kViewer));
    EXPECT_EQ(ActiveSlots(), 1u) << "a running writer holds a slot";
    // Kept to show below that a stream has the same key in the active and the finished list.
    const std::string key = OnlyKey(CMediaStreamMgr::kWriterStream, false);
    StreamSummary summary;
    ASSERT_TRUE(m_manager->GetActiveStreamInfo(key, summary));
    EXPECT_EQ(summary.kind, CMediaStreamMgr::kWriterStream);
    EXPECT_EQ(summary.item, kFile);
    EXPECT_EQ(summary.peer, StreamPeerPair::kViewer);
    m_release->Set();

    // The sink's set-up reaches the viewer: the graph runs.
    int available = 0;
    // GetAvailable returns 0 on success, so the condition needs both a good call and some bytes
    // waiting.
    ASSERT_TRUE(WaitFor([&] { return m_pair.incoming->GetAvailable(available) == 0 && available > 0; }));
    (void)m_pair.incoming->Close();
    ASSERT_TRUE(WaitFor([&] { return !m_manager->HasStreamToPeer(StreamPeerPair::kViewer); }));
    // Polled apart from the entry above, so the test does not depend on the entry and the slot
    // going in the same instant.
    ASSERT_TRUE(WaitFor([&] { return ActiveSlots() == 0; })) << "the slot is given back";
    EXPECT_EQ(OnlyKey(CMediaStreamMgr::kWriterStream, true), key);
    ASSERT_TRUE(m_manager->GetFinishedWriterInfo(key, summary));
    EXPECT_EQ(summary.item, kFile);
    // The stream has already ended and been moved to the finished list, so this is the second
    // removal of the same key.
    m_manager->RemoveStream(key);
    std::vector<std::string> finished;
    // Kind 3 asks for readers and writers together, so a stray line of either kind would show in
    // the count.
    m_manager->ListFinishedStreams(finished, 3);
    EXPECT_EQ(finished.size(), 1u) << "a second removal adds no line";
}

TEST_F(MediaStreamMgrTest, AWriterThatCannotFindItsSourceClosesTheStreamAndGivesTheSlotBack)
{
    ServeWhenReleased("", E_FAIL);
    m_release->Set();
    // Still succeeds although the resolver fails, because the source is looked up later on the
    // writer's thread. The failure shows only in the closed stream and the finished entry.
    ASSERT_TRUE(m_manager->StartMediaWriter(kFile, StreamPeerPair::kViewer, m_pair.outgoing));
    EXPECT_TRUE(WaitFor([&] { return ViewerHeardTheClose(); }));
    EXPECT_TRUE(WaitFor([&] { return !OnlyKey(CMediaStreamMgr::kWriterStream, true).empty(); }));
    EXPECT_TRUE(WaitFor([&] { return ActiveSlots() == 0; }));
}

TEST_F(MediaStreamMgrTest, AWriterThatSentNothingIsTimedOutFromItsStart)
{
    ServeWhenReleased(FixturePath());
    ASSERT_TRUE(m_manager->StartMediaWriter(kFile, StreamPeerPair::kViewer, m_pair.outgoing));
    // Holding the writer in the resolver guarantees it has sent nothing, so the time-out can only
    // be counted from its start.
    ASSERT_EQ(m_resolving->Wait(kWaitMs), PPL_OK);
    m_manager->CheckWriterTimeouts();
    EXPECT_EQ(m_pair.outgoing->GetState(), PeerStreamOpen) << "a tick right after the start keeps it";
    // The test moves the clock and calls the check itself, so no real time passes. The limit has
    // to be exceeded: at 60 s the writer is kept, and at 60 + 1 = 61 s it is stopped.
    m_clock.Advance(std::chrono::seconds(60));
    m_manager->CheckWriterTimeouts();
    EXPECT_EQ(m_pair.outgoing->GetState(), PeerStreamOpen) << "60 s is kept";
    m_clock.Advance(std::chrono::seconds(1));
    m_manager->CheckWriterTimeouts();
    EXPECT_NE(m_pair.outgoing->GetState(), PeerStreamOpen) << "61 s is stopped";
    // The check closed the stream while the worker was still blocked. The worker has to be let go
    // before it can end and give back its entry and slot.
    m_release->Set();
    EXPECT_TRUE(WaitFor([&] { return ViewerHeardTheClose(); }));
    EXPECT_TRUE(WaitFor([&] { return !m_manager->HasStreamToPeer(StreamPeerPair::kViewer); }));
    EXPECT_TRUE(WaitFor([&] { return ActiveSlots() == 0; }));
}

TEST_F(MediaStreamMgrTest, DeletionClosesLiveStreamsAndJoinsEveryWorker)
{
    ServeWhenReleased(FixturePath());
    m_release->Set();
    // A writer waiting for its viewer, and a second stream whose reader waits
    // on a player that never takes its graph.
    ASSERT_TRUE(m_manager->StartMediaWriter(kFile, StreamPeerPair::kViewer, m_pair.outgoing));
    // A local pair, so the manager has to be deleted inside the test, before this goes out of
    // scope.
    StreamPeerPair second;
    ASSERT_TRUE(second.Open());
    // Goes before the pair: the graph it still holds reads the pair's stream.
    auto player = std::make_shared<QueueMessageTarget>();
    m_manager->SetPlayerWindow(player);
    ASSERT_TRUE(m_manager->StartMediaWriter(kFile, StreamPeerPair::kViewer, second.outgoing));
    ASSERT_TRUE(m_manager->StartReader(second.incoming, Descriptor(kFile), StreamPeerPair::kOwner));
    int available = 0;
    ASSERT_TRUE(WaitFor([&] { return m_pair.incoming->GetAvailable(available) == 0 && available > 0; }));
    // One pending message is the second stream's graph, posted and not taken. Together with the
    // bytes waiting above, it shows both streams are live before the deletion.
    ASSERT_TRUE(WaitFor([&] { return player->Pending() == 1; }));
    // The total is 1, yet two writers run: StartMediaWriter counts a slot but does not refuse for
    // lack of one.
    EXPECT_EQ(ActiveSlots(), 2u);
    // Has to return although nobody reads the first stream or takes the second one's graph. The
    // checks after it do not poll, since the join means nothing is left running.
    m_manager.reset();
    EXPECT_NE(m_pair.outgoing->GetState(), PeerStreamOpen);
    EXPECT_NE(second.outgoing->GetState(), PeerStreamOpen);
    EXPECT_NE(second.incoming->GetState(), PeerStreamOpen);
    EXPECT_EQ(ActiveSlots(), 0u) << "every worker ran to its end";
}

TEST_F(MediaStreamMgrTest, TheEndOfASessionStopsItsStreamsAndLaterOnesAreServed)
{
    ServeWhenReleased(FixturePath());
    m_release->Set();
    ASSERT_TRUE(m_manager->StartMediaWriter(kFile, StreamPeerPair::kViewer, m_pair.outgoing));
    ASSERT_TRUE(WaitFor([&] { return ActiveSlots() == 1; }));
    // Finishes its work before it returns, so the state, count and entry are checked at once.
    // Unlike deletion it leaves the manager able to start new streams.
    m_manager->StopAllStreams();
    EXPECT_NE(m_pair.outgoing->GetState(), PeerStreamOpen);
    EXPECT_EQ(ActiveSlots(), 0u);
    EXPECT_FALSE(m_manager->HasStreamToPeer(StreamPeerPair::kViewer));

    StreamPeerPair next;
    ASSERT_TRUE(next.Open());
    ASSERT_TRUE(m_manager->StartMediaWriter(kFile, StreamPeerPair::kViewer, next.outgoing));
    EXPECT_TRUE(m_manager->HasStreamToPeer(StreamPeerPair::kViewer));
    // The new pair is a local and would be destroyed before TearDown runs, so the manager and its
    // writer have to go first.
    m_manager.reset();
}

// The viewer's side: the received stream's playback graph goes to the player.
TEST_F(MediaStreamMgrTest, AReaderHandsItsGraphToThePlayerAndIsListedBeforeWriters)
{
    ServeWhenReleased(FixturePath());
    m_release->Set();
    // One book holds both ends of the pair.
    ASSERT_TRUE(m_manager->StartMediaWriter(kFile, StreamPeerPair::kViewer, m_pair.outgoing));
    auto player = std::make_shared<QueueMessageTarget>();
    m_manager->SetPlayerWindow(player);
    // A well-formed descriptor without a media stream, then text that is not XML. Both are refused
    // without harming the stream, which the third call then uses.
    EXPECT_FALSE(m_manager->StartReader(m_pair.incoming, "<StreamDescriptor/>", StreamPeerPair::kOwner));
    EXPECT_FALSE(m_manager->StartReader(m_pair.incoming, "<oops", StreamPeerPair::kOwner));
    ASSERT_TRUE(m_manager->StartReader(m_pair.incoming, Descriptor(kFile), StreamPeerPair::kOwner));
    EXPECT_TRUE(m_manager->HasStreamToPeer(StreamPeerPair::kOwner));
    {
        // The message owns what its parameter points to, so the graph pointer below is good only
        // inside this block. Leaving the block is what releases the graph.
        auto message = player->WaitFor(CMediaStreamMgr::kPlayGraphMessage, std::chrono::milliseconds(kWaitMs));
        ASSERT_TRUE(message);
        const auto* play = reinterpret_cast<const CMediaStreamMgr::PlayGraph*>(message->lParam);
        ASSERT_TRUE(play->graph);
        EXPECT_EQ(play->fileGuid, kFile);
    } // the player lets go of the graph: the reader goes, and so does its entry
    ASSERT_TRUE(WaitFor([&] { return !m_manager->HasStreamToPeer(StreamPeerPair::kOwner); }));
    EXPECT_TRUE(WaitFor([&] { return ViewerHeardTheClose(); }));
    // The writer was never stopped by hand. It ends because the reader's end closed, so one
    // release by the player winds up both sides.
    ASSERT_TRUE(WaitFor([&] { return !m_manager->HasStreamToPeer(StreamPeerPair::kViewer); }));

    std::vector<std::string> finished;
    m_manager->ListFinishedStreams(finished, 3);
    ASSERT_EQ(finished.size(), 2u) << "one line per stream";
    StreamSummary summary;
    // The writer was started first, yet the reader comes first in the list: the order goes by
    // kind, not by time.
    EXPECT_TRUE(m_manager->GetFinishedReaderInfo(finished[0], summary));
    EXPECT_EQ(summary.kind, CMediaStreamMgr::kReaderStream);
    EXPECT_EQ(summary.peer, StreamPeerPair::kOwner);
    EXPECT_TRUE(m_manager->GetFinishedWriterInfo(finished[1], summary));
    m_manager->ClearFinishedReaders();
    finished.clear();
    m_manager->ListFinishedStreams(finished, 3);
    // Clearing the readers must leave the writer's line alone, so the list shrinks from two keys
    // to exactly the writer's.
    EXPECT_EQ(finished, std::vector<std::string>{OnlyKey(CMediaStreamMgr::kWriterStream, true)});
}

TEST_F(MediaStreamMgrTest, TheHeadlessPlayerPlaysAReceivedStreamUntilItsOwnerStopsIt)
{
    ServeWhenReleased(FixturePath());
    m_release->Set();
    HeadlessStreamPlayer player;
    m_manager->SetPlayerWindow(player.Window());
    ASSERT_TRUE(m_manager->StartMediaWriter(kFile, StreamPeerPair::kViewer, m_pair.outgoing));
    ASSERT_TRUE(m_manager->StartReader(m_pair.incoming, Descriptor(kFile), StreamPeerPair::kOwner));
    ASSERT_TRUE(WaitFor([&] { return player.PlayingFile() == kFile; }));

    // Stops the owner's side only. The player has to learn of it through the stream, which is why
    // its state and message are polled from the viewer's side.
    m_manager->StopStream(OnlyKey(CMediaStreamMgr::kWriterStream, false));
    ASSERT_TRUE(WaitFor([&] { return player.PlayingFile().empty(); }));
    EXPECT_EQ(player.LastMessage(), "This media stream has been cancelled by the remote peer.");
    EXPECT_TRUE(WaitFor([&] { return !m_manager->HasStreamToPeer(StreamPeerPair::kOwner); }))
        << "the reader's entry ends with the graph";
    EXPECT_FALSE(OnlyKey(CMediaStreamMgr::kReaderStream, true).empty());
}

// The player's buttons reach the writer's graph through the stream. Only
// the seek takes the writer back, and at its own pace it needs seconds to
// come where it was again.
TEST_F(MediaStreamMgrTest, ThePlayersButtonsActOnTheWritersGraph)
{
    // Long enough that the writer does not reach the end of the file while the buttons are tried.
    ServeWhenReleased(FixturePath(30));
    m_release->Set();
    HeadlessStreamPlayer player;
    m_manager->SetPlayerWindow(player.Window());
    ASSERT_TRUE(m_manager->StartMediaWriter(kFile, StreamPeerPair::kViewer, m_pair.outgoing));
    ASSERT_TRUE(m_manager->StartReader(m_pair.incoming, Descriptor(kFile), StreamPeerPair::kOwner));
    ASSERT_TRUE(WaitFor([&] { return player.PlayingFile() == kFile; }));
    const std::string writer = OnlyKey(CMediaStreamMgr::kWriterStream, false);
    // Starts at -1, which is none of the DirectShow states, so a missing graph cannot pass for a
    // stopped one. The graph is fetched anew each time and let go on return, so the test does not
    // keep the writer's graph alive.
    const auto state = [&] {
        ComPtr<IGraphBuilder> graph;
        ComPtr<IMediaControl> control;
        OAFilterState now = -1;
        if (m_manager->GetWriterGraph(writer, graph) && graph.As(IID_IMediaControl, control) == S_OK)
            (void)control->GetState(0, &now);
        return now;
    };
    // Gives the position in 100 ns units, or -1 when there is no graph to ask.
    const auto position = [&] {
        ComPtr<IGraphBuilder> graph;
        ComPtr<IMediaSeeking> seeking;
        LONGLONG now = -1;
        if (m_manager->GetWriterGraph(writer, graph) && graph.As(IID_IMediaSeeking, seeking) == S_OK)
            (void)seeking->GetCurrentPosition(&now);
        return now;
    };
    ASSERT_TRUE(WaitFor([&] { return state() == State_Running; }));
    // Passing the 10 s mark first makes the seek visible: a later position under it can only come
    // from going back.
    ASSERT_TRUE(WaitFor([&] { return position() >= 10 * UNITS; }));
    player.Seek(0);
    EXPECT_TRUE(WaitFor([&] {
        const LONGLONG now = position();
        // The lower bound rejects the -1 of a failed query, which would otherwise count as a
        // position before 10 s.
        return now >= 0 && now < 10 * UNITS;
    })) << position();
    player.Press(HeadlessStreamPlayer::Button::Stop);
    EXPECT_TRUE(WaitFor([&] { return state() == State_Stopped; }));
    player.Press(HeadlessStreamPlayer::Button::Play);
    EXPECT_TRUE(WaitFor([&] { return state() == State_Running; }));
    player.Press(HeadlessStreamPlayer::Button::Close);
    EXPECT_TRUE(WaitFor([&] { return !m_manager->HasStreamToPeer(StreamPeerPair::kViewer); }));
}

// A stream that arrived whole, from its start to its end, is handed to the
// player as a file that holds all of it.
TEST_F(MediaStreamMgrTest, AStreamThatArrivesWholeIsHandedToThePlayerAsAFileOfItsOwn)
{
    HeadlessStreamPlayer player;
    Play(player, 2, false);
    // The copy exists only once the stream has arrived to its end, so its path is awaited, not
    // read at once.
    ASSERT_TRUE(WaitFor([&] { return !player.ReceivedCopy().empty(); }));
    const std::string copy = player.ReceivedCopy();
    // The form the media file cache keeps a video in.
    char form[12] = {};
    std::FILE* file = std::fopen(copy.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fread(form, 1, sizeof form, file), sizeof form);
    std::fclose(file);
    // A RIFF file starts with its tag, then a four-byte size, then the form type. Bytes 4 to 7 are
    // skipped because the size varies with the content.
    EXPECT_EQ(std::string(form, 4) + std::string(form + 8, 4), "RIFFAVI ");
    // Probed before the rename below, after which the file is no longer found under this path.
    const std::vector<ProbedStream> streams = ProbeMedia(copy);
    {
        // Under the cache's name it plays as a local file does.
        const std::string cached = copy + ".AVI";
        ASSERT_EQ(std::rename(copy.c_str(), cached.c_str()), 0);
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, graph.OutVoid()), S_OK);
        EXPECT_EQ(graph->RenderFile(std::u16string(cached.begin(), cached.end()).c_str(), nullptr), S_OK);
        EXPECT_EQ(std::remove(cached.c_str()), 0);
    }
    // Checked before the loop, which would pass without testing anything if the list were empty.
    ASSERT_EQ(streams.size(), 2u);
    for (const ProbedStream& stream : streams)
        EXPECT_NEAR(stream.duration, 2, 0.2) << stream.kind;
}

// One the viewer moved in arrives from elsewhere than its start: no copy.
// The owner sends at most six seconds ahead of the playing, so the seek
// comes before a 10 s file's end has been sent.
TEST_F(MediaStreamMgrTest, AStreamTheViewerSeekedInLeavesNoCopy)
{
    HeadlessStreamPlayer player;
    Play(player, 10, true);
    // The owner's graph reaches the end, and what it sent has time to come.
    const std::string writer = OnlyKey(CMediaStreamMgr::kWriterStream, false);
    // UNITS is one second, so the bound is 100,000,000 - 1,000,000 = 99,000,000, or 9.9 s. The
    // tenth of a second allows for a graph that stops just short of the full length.
    ASSERT_TRUE(WaitFor([&] {
        ComPtr<IGraphBuilder> graph;
        ComPtr<IMediaSeeking> seeking;
        LONGLONG now = 0;
        return m_manager->GetWriterGraph(writer, graph) && graph.As(IID_IMediaSeeking, seeking) == S_OK
            && SUCCEEDED(seeking->GetCurrentPosition(&now)) && now >= 10 * UNITS - UNITS / 10;
    }));
    // The absence of a copy cannot be polled for, so the test waits in real time to give a wrong
    // one the chance to appear.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(player.ReceivedCopy(), "");
    // Shows that the stream is still being played, so the missing copy is not the result of a
    // playback that broke off.
    EXPECT_EQ(player.PlayingFile(), kFile);
}

TEST_F(MediaStreamMgrTest, AReaderWhoseGraphCannotBeBuiltTellsThePlayerAndClosesTheStream)
{
    auto player = std::make_shared<QueueMessageTarget>();
    m_manager->SetPlayerWindow(player);
    // No writer runs here. The test plays the owner by hand, and the reader starts well because
    // its graph is built only later, from what arrives.
    ASSERT_TRUE(m_manager->StartReader(m_pair.incoming, Descriptor(kFile), StreamPeerPair::kOwner));
    // Not a media stream: the reader's set-up fails.
    const std::string junk(64, 'x');
    ASSERT_EQ(m_pair.outgoing->Write(junk.data(), static_cast<int>(junk.size())), 0);
    // Pushes the bytes out to the reader, which would otherwise wait for data still held in a
    // buffer.
    ASSERT_EQ(m_pair.outgoing->Flush(), 0);
    auto message = player->WaitFor(CMediaStreamMgr::kStreamErrorMessage, std::chrono::milliseconds(kWaitMs));
    ASSERT_TRUE(message);
    EXPECT_EQ(reinterpret_cast<const CMediaStreamMgr::StreamError*>(message->lParam)->fileGuid, kFile);
    message.reset();
    // A reader that failed to build its graph still leaves a finished entry, just as a writer
    // without a source does.
    EXPECT_TRUE(WaitFor([&] { return !OnlyKey(CMediaStreamMgr::kReaderStream, true).empty(); }));
    EXPECT_TRUE(WaitFor([&] { return m_pair.outgoing->GetState() != PeerStreamOpen; }));
}

} // namespace
} // namespace tulk::test
