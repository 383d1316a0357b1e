/*
 * Checks the colour filters and an image button by painting them and reading pixels back. Each
 * button test starts from a 36 x 22 button with one plain face per state: red at rest (0), blue
 * under the mouse (1), yellow when pressed or checked (2). Mouse events are sent straight to the
 * widget, Shown() grabs the pixel at its centre, and the Clicked signal raises a counter.
 */
#include "ui/controls/BmpButtonWnd.h"
#include "ui/controls/PLFilterColorize.h"
#include "ui/controls/PLFilterFillColor.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

Bitmap32 Filled(int w, int h, const QColor& colour)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(w, h));
    PLFilterFillColor(colour).ApplyInPlace(bitmap);
    return bitmap;
}

QRgb PixelOf(const Bitmap32& bitmap, int x, int y)
{
    // Bitmap bytes lie as blue, green, red, alpha, while qRgba takes red first, hence the swapped
    // indices.
    const std::uint8_t* p = bitmap.Pixel(x, y);
    return qRgba(p[2], p[1], p[0], p[3]);
}

class BmpButtonWndTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared. Qt needs its application before a widget
    // such as button, and kBackground must be ready before button's initialiser uses it.
    QApplication& app = TestApp();

    void SetUp() override
    {
        GetUiTheme().Init();
        button.resize(36, 22);
        QObject::connect(&button, &CBmpButtonWnd::Clicked, [this] { ++clicks; });
        for (int state = 0; state < CBmpButtonWnd::kStateCount; ++state)
            ASSERT_TRUE(button.AddStateImage(state, Filled(36, 22, kFaces[state])));
    }

    QRgb Shown() { return button.grab().toImage().pixel(18, 11); }

    const QColor kBackground{0, 200, 0};
    const QColor kFaces[3] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(255, 255, 0)};
    CBmpButtonWnd button{GetUiTheme(), kBackground};
    int clicks = 0;
};

TEST(PLFilterColorizeTest, KeepsOrBlendsLightnessAndKeepsAlpha)
{
    Bitmap32 white = Filled(1, 1, QColor(255, 255, 255, 77));
    ColorizeBitmap(QColor(255, 0, 0), white);
    EXPECT_EQ(PixelOf(white, 0, 0), qRgba(255, 253, 253, 77));

    // Tinting toward grey: 0.4 of the red's lightness and 0.6 of the grey's.
    Bitmap32 red = Filled(1, 1, QColor(255, 0, 0));
    Bitmap32 tinted;
    TintBitmapCopy(QColor(128, 128, 128), red, tinted);
    // Pure red has a lightness of 127.5, so 0.4 x 127.5 + 0.6 x 128 = 127.8, stored as 127. The
    // source stays red because the result goes to a separate bitmap.
    EXPECT_EQ(PixelOf(tinted, 0, 0), qRgb(127, 127, 127));
    EXPECT_EQ(PixelOf(red, 0, 0), qRgb(255, 0, 0));
}

TEST_F(BmpButtonWndTest, ImagesAreCheckedAndSelectedByIndex)
{
    EXPECT_FALSE(button.AddStateImage(0, Bitmap32{}));
    EXPECT_FALSE(button.LoadStateImage(0, 99999));
    unsigned index = 9;
    ASSERT_TRUE(button.AddStateImage(0, Filled(8, 8, QColor(10, 20, 30)), &index));
    // SetUp already put one image in state 0, so this one gets index 1; the two refused calls
    // above took no slot. Index 2 is then one past the end.
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(button.SelectImage(0, 2));
    ASSERT_TRUE(button.SelectImage(0, 1));
    EXPECT_EQ(Shown(), qRgb(10, 20, 30));  // scaled to the button
    EXPECT_FALSE(button.TintStateImage(1, Qt::gray, 5));

    button.ClearImages();
    button.Refresh();
    EXPECT_EQ(Shown(), kBackground.rgb());
}

TEST_F(BmpButtonWndTest, MajorityCornerColourOfArtIsTransparent)
{
    button.ClearImages();
    ASSERT_TRUE(button.LoadStateImage(0, 25024));  // magenta corners
    button.Refresh();
    const QImage shot = button.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0), kBackground.rgb());
    EXPECT_NE(shot.pixel(4, 11), kBackground.rgb());
}

TEST_F(BmpButtonWndTest, ToggleClickedTwiceChecksUnchecksAndSendsTwo)
{
    button.SetToggle(true);
    for (int i = 0; i < 2; ++i) {
        SendMouse(button, QEvent::MouseButtonPress, {5, 5});
        EXPECT_EQ(Shown(), kFaces[2].rgb());
        SendMouse(button, QEvent::MouseButtonRelease, {5, 5});
    }
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(button.GetCheck());
    // The mouse is still over the button after the last release, so the unchecked button shows
    // state 1 and not 0.
    EXPECT_EQ(button.GetVisualState(), 1);

    button.ToggleCheck();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    // While checked, the button keeps state 2 even after the mouse has left.
    EXPECT_EQ(button.GetVisualState(), 2);
    button.SetToggle(false);
    EXPECT_FALSE(button.GetCheck());
}

TEST_F(BmpButtonWndTest, ReleaseOffTheButtonSendsNothing)
{
    SendMouse(button, QEvent::MouseButtonPress, {5, 5});
    SendMouse(button, QEvent::MouseMove, {50, 5});
    // x = 50 lies outside the 36-pixel width, so the face drops back to rest until the mouse
    // returns.
    EXPECT_EQ(button.GetVisualState(), 0);
    SendMouse(button, QEvent::MouseButtonRelease, {50, 5});
    EXPECT_EQ(clicks, 0);

    SendMouse(button, QEvent::MouseMove, {5, 5});
    EXPECT_EQ(Shown(), kFaces[1].rgb());  // hover
    // A release over the button counts as a click even though no new press came before it.
    SendMouse(button, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_EQ(clicks, 1);
}

TEST_F(BmpButtonWndTest, DisabledShowsTheGreyedCopy)
{
    button.setEnabled(false);
    const QRgb shown = Shown();
    EXPECT_EQ(qRed(shown), qGreen(shown));
    EXPECT_EQ(qGreen(shown), qBlue(shown));
    EXPECT_NE(shown, kFaces[0].rgb());
    // The coloured face must come back unchanged, so greying may not overwrite the original image.
    button.setEnabled(true);
    EXPECT_EQ(Shown(), kFaces[0].rgb());
}

} // namespace
