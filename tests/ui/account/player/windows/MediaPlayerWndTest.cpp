#include "core/threads/Clock.h"
#include "media/MediaStreamMgr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemFilters.h"
#include "protocol/CsmMessage.h"
#include "protocol/ProfileMessages.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/ManagedDisplay.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/account/player/FakeNetReader.h"
#include "tests/ui/account/player/windows/FakeScreenSaver.h"
#include "ui/account/player/PlayerCommands.h"
#include "ui/account/player/windows/MediaCtrlBarWnd.h"
#include "ui/account/player/windows/MediaInfoWnd.h"
#include "ui/account/player/windows/MediaPlayerViewWnd.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/account/player/MediaPlayback.h"
#include "ui/controls/BmpButtonWnd.h"
#include "ui/controls/BmpSliderWnd.h"
#include "ui/controls/ScreenMetrics.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/menus/MenuXP.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>

#include <vector>

using namespace platform;

// The player window offscreen over a movie made at test time: its size for
// the video, the picture, full screen, the advertisement's stand-in and the
// screen saver. Grabs go to the build folder for people to look at.
namespace {

class MediaPlayerWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = new tulk::test::TempHome(false);
        tulk::test::MediaFixtureSpec spec;
        spec.seconds = 3;
        std::string error;
        ASSERT_TRUE(tulk::test::WriteMediaFixture(Movie(), spec, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }
    static std::string Movie() { return (s_home->path() / "movie.mp4").string(); }

    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init(); // the program's colours, as it starts
        CMediaPlayerWnd::Options options;
        options.zoomState = 2;
        player = std::make_unique<CMediaPlayerWnd>(GetUiTheme(), Clock::Real(),
                                                   std::make_unique<FakeScreenSaver>(&saverActive), options);
    }

    static void Grab(QWidget& widget, const char* name)
    {
        const QString path = QString::fromUtf8(tulk::test::BuildPath("BUILD_DIR")) + QLatin1Char('/') +
            QString::fromUtf8(name);
        EXPECT_TRUE(widget.grab().save(path)) << name;
    }

    static tulk::test::TempHome* s_home;
    bool saverActive = true;
    std::unique_ptr<CMediaPlayerWnd> player;
};

tulk::test::TempHome* MediaPlayerWndTest::s_home = nullptr;

} // namespace

TEST_F(MediaPlayerWndTest, ANewPlayerStandsCentredInTheScreenLessItsPanels)
{
    // It carries the program's icon, as every top-level window of the program.
    EXPECT_FALSE(player->windowIcon().pixmap(32, 32).isNull());
    QRect area;
    (void)GetScreenRect(&area, true);
    ASSERT_FALSE(area.isEmpty());
    EXPECT_EQ(player->pos(), QPoint(area.left() + (area.width() - player->width()) / 2,
                                    area.top() + (area.height() - player->height()) / 2));
}

