/*
 * Checks the picture viewer on two levels: the resampling functions by exact values worked out by
 * hand, and the CViewerCtrl widget by its geometry and grabbed pixels. Zoom is given in
 * thousandths, so 1000 shows one picture pixel per window pixel, and the scroll position counts
 * zoomed pixels. The longest test joins both levels by comparing what the widget paints with a
 * single resampling of the visible part. The last tests cover the signals for mouse input and the
 * file information panel that takes the picture's place.
 */
#include "ui/controls/FileInfoPanel.h"
#include "ui/controls/Label.h"
#include "ui/controls/ViewerCtrl.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>

#include <algorithm>

namespace {

// A grey picture whose value at x is given; alpha 255.
Bitmap32 Ramp(int w, int h, const std::vector<int>& values)
{
    Bitmap32 bitmap;
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(bitmap.Create(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The values repeat when the picture is wider than the list, so a single value gives
            // an even grey.
            const auto v = static_cast<std::uint8_t>(values[static_cast<std::size_t>(x) % values.size()]);
            std::uint8_t* p = bitmap.Pixel(x, y);
            p[0] = p[1] = p[2] = v;
        }
    return bitmap;
}

// One channel is enough, because Ramp() writes the same value into the three colour bytes.
std::vector<int> RowOf(const Bitmap32& bitmap, int y)
{
    std::vector<int> row;
    for (int x = 0; x < bitmap.Width(); ++x)
        row.push_back(bitmap.Pixel(x, y)[0]);
    return row;
}

class ViewerCtrlTest : public ::testing::Test {
protected:
    QApplication& app = TestApp();

    // The viewer is a member and already exists when the theme is filled here.
    void SetUp() override { GetUiTheme().Init(); }

    // The picture point under the window's centre.
    QPoint CentrePoint() const
    {
        const QPoint s = viewer.GetScroll();
        // Adding the scroll turns a window position into a zoomed picture position, and the zoom
        // is then divided out. With a width of 200, scroll 100 and zoom 2000, x is (100 + 100) *
        // 1000 / 2000 = 100.
        return {(viewer.width() / 2 + s.x()) * 1000 / viewer.GetZoom(),
                (viewer.height() / 2 + s.y()) * 1000 / viewer.GetZoom()};
    }

    // The events are delivered synchronously, so the scroll position is final on return. The
    // points may lie outside the window, which is how tests pull past an edge.
    void Drag(QPoint from, QPoint to)
    {
        SendMouse(viewer, QEvent::MouseButtonPress, from);
        // Moved with the button held, as a drag is.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(viewer.mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&viewer, &move);
        SendMouse(viewer, QEvent::MouseButtonRelease, to);
    }

    CViewerCtrl viewer{GetUiTheme(), false};
};

TEST(ViewerResampleTest, EnlargingInterpolatesInFixedPoint)
{
    const Bitmap32 source = Ramp(2, 1, {0, 200});
    const Bitmap32 wide = EnlargeLinear(source, QRect(0, 0, 2, 1), 4, 2);
    // Each pixel runs towards its right neighbour: 0, then halfway at 100, then 200. The last
    // pixel has no neighbour and is repeated.
    EXPECT_EQ(RowOf(wide, 0), (std::vector<int>{0, 100, 200, 200}));
    EXPECT_EQ(RowOf(wide, 1), (std::vector<int>{0, 100, 200, 200}));

    // Three outputs per pixel: steps of 60 * 256 / 3.
    const Bitmap32 three = EnlargeLinear(Ramp(2, 1, {30, 90}), QRect(0, 0, 2, 1), 6, 1);
    // A step is 60 * 256 / 3 = 5120, or 20 after dividing by 256: 30, 50, 70, then 90 three times.
    EXPECT_EQ(RowOf(three, 0), (std::vector<int>{30, 50, 70, 90, 90, 90}));

    // Rows run from the previous row to their own.
    Bitmap32 column;
    ASSERT_TRUE(column.Create(1, 2));
    column.Pixel(0, 1)[0] = 100;
    const Bitmap32 tall = EnlargeLinear(column, QRect(0, 0, 1, 2), 1, 4);
    EXPECT_EQ(tall.Pixel(0, 0)[0], 0);
    EXPECT_EQ(tall.Pixel(0, 1)[0], 0);
    EXPECT_EQ(tall.Pixel(0, 2)[0], 0);
    // Vertically the pair is the row above and the row itself. Output rows 2 and 3 belong to
    // source row 1 and get 0 and 100 * 1 / 2 = 50, so the full 100 is not reached. Rows 0 and 1
    // have no row above and stay at 0.
    EXPECT_EQ(tall.Pixel(0, 3)[0], 50);
}

TEST(ViewerResampleTest, ReducingAveragesPowerOfTwoSpans)
{
    const Bitmap32 source = Ramp(8, 8, {0, 100, 200, 40, 8, 16, 24, 32});
    // Pairs are averaged: (0 + 100) / 2 = 50, (200 + 40) / 2 = 120, (8 + 16) / 2 = 12 and (24 +
    // 32) / 2 = 28.
    EXPECT_EQ(RowOf(ReduceAverage(source, QRect(0, 0, 8, 8), 4, 4, 500), 0), (std::vector<int>{50, 120, 12, 28}));
    // Spans of four: 340 / 4 = 85 and 80 / 4 = 20.
    EXPECT_EQ(RowOf(ReduceAverage(source, QRect(0, 0, 8, 8), 2, 2, 250), 1), (std::vector<int>{85, 20}));
    // Spans of three: the first two are averaged.
    const Bitmap32 six = Ramp(6, 3, {10, 20, 90, 30, 50, 70});
    // A span is cut down to a power of two, so of 10, 20, 90 only the first two count, giving 15.
    // In the same way 30, 50, 70 gives 40.
    EXPECT_EQ(RowOf(ReduceAverage(six, QRect(0, 0, 6, 3), 2, 1, 333), 0), (std::vector<int>{15, 40}));
    // Above 500, spans of one or two pixels.
    const Bitmap32 three = Ramp(3, 1, {10, 20, 90});
    // Three pixels for two outputs: the first averages 10 and 20, the second takes 90 alone.
    EXPECT_EQ(RowOf(ReduceAverage(three, QRect(0, 0, 3, 1), 2, 1, 667), 0), (std::vector<int>{15, 90}));
}

TEST_F(ViewerCtrlTest, FitCentresAndZoomKeepsTheCentrePoint)
{
    viewer.resize(400, 400);
    viewer.SetZoom(-1);  // nothing to fit
    // With no picture the fit is 0, but the zoom ends at 1, which keeps divisions by it valid.
    EXPECT_EQ(viewer.GetZoom(), 1);
    EXPECT_EQ(viewer.GetFitZoom(true), 0);

    // The first flag hands the bitmap over to the viewer, hence the new without a delete. The
    // second asks for fitting: 400 / 4000 is 100 thousandths, and the resulting height of 300
    // leaves (400 - 300) / 2 = 50 above.
    viewer.SetBitmap(new Bitmap32(Ramp(4000, 3000, {7})), true, true);
    EXPECT_EQ(viewer.GetZoom(), 100);
    EXPECT_EQ(viewer.GetPictureRect(), QRect(0, 50, 400, 300));

    viewer.resize(200, 200);
    viewer.SetBitmap(new Bitmap32(Ramp(1000, 800, {7})), true, false);
    viewer.SetZoom(1000);
    // Moves the view away from its starting place, so that keeping the centre is not tested at a
    // special position.
    Drag({150, 150}, {50, 50});
    const QPoint centre = CentrePoint();
    for (const int zoom : {2000, 1000, 3000, 1000}) {
        viewer.SetZoom(zoom);
        // Scroll and zoom are whole numbers, so each change can shift the centre a little by
        // rounding. The 8 allows for that over the series.
        EXPECT_LE((CentrePoint() - centre).manhattanLength(), 8) << zoom;
    }

    // Panning stops at the picture's edges.
    viewer.SetZoom(1000);
    // Dragging right and down pulls the top left corner into view; the far larger distance must
    // stop with that corner at (0, 0).
    Drag({0, 0}, {2000, 2000});
    EXPECT_EQ(viewer.GetPictureRect().topLeft(), QPoint(0, 0));
    Drag({190, 190}, {-2000, -2000});
    EXPECT_EQ(viewer.GetPictureRect().bottomRight(), QPoint(199, 199));
}

TEST_F(ViewerCtrlTest, SmallPictureIsCentredAndDoesNotMove)
{
    viewer.resize(100, 100);
    const Bitmap32 picture = Ramp(20, 10, {90});
    // Not handed over: the viewer only points at this local picture. As the viewer outlives the
    // test body, the bitmap is set to null before the picture goes out of scope, here and in the
    // tests below.
    viewer.SetBitmap(&picture, false, false);
    // Half of the free space goes to each side: (100 - 20) / 2 = 40 and (100 - 10) / 2 = 45.
    EXPECT_EQ(viewer.GetPictureRect(), QRect(40, 45, 20, 10));
    EXPECT_FALSE(viewer.IsScrollable());
    Drag({50, 50}, {80, 80});
    EXPECT_EQ(viewer.GetPictureRect(), QRect(40, 45, 20, 10));

    const QImage shot = viewer.grab().toImage();
    EXPECT_EQ(shot.pixel(50, 50), qRgb(90, 90, 90));
    EXPECT_EQ(shot.pixel(39, 50), qRgb(0, 0, 0));  // the frame
    EXPECT_EQ(shot.pixel(10, 10), GetUiTheme().GetColor(1).rgb());
    viewer.SetBitmap(nullptr, false, false);
}

TEST_F(ViewerCtrlTest, OnlyTheCompleteRowsArePainted)
{
    viewer.resize(100, 100);
    const Bitmap32 picture = Ramp(40, 40, {90});
    // Set before the bitmap, so the limit has to survive SetBitmap().
    viewer.RedrawRows(10);
    viewer.SetBitmap(&picture, false, false);
    const QRect at = viewer.GetPictureRect(); // 40 x 40 at (30, 30)
    for (const bool smooth : {false, true}) {
        viewer.SetSmooth(smooth);
        // At 1000 smooth painting is a plain copy, so 1500 is used to send the row limit through
        // the resampling.
        viewer.SetZoom(smooth ? 1500 : 1000);
        const QRect shown = viewer.GetPictureRect();
        const QImage shot = viewer.grab().toImage();
        // Ten picture rows cover 10 * 1500 / 1000 = 15 window rows, the last being top + 14. At
        // zoom 1000 it is top + 9.
        const int lastRow = shown.top() + 10 * viewer.GetZoom() / 1000 - 1;
        EXPECT_EQ(shot.pixel(shown.center().x(), shown.top() + 1), qRgb(90, 90, 90)) << smooth;
        EXPECT_EQ(shot.pixel(shown.center().x(), lastRow), qRgb(90, 90, 90)) << smooth;
        EXPECT_EQ(shot.pixel(shown.center().x(), lastRow + 2), GetUiTheme().GetColor(1).rgb())
            << "a row still being written is not painted, smooth " << smooth;
    }
    // -1 lifts the limit, and the zoom returns to 1000 so that the rectangle saved at the start is
    // valid again.
    viewer.RedrawRows(-1);
    viewer.SetSmooth(false);
    viewer.SetZoom(1000);
    EXPECT_EQ(viewer.grab().toImage().pixel(at.center().x(), at.bottom() - 1), qRgb(90, 90, 90));
    viewer.SetBitmap(nullptr, false, false);
}

TEST_F(ViewerCtrlTest, SmoothPaintingCopiesAtOneAndResamplesOtherwise)
{
    // As large as the picture, so at zoom 1000 both share the same coordinates and no scroll has
    // to be added.
    viewer.resize(40, 40);
    const Bitmap32 picture = Ramp(40, 40, {0, 200, 13, 77, 250});
    viewer.SetBitmap(&picture, false, false);
    viewer.SetSmooth(true);
    QImage shot = viewer.grab().toImage();
    for (int x = 1; x < 39; ++x)  // inside the frame
        ASSERT_EQ(qRed(shot.pixel(x, 20)), picture.Pixel(x, 20)[0]) << x;

    const Bitmap32 pair = Ramp(2, 2, {0, 200});
    viewer.SetBitmap(&pair, false, false);
    viewer.SetZoom(2000);
    shot = viewer.grab().toImage();
    const QRect at = viewer.GetPictureRect();
    // The same values as in the resampling test: 0, 100, 200, 200 across the enlarged pair.
    EXPECT_EQ(qRed(shot.pixel(at.left() + 1, at.top())), 100);
    EXPECT_EQ(qRed(shot.pixel(at.left() + 2, at.top())), 200);
    viewer.SetBitmap(nullptr, false, false);
}

TEST_F(ViewerCtrlTest, SmoothPaintShowsThePartsWholeResamplingWhereverItIsCut)
{
    viewer.resize(300, 200);
    Bitmap32 picture;
    ASSERT_TRUE(picture.Create(60, 40));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            // The three bytes vary differently with x and y, so a shifted, swapped or mirrored
            // result cannot pass unnoticed.
            std::uint8_t* p = picture.Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 4);
            p[1] = static_cast<std::uint8_t>(y * 6);
            p[2] = static_cast<std::uint8_t>((x * 37 + y * 91) % 251);
        }
    viewer.SetBitmap(&picture, false, false);
    viewer.SetSmooth(true);
    // Zooms at which the picture fits, then ones at which the window shows
    // a part of it; scrolled to its middle.
    for (const int zoom : {400, 750, 2500, 4500, 9000, 30000}) {
        SCOPED_TRACE(zoom);
        viewer.SetZoom(zoom);
        const QImage shot = viewer.grab().toImage();
        // The part of the picture the window shows, with 2 pixels round it,
        // and where that part lands in the window.
        const QPoint s = viewer.GetScroll();
        const QRect shown = viewer.rect() & viewer.GetPictureRect();
        // The two extra pixels give the outer ones the neighbours that interpolation reads. At
        // zoom 9000 with a horizontal scroll of 120, left is 13 - 2 = 11 and right is 46 + 2 = 48,
        // limited to the picture's 0 and 60.
        const int left = std::max((shown.left() + s.x()) * 1000 / zoom - 2, 0);
        const int top = std::max((shown.top() + s.y()) * 1000 / zoom - 2, 0);
        const int right = std::min((shown.right() + 1 + s.x()) * 1000 / zoom + 2, 60);
        const int bottom = std::min((shown.bottom() + 1 + s.y()) * 1000 / zoom + 2, 40);
        const QRect part(left, top, right - left, bottom - top);
        // A QRect made from two points includes both, hence the 1 taken off. In that example the
        // part spans 11 * 9 - 120 = -21 to 48 * 9 - 120 - 1 = 311, which is 37 pixels at 9 each.
        const QRect target(QPoint(left * zoom / 1000 - s.x(), top * zoom / 1000 - s.y()),
                           QPoint(right * zoom / 1000 - s.x() - 1, bottom * zoom / 1000 - s.y() - 1));
        const Bitmap32 whole = zoom < 1000 ? ReduceAverage(picture, part, target.width(), target.height(), zoom)
                                           : EnlargeLinear(picture, part, target.width(), target.height());
        // Inside the frame, every pixel of the picture is the whole part's.
        const QRect inside = viewer.rect().adjusted(1, 1, -1, -1) & target;
        bool same = true;
        for (int y = inside.top(); y <= inside.bottom() && same; ++y)
            for (int x = inside.left(); x <= inside.right() && same; ++x) {
                const std::uint8_t* p = whole.Pixel(x - target.left(), y - target.top());
                // The bitmap stores blue first and red third, so the bytes are passed in reverse.
                same = shot.pixel(x, y) == qRgb(p[2], p[1], p[0]);
                // Both loops stop once same is false, so a mismatch is reported once per zoom and
                // not for thousands of pixels.
                EXPECT_TRUE(same) << x << ", " << y;
            }
    }
    viewer.SetBitmap(nullptr, false, false);
}

