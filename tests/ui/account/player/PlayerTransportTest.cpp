/*
 * Plays a small generated movie through a real filter graph on a fake clock and checks the
 * transport: play, pause, stop, seeking, volume, buffering and failures. Open builds the graph and
 * hands it to the playback, after which a test sends commands and calls the timer and message
 * handlers that the window would call. Results are read twice, from the playback and the recording
 * view on one side and from the graph's own interfaces on the other. Network streams use the same
 * movie with a FakeNetReader beside it, which only supplies buffer levels and status.
 */
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemFilters.h"
#include "protocol/CcmMessage.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"
#include "tests/ui/account/player/FakeNetReader.h"
#include "tests/ui/account/player/FakePlayerView.h"
#include "ui/account/player/MediaPlayback.h"
#include "ui/account/player/PlayerCommands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

// The transport on the fake clock: a movie's graph whose renderers show
// nowhere and play into nothing, driven as the window's commands, timers and
// messages drive it.
namespace {

// Just over a minute, so that the total time has to carry from seconds into minutes.
constexpr double kSeconds = 61;
// The graph tells the position its source has read up to: after a seek a
// few frames (at 5 a second) past where it was sent, more while running.
constexpr LONGLONG kFrameMs = 2000;

class PlayerTransportTest : public ::testing::Test {
protected:
    // The movie is written once and shared by the tests, which only read it.
    static void SetUpTestSuite()
    {
        s_home = new tulk::test::TempHome(false);
        tulk::test::MediaFixtureSpec spec;
        spec.seconds = kSeconds;
        spec.width = 64;
        spec.height = 48;
        spec.fps = 5;
        spec.sampleRate = 8000;
        spec.channels = 1;
        std::string error;
        ASSERT_TRUE(tulk::test::WriteMediaFixture(s_movie(), spec, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }
    // A function and not a constant, because the path is known only after SetUpTestSuite has made
    // the directory.
    static std::string s_movie() { return (s_home->path() / "movie.mp4").string(); }

    // Closes while the clock, the view and the graph's interfaces still exist, also after a test
    // that ended early.
    void TearDown() override { (void)playback.ClosePlayback(true); }

    // The movie's graph, handed over as the stream manager hands a graph.
    void Open(bool networkStream, FakeNetReader* reader = nullptr)
    {
        ASSERT_EQ(CreateFilterGraph(clock, IID_IGraphBuilder, graph.OutVoid()), S_OK);
        std::u16string path;
        ASSERT_TRUE(Utf8ToUtf16(s_movie(), path));
        ASSERT_EQ(graph->RenderFile(path.c_str(), nullptr), S_OK);
        // Added after rendering and without pins, so it stays unconnected: the media still comes
        // from the movie file.
        if (reader) {
            ASSERT_EQ(graph->AddFilter(reader, u"Reader"), S_OK);
        }
        // These ask the graph directly, so a test can notice when the playback's idea of the state
        // differs from the real one.
        ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaSeeking, seeking), S_OK);
        ASSERT_EQ(graph.As(IID_IBasicAudio, audio), S_OK);
        // The view shows this title again after a stop and once buffering has ended.
        playback.SetTitle("movie");
        ASSERT_EQ(playback.OpenStream(graph.Get(), "0123456789ABCDEF0123456789ABCDEF", networkStream), S_OK);
    }