TEST_F(MediaPlayerWndTest, A320By240VideoAt200PercentShowsItsFramesIn640By480)
{
    player->PlayLocalFile(Movie());
    ASSERT_TRUE(player->Playback().HasGraph());
    EXPECT_TRUE(player->isVisible());
    EXPECT_FALSE(saverActive); // off while the player shows
    EXPECT_EQ(player->View().size(), QSize(640, 480));
    LONG left = -1;
    LONG top = -1;
    LONG width = 0;
    LONG height = 0;
    ASSERT_EQ(player->Playback().VideoWindow()->GetWindowPosition(&left, &top, &width, &height), S_OK);
    EXPECT_EQ((std::vector<LONG>{left, top, width, height}), (std::vector<LONG>{0, 0, 640, 480}));

    // The fixture's frames grow lighter; a later one shows on the grab.
    ASSERT_TRUE(tulk::test::PumpUntil([&] {
        const QImage shown = player->View().LastFrame();
        return !shown.isNull() && shown.pixelColor(160, 120).red() > 60;
    }));
    const QImage frame = player->View().LastFrame();
    EXPECT_EQ(frame.size(), QSize(320, 240));
    // A fixture frame is one flat grey.
    const QColor centre = frame.pixelColor(160, 120);
    EXPECT_NEAR(centre.red(), centre.green(), 3);
    EXPECT_NEAR(centre.green(), centre.blue(), 3);
    Grab(*player, "media-player.png");

    // The bar's table: the seek slider across the top, the strip 40 % of
    // the width at the right, the play button at the left.
    const CMediaCtrlBarWnd& bar = player->ControlBar();
    EXPECT_EQ(bar.SeekSlider().geometry(), QRect(3, 3, bar.width() - 6, 15));
    EXPECT_EQ(bar.Info().width(), bar.width() * 40 / 100);
    EXPECT_EQ(bar.Info().geometry().right(), bar.width() - 3 - 1);
    EXPECT_EQ(bar.PlayButton().geometry().left(), 3);
    EXPECT_EQ(bar.height(), bar.GetBarHeight());

    // The bar shows the state; the menu names the next step.
    EXPECT_TRUE(player->ControlBar().PlayButton().isEnabled());
    EXPECT_EQ(player->ControlBar().PlayButton().toolTip(), QStringLiteral("Pause (Ctrl+P)"));
    EXPECT_EQ(player->StateOf(player::kCmdPlayPause)->text, "&Pause\tCtrl+P");
    // A click on the mute button mutes, and the button stays pressed.
    CBmpButtonWnd& mute = player->ControlBar().MuteButton();
    ASSERT_FALSE(player->ControlBar().IsMuted());
    const QPointF middle = QRectF(mute.rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, middle, mute.mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&mute, &click);
    }
    EXPECT_TRUE(player->ControlBar().IsMuted());
    EXPECT_EQ(mute.GetVisualState(), 2);
    EXPECT_EQ(mute.toolTip(), QStringLiteral("Mute: Off (F8)"));
    player->ControlBar().ToggleMute();
    EXPECT_FALSE(player->ControlBar().IsMuted());
    EXPECT_EQ(mute.GetVisualState(), 0);
    EXPECT_EQ(player->StateOf(player::kCmdFullScreen)->text, "Enter &Full Screen\tF11");
    EXPECT_TRUE(player->StateOf(player::kCmdCloseFile)->enabled);
    EXPECT_TRUE(player->StateOf(player::kCmdZoom200)->checked);

    player->HidePlayer();
    EXPECT_FALSE(player->isVisible());
    EXPECT_TRUE(saverActive); // restored
    EXPECT_FALSE(player->Playback().HasGraph());
    // Esc does nothing without a graph.
    EXPECT_FALSE(player->RunCommand(player::kCmdEscape));
}

// Paused late in the movie and moved back to its start, the view shows the
// start's picture at once, as the time does, while it stays paused.
// The strip of the bar draws in the theme's colours and font: its frame in
// colour 57 round a fill of colour 56, the text in colour 55 and font 17.
TEST_F(MediaPlayerWndTest, TheInformationStripDrawsInTheThemesColours)
{
    const UiTheme& theme = GetUiTheme();
    player->PrepareOpen(true);
    CMediaInfoWnd& strip = player->ControlBar().Info();
    ASSERT_EQ(strip.Title(), QStringLiteral("Loading..."));
    EXPECT_EQ(strip.font(), theme.GetFont(17));
    const QImage shot = strip.grab().toImage();
    ASSERT_GT(shot.width(), 20);
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 0).rgb(), theme.GetColor(57).rgb()) << "frame";
    EXPECT_EQ(shot.pixelColor(2, shot.height() / 2).rgb(), theme.GetColor(56).rgb()) << "fill";
    // The darkest pixel of the title's line is the text's own colour.
    const int line = QFontMetrics(strip.font()).height();
    const int gap = (shot.height() - 2 * line) / 3;
    QColor darkest = Qt::white;
    for (int y = gap; y < gap + line; ++y) {
        for (int x = 4; x < shot.width() - 4; ++x) {
            if (shot.pixelColor(x, y).lightness() < darkest.lightness())
                darkest = shot.pixelColor(x, y);
        }
    }
    const QColor text = theme.GetColor(55);
    EXPECT_NEAR(darkest.red(), text.red(), 24);
    EXPECT_NEAR(darkest.green(), text.green(), 24);
    EXPECT_NEAR(darkest.blue(), text.blue(), 24);
    Grab(strip, "media-info-strip.png");
}

