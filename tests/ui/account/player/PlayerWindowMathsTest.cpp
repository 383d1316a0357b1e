#include "ui/account/player/FreedesktopScreenSaver.h"
#include "ui/account/player/FullScreenMouse.h"
#include "ui/account/player/IScreenSaver.h"
#include "ui/account/player/PlayerWindowMaths.h"
#include "ui/account/player/ScreenSaverSetting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace player_maths;

namespace {

constexpr FrameMetrics kMetrics{4, 23, 20};
constexpr int kBarHeight = 60;

Size Minimum(bool fullScreen = false, bool adExpected = false)
{
    MinSizeInput input;
    input.controlBarHeight = kBarHeight;
    input.fullScreen = fullScreen;
    input.advertisementExpected = adExpected;
    return MinSize(input, kMetrics);
}

// The view's area in a window of that size: the client area less the
// control bar (and the sponsor bar while an advertisement is expected).
Size ViewArea(const Rect& window, bool adExpected = false)
{
    return {window.Width() - 2 * kMetrics.frame - 4,
            window.Height() - (kMetrics.caption + kMetrics.menu + 2 * kMetrics.frame + 4) - kBarHeight
                - (adExpected ? kSponsorBarHeight : 0)};
}

class FakeScreenSaver : public IScreenSaver {
public:
    bool IsActive() override { return active; }
    void SetActive(bool value) override
    {
        active = value;
        changes.push_back(value);
    }
    bool active = true;
    std::vector<bool> changes;
};

} // namespace

TEST(PlayerWindowMathsTest, MinimumSizeAddsFrameAdvertisementAndWideAds)
{
    EXPECT_EQ(Minimum(), (Size{450 + 12, kBarHeight + 23 + 20 + 12}));
    EXPECT_EQ(Minimum(true), (Size{450, kBarHeight}));
    EXPECT_EQ(Minimum(true, true), (Size{450, kBarHeight + 30}));
    MinSizeInput ad{kBarHeight, true, true, true, 640};
    EXPECT_EQ(MinSize(ad, kMetrics), (Size{640, kBarHeight + 30}));
    ad.advertisementWidth = 400; // narrower ads keep the 450
    EXPECT_EQ(MinSize(ad, kMetrics).width, 450);
}

TEST(PlayerWindowMathsTest, A320By240VideoAt200PercentGetsA640By480Area)
{
    const Size video = Zoomed({320, 240}, 2);
    EXPECT_EQ(video, (Size{640, 480}));
    const Rect screen{0, 0, 1280, 1024};
    const Placement placement = ResizeForVideo(video, Minimum(), screen, {100, 50, 600, 400});
    ASSERT_FALSE(placement.maximise);
    EXPECT_EQ(placement.window.left, 100); // the corner stays where it fits
    EXPECT_EQ(placement.window.top, 50);
    const Size area = ViewArea(placement.window);
    EXPECT_EQ(area, (Size{640, 480}));
    EXPECT_EQ(FitVideo(area, {320, 240}, false, true, 2), (Rect{0, 0, 640, 480}));

    // A window that would pass the screen's edge is centred instead.
    const Placement moved = ResizeForVideo(video, Minimum(), screen, {900, 700, 1200, 900});
    EXPECT_EQ(moved.window, CentreIn(screen, {moved.window.Width(), moved.window.Height()}));
}

TEST(PlayerWindowMathsTest, AVideoLargerThanTheScreenMaximisesOrIsCut)
{
    EXPECT_TRUE(ResizeForVideo({1600, 1200}, Minimum(), {0, 0, 1024, 768}, {0, 0, 500, 400}).maximise);
    // Only too wide: the width is the screen's, the height the video's.
    const Placement wide = ResizeForVideo({1600, 300}, Minimum(), {0, 0, 1024, 768}, {0, 0, 500, 400});
    EXPECT_FALSE(wide.maximise);
    EXPECT_EQ(wide.window.Width(), 1024);
    EXPECT_EQ(wide.window.Height(), Minimum().height + 300);
    // A small video keeps the minimum width.
    EXPECT_EQ(ResizeForVideo({0, 300}, Minimum(), {0, 0, 1024, 768}, {0, 0, 500, 400}).window.Width(),
              Minimum().width);
}

TEST(PlayerWindowMathsTest, FittingScalesAndZoomLimitsWithoutFit)
{
    struct Case {
        Size area;
        bool fullScreen;
        bool fit;
        int zoom;
        Rect expected;
    };
    for (const Case& c : {
             // Fit off at 50 %: a big area never makes the video larger than half.
             Case{{1000, 800}, false, false, 0, {420, 340, 580, 460}},
             Case{{2000, 1600}, false, false, 0, {920, 740, 1080, 860}},
             // Fit on: the area's limit, centred on the other side.
             Case{{1000, 600}, false, true, 0, {100, 0, 900, 600}},
             // Full screen ignores the zoom.
             Case{{1280, 960}, true, false, 0, {0, 0, 1280, 960}},
             // An area smaller than the zoomed video shrinks it.
             Case{{200, 100}, false, false, 2, {33, 0, 166, 100}},
         }) {
        EXPECT_EQ(FitVideo(c.area, {320, 240}, c.fullScreen, c.fit, c.zoom), c.expected)
            << c.area.width << "x" << c.area.height;
    }
    EXPECT_EQ(FitVideo({100, 100}, {0, 0}, false, true, 1), Rect{});
}

TEST(FullScreenMouseTest, OnlyMovesOfFivePixelsBothWaysCount)
{
    FullScreenMouse mouse;
    EXPECT_FALSE(mouse.Counts(10, 0)); // straight to the right
    EXPECT_TRUE(mouse.Counts(10, 10)); // diagonally
    EXPECT_FALSE(mouse.Counts(14, 20));
    EXPECT_TRUE(mouse.Counts(5, 5)); // back by 5 both ways
    EXPECT_FALSE(mouse.Counts(5, 5));
}

TEST(ScreenSaverSettingTest, ShowingSwitchesItOffAndHidingRestoresIt)
{
    for (const bool before : {true, false}) {
        FakeScreenSaver saver;
        saver.active = before;
        ScreenSaverSetting setting(saver);
        setting.OnHidden(); // never shown: nothing
        EXPECT_TRUE(saver.changes.empty());
        setting.OnShown();
        EXPECT_FALSE(saver.active);
        EXPECT_EQ(setting.Remembered(), before ? 1 : 0);
        setting.OnHidden();
        EXPECT_EQ(saver.active, before);
    }
}

TEST(ScreenSaverSettingTest, WithoutASessionBusTheDesktopSaverStaysAsItIs)
{
    const char* const address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved = address ? address : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    {
        FreedesktopScreenSaver saver;
        saver.SetActive(false);
        EXPECT_TRUE(saver.IsActive());
    }
    if (address)
        setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}
