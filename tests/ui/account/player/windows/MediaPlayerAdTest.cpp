// The protocol's headers first: they name a parameter as Qt's keyword
// macros do ("slots").
#include "protocol/CsmMessage.h"
#include "core/threads/Clock.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "media/MediaStreamMgr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemFilters.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackCoreFixture.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/account/player/windows/FakeScreenSaver.h"
#include "tests/ui/controls/TestInput.h"
#include "ui/account/player/PlayerCommands.h"
#include "ui/account/player/windows/MediaCtrlBarWnd.h"
#include "ui/account/player/windows/MediaInfoWnd.h"
#include "ui/account/player/windows/MediaPlayerViewWnd.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/account/player/windows/MediaSponsorBarWnd.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/UrlOpener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

// The advertisement before a contact's stream, asked of the loopback
// server's GetAdPackage in its variants; the player's timers run on a fake
// clock, which the test moves a tick (200 ms) at a time.
namespace {

constexpr char kFile[] = "F11E0000000000000000000000000057";
constexpr char kOwner[] = "A11CE000000000000000000000000001";

class MediaPlayerAdTest : public tulk::test::LoopbackCoreFixture {
protected:
    static void SetUpTestSuite()
    {
        LoopbackCoreFixture::SetUpTestSuite();
        s_movies = new tulk::test::TempHome(false);
        tulk::test::MediaFixtureSpec spec;
        spec.seconds = 2;
        std::string error;
        ASSERT_TRUE(tulk::test::WriteMediaFixture(Movie(), spec, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_movies;
        s_movies = nullptr;
        LoopbackCoreFixture::TearDownTestSuite();
    }
    static std::string Movie() { return (s_movies->path() / "movie.mp4").string(); }

    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init(); // as the program starts
        LoopbackCoreFixture::SetUp();
        Command("ad_reset");
        player = std::make_unique<CMediaPlayerWnd>(GetUiTheme(), clock, std::make_unique<FakeScreenSaver>(&saverActive),
                                                   CMediaPlayerWnd::Options{});
        UseAdRunningTime(10);
        SetUrlOpener([this](const QString& url) {
            opened.push_back(url.toStdString());
            return true;
        });
        // A notice would wait for a member who is not there: each is noted
        // instead, and the tests see that none comes.
        previousRunner = SetMessageDlgRunner([this](CMessageDlg& message) {
            notices.push_back(message.MessageText().toStdString());
        });
    }

    void TearDown() override
    {
        SetUrlOpener({});
        player.reset();
        (void)SetMessageDlgRunner(previousRunner);
        LoopbackCoreFixture::TearDown();
    }

    void UseAdRunningTime(std::uint32_t seconds)
    {
        CMediaPlayerWnd::Hooks hooks;
        hooks.adRunningTime = [seconds] { return seconds; };
        player->SetHooks(std::move(hooks));
    }

    // The owner's stream arrives, as the stream manager hands it over.
    void ArriveStream()
    {
        auto play = std::make_unique<CMediaStreamMgr::PlayGraph>();
        ASSERT_EQ(CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, play->graph.OutVoid()), S_OK);
        std::u16string path;
        ASSERT_TRUE(Utf8ToUtf16(Movie(), path));
        ASSERT_EQ(play->graph->RenderFile(path.c_str(), nullptr), S_OK);
        play->fileGuid = kFile;
        ASSERT_TRUE(PostMessage(player->Target(), CMediaStreamMgr::kPlayGraphMessage, 1, std::move(play)));
    }

    // Timer ticks, each 200 ms on the clock.
    void Tick(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.Advance(std::chrono::milliseconds(player::kTimerPeriodMs));
            player->CheckTimers();
        }
    }

    std::string Title() const { return player->ControlBar().Info().Title().toStdString(); }
    int SponsorBarHeight() const { return player->SponsorBar().maximumHeight(); }
    bool Started() const { return player->Playback().HasGraph(); }