TEST_F(MediaPlayerWndTest, ASeekWhilePausedShowsThePictureOfTheNewPlace)
{
    // The fixture's frames grow lighter by one level a frame from 16.
    const auto level = [this] {
        const QImage shown = player->View().LastFrame();
        return shown.isNull() ? -1 : shown.pixelColor(160, 120).red();
    };
    player->PlayLocalFile(Movie());
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return level() > 50; }));
    ASSERT_TRUE(player->RunCommand(player::kCmdPlayPause));
    ASSERT_EQ(player->StateOf(player::kCmdPlayPause)->text, "&Play\tCtrl+P") << "paused";
    player->Playback().Seek(0, true);
    EXPECT_TRUE(tulk::test::PumpUntil([&] { return level() >= 0 && level() < 25; })) << level();
    EXPECT_EQ(player->StateOf(player::kCmdPlayPause)->text, "&Play\tCtrl+P") << "still paused";
}

// The bar's menus, the volume's sub-menu and the right click's menu show in
// the program's flat look.
TEST_F(MediaPlayerWndTest, TheMenusShowFlat)
{
    player->show();
    std::vector<QMenu*> menus;
    for (QAction* const item : player->menuBar()->actions())
        menus.push_back(item->menu());
    ASSERT_EQ(menus.size(), 3u);
    menus.push_back(menus[2]->actions().last()->menu());
    ASSERT_NE(menus.back(), nullptr) << "Volume";
    const QPoint at = player->mapToGlobal(QPoint(20, 20));
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), at);
    QApplication::sendEvent(player.get(), &click);
    QMenu* shown = nullptr;
    for (QMenu* const menu : player->findChildren<QMenu*>()) {
        if (menu->isVisible())
            shown = menu;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(CMenuXP::IsOwnerDrawn(*shown));
    shown->hide();
    for (QMenu* const menu : menus) {
        SCOPED_TRACE(menu->title().toStdString());
        menu->popup(at);
        QApplication::processEvents();
        EXPECT_TRUE(CMenuXP::IsOwnerDrawn(*menu));
        menu->hide();
    }
}