    OAFilterState GraphState()
    {
        // No graph state has the value -1, so an unanswered query cannot match an expected one.
        OAFilterState state = -1;
        (void)control->GetState(0, &state);
        return state;
    }
    LONGLONG PositionMs()
    {
        LONGLONG position = -1;
        EXPECT_EQ(seeking->GetCurrentPosition(&position), S_OK);
        return position / MILLISECONDS;
    }
    // Waits (in real time) until the renderers have played up to the
    // position the fake clock reached.
    bool AwaitPosition(LONGLONG ms)
    {
        // Measured on the real clock, since the graph's clock is the fake one; it bounds the wait
        // if the renderers never get there.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (PositionMs() < ms) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    LONG GraphVolume()
    {
        // Volumes run from -10000 to 0, so 1 stands for a value that was never written.
        LONG volume = 1;
        EXPECT_EQ(audio->get_Volume(&volume), S_OK);
        return volume;
    }
    // Dereferences the answer unchecked, so pass only commands the player knows.
    std::string MenuText(unsigned command) { return playback.StateOf(command)->text; }
    bool Enabled(unsigned command) { return playback.StateOf(command)->enabled; }

    static tulk::test::TempHome* s_home;
    tulk::test::FakeClock clock;
    FakePlayerView view;
    // Declared after view and clock because it is built from them and members are initialised in
    // order of declaration. It starts at volume -1500.
    MediaPlayback playback{view, clock, -1500};
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaSeeking> seeking;
    ComPtr<IBasicAudio> audio;
};

tulk::test::TempHome* PlayerTransportTest::s_home = nullptr;

} // namespace

TEST_F(PlayerTransportTest, PlayPauseStopAndTheEndRewind)
{
    Open(false);
    EXPECT_EQ(playback.PlayState(), MediaPlayback::Running);
    EXPECT_EQ(GraphState(), State_Running);
    EXPECT_EQ(MenuText(player::kCmdPlayPause), "&Pause\tCtrl+P");
    EXPECT_TRUE(playback.IsSeekable());

    ASSERT_TRUE(playback.RunCommand(player::kCmdPlayPause));
    EXPECT_EQ(playback.PlayState(), MediaPlayback::Paused);
    EXPECT_EQ(MenuText(player::kCmdPlayPause), "&Play\tCtrl+P");
    ASSERT_TRUE(playback.RunCommand(player::kCmdPlayPause));
    EXPECT_EQ(playback.PlayState(), MediaPlayback::Running);
    EXPECT_EQ(view.timers[player::kTimerPosition], 200);

    // The position timer: the slider follows, the total is rounded to the
    // second, the current time counts whole seconds.
    playback.Seek(20000, true);
    // The recorded timer does not fire, so the test makes the call the window would make.
    playback.OnPositionTimer();
    EXPECT_GE(view.slider.maximum, 61000);
    EXPECT_NEAR(view.slider.position, 20000, kFrameMs);
    // 61 s are shown as 0 hours, 1 minute and 1 second.
    EXPECT_EQ(view.total, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(view.current[0], 0);
    EXPECT_EQ(view.current[1], 0);
    EXPECT_NEAR(view.current[2], 20, 2);

    // Stop rewinds and shows the first frame paused, then stopped.
    ASSERT_TRUE(playback.RunCommand(player::kCmdStop));
    EXPECT_EQ(playback.PlayState(), MediaPlayback::Stopped);
    EXPECT_EQ(GraphState(), State_Stopped);
    EXPECT_NEAR(PositionMs(), 0, kFrameMs);
    // Slider and time must be exactly zero, whereas the graph's position may already be a few
    // frames ahead.
    EXPECT_EQ(view.slider.position, 0);
    EXPECT_EQ(view.current, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(view.LastTitle(), "movie"); // the item's title: it has no local path
    // Asked with count(), because [] would create the missing timer.
    EXPECT_EQ(view.timers.count(player::kTimerPosition), 0u);
    EXPECT_FALSE(playback.IsSeekable());

    // The end of the media stops and rewinds the same way.
    playback.TogglePlayPause();
    LONGLONG duration = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    // Lands 300 ms before the end, and advancing the clock by one second then carries the movie
    // past it.
    playback.Seek(static_cast<int>(duration / MILLISECONDS) - 300, true);
    clock.Advance(1s);
    ASSERT_TRUE(AwaitPosition(duration / MILLISECONDS)) << PositionMs() << " of " << duration;
    // The stop above already left zeros here, so other values are needed to see that this stop
    // writes them again.
    view.current = {9, 9, 9};
    const int restarts = view.barTimerRestarts;
    // No graph event is delivered to the player here, so this call must find the end by itself.
    playback.OnPositionTimer();
    EXPECT_EQ(playback.PlayState(), MediaPlayback::Stopped);
    EXPECT_NEAR(PositionMs(), 0, kFrameMs);
    EXPECT_EQ(view.current, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(view.barTimerRestarts, restarts + 1);
    EXPECT_EQ(MenuText(player::kCmdPlayPause), "&Play\tCtrl+P");
}

TEST_F(PlayerTransportTest, ALocalSeekDragPausesAndRunsAgainAtTheEnd)
{
    Open(false);
    // False means the drag is still going on, true that the user let go.
    playback.Seek(10000, false);
    EXPECT_EQ(GraphState(), State_Paused);
    EXPECT_NEAR(PositionMs(), 10000, kFrameMs);
    // A second move meets a graph that the drag itself paused; it must not be mistaken for a pause
    // by the user, or the release below would not run the movie again.
    playback.Seek(20000, false);
    EXPECT_NEAR(PositionMs(), 20000, kFrameMs);
    EXPECT_EQ(GraphState(), State_Paused);
    playback.Seek(30000, true);
    EXPECT_EQ(GraphState(), State_Running);
    EXPECT_NEAR(PositionMs(), 30000, kFrameMs);

    // A drag that began paused stays paused.
    playback.TogglePlayPause();
    playback.Seek(5000, true);
    EXPECT_EQ(GraphState(), State_Paused);
    EXPECT_NEAR(PositionMs(), 5000, kFrameMs);
}

TEST_F(PlayerTransportTest, ANetworkStreamSeeksOnceAtTheEndOfTheDrag)
{
    auto* reader = new FakeNetReader;
    // A new filter starts without references. The test takes one of its own, which Attach adopts
    // without counting again, so the reader outlives the graph that also holds it.
    reader->NonDelegatingAddRef();
    const auto held = ComPtr<IBaseFilter>::Attach(reader);
    Open(true, reader);
    // A stream starts buffering, paused, and tells its notices to the window.
    EXPECT_EQ(playback.PlayState(), MediaPlayback::Paused);
    EXPECT_TRUE(playback.IsBuffering());
    EXPECT_EQ(view.timers[player::kTimerBuffering], 200);
    EXPECT_EQ(view.LastTitle(), "Buffering: 0%");
    EXPECT_FALSE(Enabled(player::kCmdPlayPause));
    EXPECT_EQ(reader->message, player::kMsgStreamNotice);
    // Buffering ends only at the next timer call, which finds the reader ready and starts the
    // graph.
    reader->ready = true;
    playback.OnBufferingTimer();
    EXPECT_EQ(playback.PlayState(), MediaPlayback::Running);
    EXPECT_EQ(view.LastTitle(), "movie");

    playback.Seek(10000, false);
    playback.Seek(20000, false);
    EXPECT_EQ(GraphState(), State_Running);
    // Neither of the unfinished moves reached the graph, or the position would be at 10000 or
    // beyond.
    EXPECT_LT(PositionMs(), 10000); // still where it was, read ahead a little
    playback.Seek(30000, true);
    EXPECT_EQ(GraphState(), State_Running);
    EXPECT_NEAR(PositionMs(), 30000, kFrameMs);
}

TEST(PlayerStepSeekTest, AStepIsAThirtiethRoundedTowardZero)
{
    struct Case {
        int position;
        int direction;
        int expected;
    };
    // A thirtieth of 60000 is 2000, so 30000 goes to 32000. Backward the step comes out as 1999,
    // hence 28001. The last two cases would leave the range, at 61000 and -999, and are held at
    // its ends.
    for (const Case& c : {Case{30000, 1, 32000}, Case{30000, -1, 28001}, Case{59000, 1, 60000},
                          Case{1000, -1, 0}})
        EXPECT_EQ(MediaPlayback::StepSeekTarget(c.position, 0, 60000, c.direction), c.expected) << c.position;
}

TEST_F(PlayerTransportTest, StepSeekMovesOnlyWhileRunning)
{
    Open(false);
    // The step starts from the slider and not from the graph, which is still near 0 here. No
    // position timer runs in this test, so the slider stays at 30000 and the step back also counts
    // from there, giving 28001.
    view.slider = {30000, 0, 60000, false};
    ASSERT_TRUE(playback.RunCommand(player::kCmdStepForward));
    EXPECT_NEAR(PositionMs(), 32000, kFrameMs);
    EXPECT_EQ(GraphState(), State_Running);
    ASSERT_TRUE(playback.RunCommand(player::kCmdStepBack));
    EXPECT_NEAR(PositionMs(), 28001, kFrameMs);
    playback.TogglePlayPause();
    // Called directly while paused; both the position and the state must stay as they were.
    playback.StepSeek(1);
    EXPECT_NEAR(PositionMs(), 28001, kFrameMs);
    EXPECT_EQ(GraphState(), State_Paused);
}

TEST_F(PlayerTransportTest, VolumeFollowsTheSquareLawMuteAndWheel)
{
    Open(false);
    EXPECT_EQ(GraphVolume(), -642); // the saved -1500: 1500 x 1500 / 3500
    struct Case {
        int volume;
        bool muted;
        LONG expected;
        int stored;
    };
    // The graph gets minus the square of the volume divided by 3500, cut toward zero: 1750 gives
    // 875, and 100 gives 2 from 2.86. The lowest volume is the exception and becomes full silence,
    // -10000. Values beyond either end are limited first, so -5000 is stored as -3500 and 100 as
    // 0. Muting silences the graph but keeps the stored volume.
    for (const Case& c : {Case{-3500, false, -10000, -3500}, Case{-1750, true, -10000, -1750},
                          Case{-1750, false, -875, -1750}, Case{-100, false, -2, -100}, Case{0, false, 0, 0},
                          Case{-3499, false, -3498, -3499}, Case{-5000, false, -10000, -3500},
                          Case{100, false, 0, 0}}) {
        // Must be set before SetVolume, which takes the mute state from the view.
        view.muted = c.muted;
        playback.SetVolume(c.volume);
        EXPECT_EQ(GraphVolume(), c.expected) << c.volume;
        EXPECT_EQ(playback.Volume(), c.stored);
        EXPECT_EQ(view.volumePos, c.stored);
    }
    view.muted = false;

    // At full volume Up is disabled; the key is then ignored.
    EXPECT_FALSE(Enabled(player::kCmdVolumeUp));
    EXPECT_FALSE(playback.RunCommand(player::kCmdVolumeUp));
    ASSERT_TRUE(playback.RunCommand(player::kCmdVolumeDown));
    EXPECT_EQ(playback.Volume(), -100);
    // A wheel turn of 120 is one step of 100, the same as the command makes.
    playback.OnWheel(120);
    EXPECT_EQ(playback.Volume(), 0);
    playback.SetVolume(-1500);
    // Half a step does nothing and is not saved up: added to the -240 below it would leave one
    // whole step and -1600, not -1700.
    playback.OnWheel(60);
    EXPECT_EQ(playback.Volume(), -1500);
    playback.OnWheel(-240);
    EXPECT_EQ(playback.Volume(), -1700);

    // Mute flips the bar's button and silences; again restores.
    ASSERT_TRUE(playback.RunCommand(player::kCmdMute));
    EXPECT_TRUE(playback.StateOf(player::kCmdMute)->checked);
    EXPECT_EQ(GraphVolume(), kVolumeSilent);
    ASSERT_TRUE(playback.RunCommand(player::kCmdMute));
    // From the volume -1700: 1700 x 1700 / 3500 is 825.7, cut to 825.
    EXPECT_EQ(GraphVolume(), -825);

    playback.SetVolume(-3500);
    EXPECT_FALSE(Enabled(player::kCmdVolumeDown));
    EXPECT_TRUE(Enabled(player::kCmdVolumeUp));
}

TEST_F(PlayerTransportTest, GraphStateChangesReachThePlayer)
{
    Open(false);
    // Empties the queue of the notices from opening, so that the one awaited below can only come
    // from the pause.
    while (view.window->Wait(0ms))
        playback.OnGraphEvent();
    const int refreshes = view.refreshes;
    ASSERT_EQ(control->Pause(), S_OK); // changed behind the player's back
    // The graph only posts to the window's queue; the player learns of the change when
    // OnGraphEvent is called.
    ASSERT_TRUE(view.window->WaitFor(player::kMsgGraphEvent, 1s));
    playback.OnGraphEvent();
    EXPECT_EQ(playback.PlayState(), MediaPlayback::Paused);
    EXPECT_GT(view.refreshes, refreshes);
    EXPECT_EQ(MenuText(player::kCmdPlayPause), "&Play\tCtrl+P");
}

TEST_F(PlayerTransportTest, BufferingShowsItsPercentageAndAFailedQueryGoesOn)
{
    auto* reader = new FakeNetReader;
    reader->NonDelegatingAddRef();
    const auto held = ComPtr<IBaseFilter>::Attach(reader);
    Open(true, reader);
    // A percentage is buffered x 100 / target, cut down: 999 of 1000 shows 99. A target of 0 shows
    // 0 and must not be divided by. The reader is never ready here, so each call leaves the player
    // buffering.
    struct Case {
        int buffered;
        int target;
        bool fail;
        const char* shown;
    };
    // A source that cannot say how far it is shows the player's own notice
    // in place of a percentage, and buffering goes on.
    for (const Case& c : {Case{250, 1000, false, "Buffering: 25%"}, Case{0, 0, true, "PLATZ!!!"},
                          Case{500, 0, false, "Buffering: 0%"}, Case{999, 1000, false, "Buffering: 99%"}}) {
        reader->buffered = c.buffered;
        reader->target = c.target;
        reader->failQueries = c.fail;
        playback.OnBufferingTimer();
        EXPECT_EQ(view.LastTitle(), c.shown);
        EXPECT_TRUE(playback.IsBuffering());
    }
    // A second starving notice while paused changes nothing.
    playback.OnStreamNotice(NetReaderStarving, {});
    // The buffering timer from opening is still the one running, with its period unchanged.
    EXPECT_EQ(view.timers[player::kTimerBuffering], 200);

    // A status other than streaming turns into the failure message.
    reader->status = NetReaderClosedByPeer;
    // The notice carries no status itself; the player asks the reader, so the status must be set
    // beforehand.
    playback.OnStreamNotice(NetReaderStatusChanged, {});
    // The failure goes through the window's queue and is not handled within the notice, so the
    // item is still open afterwards.
    EXPECT_TRUE(view.window->WaitFor(player::kMsgStreamFailed, 1s));

    // The whole file arrived: it is kept as the streamed file's copy.
    playback.OnStreamNotice(NetReaderComplete, "/tmp/copy.mp4");
    ASSERT_EQ(view.keptCopies.size(), 1u);
    // The copy is filed under the GUID given to OpenStream, as the notice brings only the path.
    EXPECT_EQ(view.keptCopies[0].first, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(view.keptCopies[0].second, "/tmp/copy.mp4");

    // Closing stops the timers and the source's notices.
    ASSERT_EQ(playback.ClosePlayback(true), S_OK);
    EXPECT_FALSE(playback.IsBuffering());
    EXPECT_TRUE(view.timers.empty());
    // The view still owns its window, so the expired reference shows that closing withdrew it from
    // the reader.
    EXPECT_TRUE(reader->window.expired());
    EXPECT_EQ(view.sponsorClears, 2); // the open's and this
}

TEST_F(PlayerTransportTest, RefusalsAndFailuresCloseTheItemWithTheirTexts)
{
    auto* reader = new FakeNetReader;
    reader->NonDelegatingAddRef();
    const auto held = ComPtr<IBaseFilter>::Attach(reader);
    // Makes an ACK with one error for each code, so an empty list is an answer without errors. The
    // caller's temporary lives just for the call it is passed to.
    const auto replyWith = [](std::vector<int> codes) {
        auto reply = std::make_unique<ccm::message>();
        reply->response = std::make_unique<ccm::response>();
        auto& ack = reply->response->Add<ccm::ACK>();
        for (const int code : codes)
            ack.AddError().ErrorCode = code;
        return reply;
    };
    // An answer without errors waits for the stream.
    Open(true, reader);
    // Neither an ACK without errors nor a missing message with result 0 closes the item.
    playback.OnStreamReply(0, replyWith({}).get());
    playback.OnStreamReply(0, nullptr);
    EXPECT_TRUE(playback.HasGraph());

    struct Case {
        std::function<void()> event;
        const char* text;
    };
    // The code 1009 has a text of its own, also when another error follows it, while 1010 and a
    // failed request share the general one. For a failed stream the text depends on the reader's
    // status, which is therefore set before the call.
    const std::vector<Case> cases = {
        {[&] { playback.OnStreamReply(0, replyWith({1009, 1}).get()); },
         "This peer does not have any available media connections.  Please try again later."},
        {[&] { playback.OnStreamReply(0, replyWith({1010}).get()); }, "Error rendering file"},
        {[&] { playback.OnStreamReply(1, nullptr); }, "Error rendering file"},
        {[&] {
             reader->status = NetReaderClosedByPeer;
             playback.OnStreamFailed();
         },
         "This media stream has been cancelled by the remote peer."},
        {[&] {
             reader->status = NetReaderFailed;
             playback.OnStreamFailed();
         },
         "Error rendering file"},
    };
    for (const Case& c : cases) {
        // Each event closes the item, so every case needs a new graph. The same reader joins each
        // of them, kept alive by the reference held above.
        Open(true, reader);
        c.event();
        EXPECT_EQ(view.LastTitle(), c.text);
        EXPECT_FALSE(playback.HasGraph());
        // The GUID must go along with the graph, so that nothing still names the closed stream.
        EXPECT_TRUE(playback.StreamedFileGuid().empty());
        EXPECT_EQ(playback.StartPlayback(), E_FAIL); // nothing left to start
        // Put back so that the next case opens with a reader that is streaming.
        reader->status = NetReaderStreaming;
    }
}

TEST(PlayerCommandsTest, TheAcceleratorTableNamesTheCommands)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        unsigned command;
    };
    // A key counts only together with its modifiers: plain P and plain F4 give 0, which means no
    // command, although Ctrl+P and Alt+F4 have one. Several keys may lead to the same command, as
    // for play and pause.
    for (const Case& c : {Case{Qt::Key_Space, Qt::NoModifier, player::kCmdPlayPause},
                          Case{Qt::Key_MediaTogglePlayPause, Qt::NoModifier, player::kCmdPlayPause},
                          Case{Qt::Key_P, Qt::ControlModifier, player::kCmdPlayPause},
                          Case{Qt::Key_C, Qt::ControlModifier, player::kCmdCloseFile},
                          Case{Qt::Key_F4, Qt::AltModifier, player::kCmdEscape},
                          Case{Qt::Key_1, Qt::AltModifier | Qt::KeypadModifier, player::kCmdZoom50},
                          Case{Qt::Key_Down, Qt::NoModifier, player::kCmdVolumeDown},
                          Case{Qt::Key_Left, Qt::NoModifier, player::kCmdStepBack},
                          Case{Qt::Key_P, Qt::NoModifier, 0u}, Case{Qt::Key_F4, Qt::NoModifier, 0u}})
        EXPECT_EQ(player::CommandForKey(c.key, c.modifiers), c.command) << c.key;
    // Fixes the size of the table, so adding or dropping a key has to be matched here.
    EXPECT_EQ(player::Accelerators().size(), 23u);
}
