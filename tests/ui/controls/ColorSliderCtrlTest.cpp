#include "ui/controls/ColorSliderCtrl.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

class ColorSliderCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
    }

    // The thumb drawn alone on white.
    static QImage Thumb(CColorSliderCtrl& slider, QSize size, bool pressed)
    {
        QImage image(size + QSize(4, 4), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        slider.PaintThumb(painter, QRect(QPoint(2, 2), size), pressed);
        return image;
    }

    // Columns of the grip row (y) that have the given colour.
    static int CountColumns(const QImage& image, int y, const QColor& colour)
    {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour.rgb() ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(ColorSliderCtrlTest, ShadesStepBy51AndStopBelowWhite)
{
    CColorSliderCtrl slider;
    slider.SetThumbColor(QColor(230, 100, 40));
    EXPECT_EQ(slider.Shade(0), QColor(230, 100, 40));
    EXPECT_EQ(slider.Shade(1), QColor(230, 151, 91));
    EXPECT_EQ(slider.Shade(2), QColor(230, 202, 142));
    EXPECT_EQ(slider.Shade(3), QColor(179, 49, 40));
    EXPECT_EQ(slider.Shade(4), QColor(128, 49, 40));

    // The whole control paints its channel and its thumb in the thumb colour.
    slider.resize(120, 24);
    slider.SetChannelColor(QColor(0, 0, 255));
    const QImage shot = slider.grab().toImage();
    bool thumb = false;
    bool channel = false;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            thumb = thumb || shot.pixel(x, y) == QColor(230, 100, 40).rgb();
            channel = channel || shot.pixel(x, y) == qRgb(0, 0, 255);
        }
    }
    EXPECT_TRUE(thumb);
    EXPECT_TRUE(channel);
}

TEST_F(ColorSliderCtrlTest, PressedThumbIsOneStepDarkerUntilReleased)
{
    CColorSliderCtrl slider;
    slider.SetThumbColor(QColor(200, 40, 120));
    const QImage pressed = Thumb(slider, QSize(11, 21), true);
    const QImage normal = Thumb(slider, QSize(11, 21), false);
    // An interior pixel below the grip carries the fill.
    EXPECT_EQ(normal.pixel(7, 18), QColor(200, 40, 120).rgb());
    EXPECT_EQ(pressed.pixel(7, 18), QColor(149, 40, 69).rgb());
    EXPECT_EQ(slider.Shade(0), QColor(200, 40, 120));
}

TEST_F(ColorSliderCtrlTest, GripLinesFollowTheThumbWidth)
{
    CColorSliderCtrl slider;
    // Four distinct shades: 201, 252, 99 and 48.
    slider.SetThumbColor(QColor(150, 150, 150));
    struct Case {
        int width;
        int light;
        int dark;
    };
    // Light (t1) and dark (t4) grip columns on a row in the middle of the grip.
    const Case cases[] = {{5, 0, 0}, {8, 2, 2}, {11, 4, 3}};
    for (const Case& c : cases) {
        const QImage image = Thumb(slider, QSize(c.width, 30), false);
        const int row = 2 + 14;
        // The left highlight line (also t1) runs down the thumb's left edge.
        const int edge = c.width > 5 ? 1 : 0;
        EXPECT_EQ(CountColumns(image, row, slider.Shade(1)), c.light + edge) << c.width;
        EXPECT_EQ(CountColumns(image, row, slider.Shade(4)), c.dark) << c.width;
    }
}
