/*
 * Checks a picture window and a view with a selection rectangle that can be dragged. The picture
 * tests look at how a bitmap is scaled, copied and painted. The view tests place the rectangle in
 * fractions of a 100 x 80 view, drag with simulated mouse events given in pixels, and read the
 * fractions back. One pixel is therefore 0.01 across and 0.0125 down. Both fixtures share the
 * application and theme set-up of the first one.
 */
#include "ui/controls/PLBmpWnd.h"
#include "ui/controls/ScaleView.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

class BmpWndTest : public ::testing::Test {
protected:
    // Made before the windows below.
    QApplication& app = TestApp();

    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
    }
};

// The channels are passed in the order they are stored: blue, green, red. Alpha is left as Create
// set it.
Bitmap32 Solid(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = bitmap.Pixel(x, y);
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return bitmap;
}

TEST_F(BmpWndTest, SetBitmapScalesTheCallersPictureToFit)
{
    struct Case {
        unsigned maxW, maxH;
        bool noEnlarge;
        int w, h;
    };
    // Width and height share one factor, the smaller of the two that fit. For 50 x 40 in 200 x 200
    // these are 4 and 5, so the result is 200 x 160; in 25 x 100 they are 0.5 and 2.5, so it is 25
    // x 20.
    const Case cases[] = {
        {200, 200, true, 50, 40},   // never larger
        {200, 200, false, 200, 160},
        {0, 200, false, 50, 40},    // a zero maximum keeps the size
        {25, 100, false, 25, 20},
    };
    for (const Case& c : cases) {
        CPLBmpWnd wnd(Qt::white, false);
        Bitmap32 picture = Solid(50, 40, 0, 0, 255);
        ASSERT_TRUE(wnd.SetBitmap(picture, c.maxW, c.maxH, c.noEnlarge));
        // SetBitmap changes the caller's bitmap too: after the call, picture itself has the scaled
        // size.
        EXPECT_EQ(picture.Width(), c.w);
        EXPECT_EQ(picture.Height(), c.h);
        EXPECT_EQ(wnd.GetBitmap().Width(), c.w);
    }

    // The window keeps its own copy; an empty picture is taken unscaled.
    CPLBmpWnd wnd(Qt::white, false);
    Bitmap32 picture = Solid(4, 4, 0, 0, 255);
    ASSERT_TRUE(wnd.SetBitmap(picture, 8, 8, true));
    // Changing the caller's red byte afterwards must not show in the window.
    picture.Pixel(0, 0)[2] = 0;
    EXPECT_EQ(wnd.GetBitmap().Pixel(0, 0)[2], 255);
    Bitmap32 empty;
    // Setting an empty picture succeeds and drops the one held before.
    ASSERT_TRUE(wnd.SetBitmap(empty, 8, 8, false));
    EXPECT_FALSE(wnd.HasBitmap());
}

TEST_F(BmpWndTest, PaintsCentredOverTheBackgroundWithOptionalEdge)
{
    CPLBmpWnd wnd(QColor(0, 255, 0), true);
    wnd.resize(20, 10);
    Bitmap32 picture = Solid(30, 4, 0, 0, 255);  // wider: cut evenly
    ASSERT_TRUE(wnd.SetBitmap(picture, 0, 0, false));
    QImage shot = wnd.grab().toImage();
    // The 4 rows are centred in a height of 10, so they cover rows 3 to 6 with background above
    // and below. Of the 30 columns, 5 are cut off on each side.
    EXPECT_EQ(shot.pixel(0, 2), qRgb(0, 255, 0));
    EXPECT_EQ(shot.pixel(0, 3), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(19, 6), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(19, 7), qRgb(0, 255, 0));

    wnd.SetSunkenEdge(true);
    shot = wnd.grab().toImage();
    // The edge is dark along the top row and light along the bottom row, which makes the window
    // look sunken.
    EXPECT_EQ(shot.pixel(5, 0), wnd.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(shot.pixel(5, 9), wnd.palette().color(QPalette::Light).rgb());

    wnd.FreeBitmap();
    EXPECT_EQ(wnd.grab().toImage().pixel(10, 5), qRgb(0, 255, 0));
}

class ScaleViewTest : public BmpWndTest {
protected:
    void SetUp() override
    {
        BmpWndTest::SetUp();
        view.resize(100, 80);
        view.ShowHandles(true);
        Place(0.25, 0.5, 0.5, 0.25);
    }

    void Place(double l, double t, double w, double h)
    {
        view.SetLeft(l);
        view.SetTop(t);
        view.SetWidth(w);
        view.SetHeight(h);
    }

    // The mouse jumps to the end in a single move, so limits have to hold for a large step and not
    // just for small ones.
    void Drag(QPoint from, QPoint to)
    {
        SendMouse(view, QEvent::MouseButtonPress, from);
        SendMouse(view, QEvent::MouseMove, to);
        SendMouse(view, QEvent::MouseButtonRelease, to);
    }

    CScaleView view{GetUiTheme()};
};

TEST_F(ScaleViewTest, RectangleAndHandlesInPixels)
{
    // 0.25 x 100 = 25 and 0.5 x 80 = 40 give the top left corner. QRect corners are inclusive, so
    // a width of 50 ends at 74 and a height of 20 at 59.
    EXPECT_EQ(view.GetSelectionRect(), QRect(QPoint(25, 40), QPoint(74, 59)));
    // A handle is 6 x 6 pixels and reaches from 3 before its point to 2 after it. Handle 0 sits at
    // the middle of the bottom edge (50, 60), handle 7 at the top left corner (25, 40).
    EXPECT_EQ(view.GetHandleRect(0), QRect(QPoint(47, 57), QPoint(52, 62)));
    EXPECT_EQ(view.GetHandleRect(7), QRect(QPoint(22, 37), QPoint(27, 42)));
    EXPECT_EQ(view.GetHandleRect(8), QRect());
    // Valid handles are 0 to 7; a number outside that has an empty rectangle.
    EXPECT_EQ(view.DisableHandle(8), 8);
    view.DisableHandle(4);
    EXPECT_EQ(view.GetHandleRect(4), QRect());

    // Clipped at the view's edges.
    Place(0, 0, 1, 1);
    EXPECT_EQ(view.GetHandleRect(7), QRect(QPoint(0, 0), QPoint(2, 2)));

    view.SetLeft(-0.2);
    view.SetWidth(1.7);
    EXPECT_EQ(view.GetLeft(), 0);
    EXPECT_EQ(view.GetWidth(), 1);

    Place(0.7, 0.2, 0.2, 0.5);
    view.SwapSize();
    EXPECT_DOUBLE_EQ(view.GetWidth(), 0.5);
    // Swapping makes the rectangle 0.5 wide. From 0.7 it would end at 1.2, so it is moved left to
    // 0.5 to stay inside the view.
    EXPECT_DOUBLE_EQ(view.GetLeft(), 0.5);
    EXPECT_DOUBLE_EQ(view.GetHeight(), 0.2);

    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(10, 10), GetUiTheme().GetColor(92).rgb());
    EXPECT_EQ(shot.pixel(70, 30), GetUiTheme().GetColor(93).rgb());
    EXPECT_EQ(shot.pixel(50, 16), qRgb(0, 0, 128));  // top left handle
}