    static tulk::test::TempHome* s_movies;
    tulk::test::FakeClock clock;
    bool saverActive = true;
    std::unique_ptr<CMediaPlayerWnd> player;
    std::vector<std::string> opened;
    std::vector<std::string> notices;
    MessageDlgRunner previousRunner;
};

tulk::test::TempHome* MediaPlayerAdTest::s_movies = nullptr;

// How many pixels of the picture, from row `top` down, have the colour.
int CountColour(const QImage& picture, const QColor& colour, int top = 0)
{
    int count = 0;
    for (int y = top; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

} // namespace

TEST_F(MediaPlayerAdTest, EachPackageThatFailsACheckStartsTheStreamAtOnce)
{
    for (const char* variant : {"noad", "refused", "nosize", "nosizexy", "lowerguid", "shortguid", "notflash", "nourl",
                                "noduration", "notext", "nosponsorurl"}) {
        SCOPED_TRACE(variant);
        Command(std::string("ad_package ") + variant);
        player->PrepareOpen(true);
        EXPECT_EQ(Title(), "Loading...");
        ArriveStream();
        // The clock stands still: no wait ended.
        ASSERT_TRUE(tulk::test::PumpUntil([&] { return Started(); }));
        EXPECT_EQ(Recorded("GetAdPackage", "variant"), variant);
        EXPECT_EQ(Title(), "Buffering: 0%");
        EXPECT_FALSE(player->Playback().AdvertisementExpected());
        EXPECT_TRUE(player->SponsorLink().text().isEmpty());
    }
}

// The package's movie is a Flash movie, which nothing here can play: the
// advertisement shows its title over its area and its sponsor's bar until
// the timer's next tick finds it played; then the stream starts under the
// sponsor's bar. No question is asked.
TEST_F(MediaPlayerAdTest, AGoodPackageShowsItsSponsorUntilTheNextTickThenTheStreamStarts)
{
    const UiTheme& theme = GetUiTheme();
    player->PrepareOpen(true);
    ArriveStream();
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return Title() == "Advertisement"; }));
    EXPECT_EQ(Recorded("GetAdPackage", "variant"), "good");
    EXPECT_FALSE(Started());
    EXPECT_TRUE(notices.empty()) << notices.front();

    // The view: the title in the view's font and colour on its brush.
    const QImage view = player->View().grab().toImage();
    EXPECT_EQ(view.pixelColor(1, 1), theme.GetBrush(3).color());
    int ink = 0; // the text's pixels, white or nearly so where it is smoothed
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            ink += qGray(view.pixel(x, y)) > 160 ? 1 : 0;
    EXPECT_GT(ink, 20);
    // The sponsor's bar: a 3-pixel gap in the bar's brush over the sponsor's
    // band, the link in the sponsor bar's colours.
    const QImage bar = player->SponsorBar().grab().toImage();
    ASSERT_EQ(bar.height(), 30);
    EXPECT_EQ(bar.pixelColor(1, 2), theme.GetBrush(5).color());
    EXPECT_EQ(bar.pixelColor(1, 3), theme.GetBrush(58).color());
    EXPECT_GT(CountColour(bar, theme.GetColor(49), 3), 20) << "the sponsor's text";
    SendMouse(player->SponsorLink(), QEvent::MouseMove, QPoint(2, 2));
    EXPECT_EQ(player->SponsorLink().CurrentColor(), theme.GetColor(50));

    Tick(1);
    EXPECT_TRUE(Started());
    EXPECT_FALSE(player->Playback().AdvertisementExpected());
    EXPECT_EQ(Title(), "Buffering: 0%");
    EXPECT_EQ(SponsorBarHeight(), 30);
    EXPECT_EQ(player->SponsorLink().text().toStdString(), "Brought to you by the loopback");
    const std::string sponsor = player->SponsorLink().GetUrl().toStdString();
    EXPECT_EQ(sponsor.rfind("http://127.0.0.1:", 0), 0U) << sponsor;
    EXPECT_EQ(sponsor.substr(sponsor.size() - 8), "/sponsor");
    SendMouse(player->SponsorLink(), QEvent::MouseButtonPress, QPoint(2, 2));
    SendMouse(player->SponsorLink(), QEvent::MouseButtonRelease, QPoint(2, 2));
    EXPECT_EQ(opened, std::vector<std::string>{sponsor});
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&player->SponsorLink(), &leave);
    EXPECT_EQ(player->SponsorLink().CurrentColor(), theme.GetColor(51)) << "visited";

    // The advertisement is over: no later tick starts the item again.
    Tick(80);
    EXPECT_TRUE(Started());
    EXPECT_TRUE(notices.empty());
}

