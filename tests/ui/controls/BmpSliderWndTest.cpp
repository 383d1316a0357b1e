/*
 * Checks an image slider through its painted pixels, its position and its two signals. The fixture
 * gives each of the eight pictures its own colour, so one grabbed pixel tells which picture was
 * drawn there. At 210 pixels wide with 5-pixel caps, the track runs from x = 5 to 205, and
 * positions map onto those 200 pixels. Mouse presses and drags are recorded in tracks, and
 * finished scrolls are counted in ends.
 */
#include "ui/controls/BmpSliderWnd.h"
#include "ui/controls/PLFilterFillColor.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

Bitmap32 Solid(int w, int h, const QColor& colour)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(w, h));
    PLFilterFillColor(colour).ApplyInPlace(bitmap);
    return bitmap;
}

const QColor kThumb(200, 0, 0);
const QColor kThumbDrag(250, 100, 0);
const QColor kCapEmpty(0, 0, 150);
const QColor kCapFilled(0, 150, 0);
const QColor kEmpty(120, 120, 120);
const QColor kFilled(0, 220, 0);
const QColor kRightEmpty(0, 0, 90);
const QColor kRightFull(0, 90, 0);

class BmpSliderWndTest : public ::testing::Test {
protected:
    // Declared ahead of slider, because Qt needs its application object before the first widget is
    // built.
    QApplication& app = TestApp();

    void SetUp() override
    {
        GetUiTheme().Init();
        // Pictures of height 40 and 20 scaled to a 20-pixel thumb and a 10-pixel
        // track: the thumb 2 wide, the caps 5.
        ASSERT_TRUE(slider.SetImages(20, 5,
                                     {Solid(4, 40, kThumb), Solid(4, 40, kThumbDrag), Solid(10, 20, kCapEmpty),
                                      Solid(10, 20, kCapFilled), Solid(2, 20, kEmpty), Solid(2, 20, kFilled),
                                      Solid(10, 20, kRightEmpty), Solid(10, 20, kRightFull)}));
        slider.resize(210, 20);
        QObject::connect(&slider, &CBmpSliderWnd::ThumbTrack, [this](int p) { tracks.push_back(p); });
        QObject::connect(&slider, &CBmpSliderWnd::EndScroll, [this] { ++ends; });
    }

    // Row 10 runs through the middle of the track; row 2 lies above it, where only the thumb
    // reaches.
    QRgb At(int x, int y = 10) { return slider.grab().toImage().pixel(x, y); }

    CBmpSliderWnd slider{GetUiTheme(), QColor(255, 255, 255)};
    std::vector<int> tracks;
    int ends = 0;
};

TEST_F(BmpSliderWndTest, PositionFillsItsShareOfTheTrack)
{
    EXPECT_FALSE(slider.SetRange(5, 5));
    EXPECT_FALSE(slider.SetRange(7, 3));
    ASSERT_TRUE(slider.SetRange(0, 100));
    // A position outside the range is refused, not clamped.
    EXPECT_FALSE(slider.SetPos(101));
    ASSERT_TRUE(slider.SetPos(50));
    // Half of the range fills half of the 200 pixels between the caps.
    EXPECT_EQ(slider.GetFilledLength(), 100);
    EXPECT_EQ(At(2), kCapFilled.rgb());
    EXPECT_EQ(At(60), kFilled.rgb());
    EXPECT_EQ(At(150), kEmpty.rgb());
    EXPECT_EQ(At(205), kRightEmpty.rgb());
    EXPECT_EQ(At(104, 2), kThumb.rgb());   // thumb at 0.5 x (210 - 2), above the track
    EXPECT_EQ(At(60, 2), QColor(Qt::white).rgb());

    ASSERT_TRUE(slider.SetPos(100));
    EXPECT_EQ(slider.GetFilledLength(), 200);
    // At the maximum the thumb covers x = 208 and 209, so 207 is the last pixel of the right cap
    // still in view. At 0 it covers 0 and 1, which leaves x = 2 for the left cap.
    EXPECT_EQ(At(207), kRightFull.rgb());
    ASSERT_TRUE(slider.SetPos(0));
    EXPECT_EQ(At(2), kCapEmpty.rgb());

    slider.setEnabled(false);
    const QRgb grey = At(150);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
    // The empty track is grey to begin with, so the blue cap is the place where greying shows.
    EXPECT_NE(At(2), kCapEmpty.rgb());
}

TEST_F(BmpSliderWndTest, PressTracksAtOnceAndReleaseAlwaysEnds)
{
    ASSERT_TRUE(slider.SetRange(0, 100));
    ASSERT_TRUE(slider.SetPos(0));
    SendMouse(slider, QEvent::MouseButtonPress, {55, 10});
    // (55 - 5) / 200 of the range 0 to 100 is 25.
    EXPECT_EQ(tracks, std::vector<int>{25});
    EXPECT_EQ(slider.GetPos(), 25);
    // Built by hand so that the event carries the left button as held down, as a real drag does. x
    // = 500 is far past the end and must give the maximum, 100.
    QMouseEvent drag(QEvent::MouseMove, QPointF(500, 10), QPointF(slider.mapToGlobal(QPoint(500, 10))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &drag);
    SendMouse(slider, QEvent::MouseButtonRelease, {500, 10});
    EXPECT_EQ(tracks, (std::vector<int>{25, 100}));
    EXPECT_EQ(ends, 1);
    SendMouse(slider, QEvent::MouseButtonPress, {210, 10});
    SendMouse(slider, QEvent::MouseButtonRelease, {210, 10});
    // The position was already 100, yet the press still reports it once; the release adds only an
    // EndScroll.
    EXPECT_EQ(tracks.size(), 3u);
    EXPECT_EQ(ends, 2);
}

TEST_F(BmpSliderWndTest, WideRangesReportWholePositions)
{
    ASSERT_TRUE(slider.SetRange(0, 2000000000));
    ASSERT_TRUE(slider.SetPos(0));
    SendMouse(slider, QEvent::MouseButtonPress, {105, 10});
    // (105 - 5) / 200 is half the range. The product 100 x 2000000000 does not fit in 32 bits, so
    // the calculation needs a wider type.
    EXPECT_EQ(tracks, std::vector<int>{1000000000});
    EXPECT_EQ(slider.GetPos(), 1000000000);
}

TEST_F(BmpSliderWndTest, NarrowerThanItsCapsShowsOnlyBackground)
{
    ASSERT_TRUE(slider.SetRange(0, 100));
    slider.resize(10, 20);
    ASSERT_TRUE(slider.SetPos(40));
    // Two 5-pixel caps use up the whole width of 10 and leave no track. The position is still
    // accepted, but the length is -1 and a press reports nothing.
    EXPECT_EQ(slider.GetFilledLength(), -1);
    SendMouse(slider, QEvent::MouseButtonPress, {10, 10});
    EXPECT_TRUE(tracks.empty());
    EXPECT_EQ(At(5), QColor(Qt::white).rgb());
}

} // namespace