TEST_F(ScaleViewTest, HandleDragsStopAtTheOppositeEdge)
{
    Drag({50, 60}, {50, 20});  // bottom above the top
    // The dragged edge stops at the opposite one: the height becomes 0 and the rectangle never
    // turns over.
    EXPECT_DOUBLE_EQ(view.GetTop(), 0.5);
    EXPECT_DOUBLE_EQ(view.GetHeight(), 0);

    Place(0.25, 0.5, 0.5, 0.25);
    Drag({50, 40}, {50, 79});  // top below the bottom
    EXPECT_DOUBLE_EQ(view.GetTop(), 0.75);
    EXPECT_DOUBLE_EQ(view.GetHeight(), 0);

    Place(0.25, 0.5, 0.5, 0.25);
    Drag({25, 40}, {10, 20});  // the top left corner
    EXPECT_DOUBLE_EQ(view.GetLeft(), 0.1);
    EXPECT_DOUBLE_EQ(view.GetTop(), 0.25);
    // Dragging a corner moves two edges, while the right and bottom edges stay at 0.75.
    EXPECT_DOUBLE_EQ(view.GetLeft() + view.GetWidth(), 0.75);
    EXPECT_DOUBLE_EQ(view.GetTop() + view.GetHeight(), 0.75);
}

TEST_F(ScaleViewTest, CoincidingEdgesDragTowardTheMiddle)
{
    Place(0.25, 0.75, 0.5, 0);  // no height, in the lower half
    // With no height, the top and bottom handles lie on the same spot. In the lower half the press
    // has to take the top edge, since there is more room to drag it upwards.
    Drag({50, 60}, {50, 40});
    EXPECT_DOUBLE_EQ(view.GetTop(), 0.5);
    EXPECT_DOUBLE_EQ(view.GetHeight(), 0.25);

    Place(0.25, 0.25, 0.5, 0);  // upper half: the bottom edge
    Drag({50, 20}, {50, 40});
    EXPECT_DOUBLE_EQ(view.GetTop(), 0.25);
    EXPECT_DOUBLE_EQ(view.GetHeight(), 0.25);

    Place(0.75, 0.25, 0, 0.5);  // no width, right half: the left edge
    view.DisableHandle(4);
    view.DisableHandle(5);
    view.DisableHandle(6);
    view.DisableHandle(7);
    // With handles 4 to 7 switched off, the press can only take one of 0 to 3. Here the left and
    // right handles coincide at x = 75.
    Drag({75, 40}, {50, 40});
    EXPECT_DOUBLE_EQ(view.GetLeft(), 0.5);
    EXPECT_DOUBLE_EQ(view.GetWidth(), 0.25);
}

TEST_F(ScaleViewTest, MovingNeverLeavesTheView)
{
    Drag({40, 50}, {200, 300});
    // A move keeps the size, so left can be at most 1 - 0.5 and top at most 1 - 0.25.
    EXPECT_DOUBLE_EQ(view.GetLeft(), 0.5);
    EXPECT_DOUBLE_EQ(view.GetTop(), 0.75);
    EXPECT_EQ(view.GetDragMode(), CScaleView::kNoDrag);
    Drag({80, 70}, {-100, -100});
    EXPECT_DOUBLE_EQ(view.GetLeft(), 0);
    EXPECT_DOUBLE_EQ(view.GetTop(), 0);
    EXPECT_DOUBLE_EQ(view.GetWidth(), 0.5);

    // Outside the rectangle nothing is grabbed.
    Drag({95, 75}, {10, 10});
    EXPECT_DOUBLE_EQ(view.GetLeft(), 0);
}

} // namespace