TEST_F(MediaPlayerWndTest, FullScreenHidesTheMenuAndEscapeRestoresTheWindow)
{
    player->PlayLocalFile(Movie());
    ASSERT_TRUE(player->Playback().HasGraph());
    const QRect before = player->geometry();
    ASSERT_TRUE(player->RunCommand(player::kCmdFullScreen));
    EXPECT_TRUE(player->IsFullScreen());
    EXPECT_FALSE(player->menuBar()->isVisible());
    EXPECT_EQ(player->StateOf(player::kCmdFullScreen)->text, "Exit &Full Screen\tF11");
    EXPECT_FALSE(player->StateOf(player::kCmdZoom100)->enabled);
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return !player->View().LastFrame().isNull(); }));
    Grab(*player, "media-player-full-screen.png");

    // The bar goes after 2 s without the mouse; a move of 5 pixels in both
    // directions brings it back, a move straight to the side does not.
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return !player->ControlBar().isVisible(); }));
    LONG hidden = OAFALSE;
    EXPECT_EQ(player->Playback().VideoWindow()->IsCursorHidden(&hidden), S_OK);
    EXPECT_EQ(hidden, OATRUE);
    player->OnFullScreenMouseMove({10, 0});
    EXPECT_FALSE(player->ControlBar().isVisible());
    player->OnFullScreenMouseMove({10, 10});
    EXPECT_TRUE(player->ControlBar().isVisible());
    EXPECT_EQ(player->Playback().VideoWindow()->IsCursorHidden(&hidden), S_OK);
    EXPECT_EQ(hidden, OAFALSE);

    ASSERT_TRUE(player->RunCommand(player::kCmdEscape));
    EXPECT_FALSE(player->IsFullScreen());
    EXPECT_TRUE(player->menuBar()->isVisible());
    EXPECT_EQ(player->geometry(), before);
    EXPECT_TRUE(player->isVisible()); // the first Esc only leaves full screen

    // Switching to another window leaves full screen as well.
    player->ToggleFullScreen();
    ASSERT_TRUE(player->IsFullScreen());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return !player->isActiveWindow(); }));
    EXPECT_FALSE(player->IsFullScreen());
    EXPECT_EQ(player->geometry(), before);
}

// A window manager takes Alt+F4 and closes the active window; in full screen
// that close does what the player's own Alt+F4 does: it only leaves full
// screen. Tried on a display of its own with openbox.
TEST_F(MediaPlayerWndTest, AltF4UnderAWindowManagerOnlyLeavesFullScreen)
{
    if (!tulk::test::OnXDisplay()) {
        tulk::test::RunOnManagedDisplay(QString::fromStdString(s_home->path().string()), {QStringLiteral("xdotool")});
        return;
    }
    player->PlayLocalFile(Movie());
    ASSERT_TRUE(player->Playback().HasGraph());
    const QRect before = player->geometry();
    player->ToggleFullScreen();
    ASSERT_TRUE(player->IsFullScreen());
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return player->isActiveWindow(); }));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")}), 0);
    EXPECT_TRUE(tulk::test::PumpUntil([&] { return !player->IsFullScreen(); }));
    EXPECT_TRUE(player->isVisible()) << "the player stays, with its window as before";
    EXPECT_TRUE(player->Playback().HasGraph());
    EXPECT_TRUE(tulk::test::PumpUntil([&] { return player->geometry().size() == before.size(); }));
}

TEST_F(MediaPlayerWndTest, APreparedGraphPlaysOnlyWhileThePlayerShows)
{
    auto* reader = new FakeNetReader;
    reader->NonDelegatingAddRef();
    const auto held = ComPtr<IBaseFilter>::Attach(reader);
    const auto send = [&] {
        auto play = std::make_unique<CMediaStreamMgr::PlayGraph>();
        EXPECT_EQ(CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, play->graph.OutVoid()), S_OK);
        std::u16string path;
        EXPECT_TRUE(Utf8ToUtf16(Movie(), path));
        EXPECT_EQ(play->graph->RenderFile(path.c_str(), nullptr), S_OK);
        EXPECT_EQ(play->graph->AddFilter(reader, u"Reader"), S_OK);
        play->fileGuid = "0123456789ABCDEF0123456789ABCDEF";
        EXPECT_TRUE(PostMessage(player->Target(), CMediaStreamMgr::kPlayGraphMessage, 1, std::move(play)));
        QCoreApplication::processEvents();
    };
    send(); // hidden: ignored
    EXPECT_FALSE(player->Playback().HasGraph());

    player->PrepareOpen(false);
    send();
    ASSERT_TRUE(player->Playback().HasGraph());
    EXPECT_TRUE(player->Playback().IsNetworkStream());
    EXPECT_EQ(player->Playback().StreamedFileGuid(), "0123456789ABCDEF0123456789ABCDEF");
    // A stream starts buffering, paused, with its percentage shown.
    EXPECT_EQ(player->Playback().PlayState(), MediaPlayback::Paused);
    EXPECT_EQ(player->ControlBar().Info().Title(), QStringLiteral("Buffering: 0%"));
    EXPECT_FALSE(player->StateOf(player::kCmdPlayPause)->enabled);
    // A contact's stream cannot be closed from the menu; it buffers until
    // its source holds enough, then plays.
    EXPECT_FALSE(player->StateOf(player::kCmdCloseFile)->enabled);
    EXPECT_FALSE(player->RunCommand(player::kCmdCloseFile));
    // A source that cannot tell how much it holds gets the notice in the
    // strip at the next tick, and buffering goes on.
    reader->failQueries = true;
    ASSERT_TRUE(tulk::test::PumpUntil(
        [&] { return player->ControlBar().Info().Title() == QStringLiteral("PLATZ!!!"); }));
    EXPECT_TRUE(player->Playback().IsBuffering());
    reader->failQueries = false;
    reader->ready = true;
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return player->Playback().PlayState() == MediaPlayback::Running; }));
    EXPECT_FALSE(player->Playback().IsBuffering());
    // The owner cancels: the reader's status turns into the failure message.
    reader->status = NetReaderClosedByPeer;
    EXPECT_TRUE(PostMessage(reader->window, reader->message, NetReaderStatusChanged, 0));
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return !player->Playback().HasGraph(); }));
    EXPECT_EQ(player->ControlBar().Info().Title(),
              QStringLiteral("This media stream has been cancelled by the remote peer."));
}