// An item that cannot start after the sponsor's package leaves nothing of
// the advertisement behind: no question, no advertisement title, no wait.
TEST_F(MediaPlayerAdTest, AnItemThatCannotStartAfterAGoodPackageLeavesNoAdvertisementBehind)
{
    player->PrepareOpen(true);
    ASSERT_EQ(player->Playback().OpenLocalFile((s_movies->path() / "missing.mp4").string()), S_OK);
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return Title() == "Advertisement"; }));
    Tick(1);
    EXPECT_FALSE(player->Playback().AdvertisementExpected());
    EXPECT_EQ(Recorded("GetAdPackage", "variant"), "good");
    EXPECT_FALSE(Started());
    EXPECT_TRUE(notices.empty()) << notices.front();
    EXPECT_EQ(Title(), "Loading...") << "the title from before the advertisement";
    Tick(80);
    EXPECT_FALSE(Started());
    EXPECT_TRUE(notices.empty());
}

// The window's minimum follows the advertisement while the window shows:
// with one expected it cannot be made lower than its sponsor's bar needs,
// and once the servers offer none it can again.
TEST_F(MediaPlayerAdTest, TheWindowsMinimumFollowsTheAdvertisementWhileItShows)
{
    const auto lowest = [this] {
        player->resize(player->width(), 1);
        return player->height();
    };
    player->PrepareOpen(false);
    ASSERT_TRUE(player->isVisible());
    const int withoutAdvertisement = lowest();

    Command("ad_package noad");
    player->PrepareOpen(true);
    EXPECT_EQ(lowest(), withoutAdvertisement + 30) << "room for the sponsor's bar";
    ArriveStream();
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return Started(); }));
    EXPECT_EQ(lowest(), withoutAdvertisement);
}

TEST_F(MediaPlayerAdTest, WithoutAnAnswerTheStreamStartsAfter15SecondsAndALateAnswerIsIgnored)
{
    Command("ad_package held");
    player->PrepareOpen(true);
    ArriveStream();
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return Recorded("GetAdPackage", "variant") == "held"; }));
    Tick(75); // 15,000 ms
    EXPECT_FALSE(Started());
    EXPECT_EQ(Title(), "Loading...");
    Tick(1);
    EXPECT_TRUE(Started());

    Command("ad_release");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    (void)tulk::test::PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_TRUE(Started());
    EXPECT_EQ(Title(), "Buffering: 0%");
    EXPECT_TRUE(player->SponsorLink().text().isEmpty());
}

TEST_F(MediaPlayerAdTest, AnAdRunningTimeOf0AsksForNoAdvertisement)
{
    CT_FileInfo record;
    record.FileGUID.SetValue(kFile);
    record.Name.SetValue("film.mp4");
    record.OwnerClientGUID.SetValue(kOwner);
    record.ContentTypeFlag.SetValue("0003");
    ASSERT_EQ(DB_AddRecord(&record), 1);

    UseAdRunningTime(0);
    player->PlayMediaItem(false, "", kFile);
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return player->isVisible(); }));
    EXPECT_EQ(SponsorBarHeight(), 0);
    ArriveStream();
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return Started(); }));
    EXPECT_EQ(Recorded("GetAdPackage", "element"), "none");

    // The same item with a running time waits for the servers' offer.
    UseAdRunningTime(10);
    player->PlayMediaItem(false, "", kFile);
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return Title() == "Loading..."; }));
    EXPECT_EQ(SponsorBarHeight(), 30);
    ArriveStream();
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return Recorded("GetAdPackage", "element") == "GetAdPackage"; }));
}