TEST_F(ViewerCtrlTest, NotifiesDoubleClicksAndRightClicks)
{
    int doubles = 0;
    int oks = 0;
    QObject::connect(&viewer, &CViewerCtrl::DoubleClicked, [&] { ++doubles; });
    QObject::connect(&viewer, &CViewerCtrl::OkRequested, [&] { ++oks; });
    SendMouse(viewer, QEvent::MouseButtonDblClick, {5, 5});
    // A right click reaches the widget as a context menu event, and the viewer answers it with
    // OkRequested.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), viewer.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&viewer, &menu);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(oks, 1);
}

TEST_F(ViewerCtrlTest, InfoPanelShowsValuesOrOnlyTheError)
{
    viewer.resize(800, 600);
    viewer.show();
    CFileInfoPanel& panel = viewer.GetInfoPanel();
    // Centred in 800 x 600: (800 - 500) / 2 = 150 and (600 - 135) / 2 = 232, rounded down.
    EXPECT_EQ(panel.geometry(), QRect(150, 232, 500, 135));

    // Not const, because ShowFileInfo() scales the bitmap it is given in place.
    Bitmap32 thumb = Ramp(200, 100, {50});
    viewer.ShowFileInfo("/music/song.mp3", "A song", 0, 0, 0, &thumb);
    EXPECT_TRUE(panel.IsShown());
    EXPECT_EQ(thumb.Width(), 96);  // scaled to fit the thumbnail
    // The title comes first, and each of the three zeros is shown as not available.
    EXPECT_EQ(panel.GetValues().text().toStdString(),
              "A song\n(Not available)\n(Not available)\n(Not available)");
    EXPECT_TRUE(panel.GetError().isHidden());
    // Every caption shows whole, left of the values, whatever the font's width.
    const CLabel& captions = panel.GetCaptions();
    // The captions are one label with several lines, so the widest line decides how much room they
    // need.
    int widest = 0;
    for (const QString& line : captions.text().split(QLatin1Char('\n')))
        widest = std::max(widest, QFontMetrics(captions.font()).horizontalAdvance(line));
    EXPECT_GE(captions.width(), widest);
    EXPECT_GE(panel.GetValues().x(), captions.x() + widest);

    viewer.ShowFileInfo("/music/song.mp3", "A song", 10, 1000, 128000, nullptr);
    // The three numbers are present this time but there is no thumbnail, and the panel shows the
    // error in place of the values.
    EXPECT_FALSE(panel.IsShown());
    EXPECT_FALSE(panel.GetError().isHidden());
    EXPECT_TRUE(panel.GetValues().isHidden());

    // Small panels give their parts no room, never negative sizes.
    panel.resize(150, 10);
    // A panel 150 wide and 10 high is smaller than its fixed parts need, so width and offset are
    // held at 0.
    EXPECT_EQ(panel.GetValues().width(), 0);
    EXPECT_EQ(panel.GetError().y(), 0);

    // Setting a picture takes the panel away, as both use the same area.
    viewer.SetBitmap(&thumb, false, false);
    EXPECT_TRUE(panel.isHidden());
    viewer.SetBitmap(nullptr, false, false);
}

} // namespace