// The bar's sliders are the program's picture sliders. A press on the seek
// slider's track moves the thumb there at once and holds the mouse while
// the thumb is dragged; the release seeks the playback there. A press at
// the left end of the volume slider silences the player.
TEST_F(MediaPlayerWndTest, TheBarsPictureSlidersSeekAndSetTheVolume)
{
    player->PlayLocalFile(Movie());
    ASSERT_TRUE(player->Playback().HasGraph());
    player->Playback().TogglePlayPause(); // paused: the position stays where it is sought
    CMediaCtrlBarWnd& bar = player->ControlBar();
    CBmpSliderWnd& seek = bar.SeekSlider();
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return seek.isEnabled() && seek.GetRangeMax() >= 2000; }));
    EXPECT_GT(seek.GetFilledLength(), -1) << "the slider shows its pictures";
    const auto mouse = [](QWidget& widget, QEvent::Type type, QPoint at) {
        QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    };

    ASSERT_LE(bar.Info().Times().currentSeconds, 1) << "paused near the start";
    const QPoint threeQuarters(seek.width() * 3 / 4, seek.height() / 2);
    mouse(seek, QEvent::MouseButtonPress, threeQuarters);
    EXPECT_TRUE(HasMouseCapture(seek));
    EXPECT_TRUE(bar.Seek().dragging);
    EXPECT_TRUE(bar.IsOperated());
    const int target = seek.GetPos();
    EXPECT_NEAR(target, seek.GetRangeMax() * 3 / 4, seek.GetRangeMax() / 10);
    mouse(seek, QEvent::MouseButtonRelease, threeQuarters);
    EXPECT_FALSE(HasMouseCapture(seek));
    EXPECT_FALSE(bar.Seek().dragging);
    // The paused playback is there now: the strip's time follows it.
    EXPECT_TRUE(tulk::test::PumpUntil([&] { return bar.Info().Times().currentSeconds >= 2; }));

    CBmpSliderWnd& volume = bar.VolumeSlider();
    mouse(volume, QEvent::MouseButtonPress, QPoint(0, volume.height() / 2));
    mouse(volume, QEvent::MouseButtonRelease, QPoint(0, volume.height() / 2));
    EXPECT_EQ(player->Playback().Volume(), MediaPlayback::kVolumeMin);
    EXPECT_EQ(volume.toolTip(), QStringLiteral("Volume (0%)"));
}
