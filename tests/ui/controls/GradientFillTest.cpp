#include "ui/controls/GradientFill.h"
#include "ui/controls/RoundedShadow.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <vector>

namespace {

class QtTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

QImage Canvas(int w, int h, QColor fill = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

} // namespace

TEST_F(QtTest, GradientFillRunsOverItsExtent)
{
    QImage image = Canvas(20, 10);
    {
        QPainter painter(&image);
        CGradientFill(QRect(0, 0, 10, 10), QColor(0, 0, 0), QColor(200, 100, 50), true)
            .Draw(painter, QRect(0, 0, 20, 10));
    }
    EXPECT_EQ(image.pixel(0, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(5, 5), qRgb(100, 50, 25));
    EXPECT_EQ(image.pixel(9, 0), qRgb(180, 90, 45));
    // Past the extent the end colour holds.
    EXPECT_EQ(image.pixel(15, 9), qRgb(200, 100, 50));

    QImage vertical = Canvas(4, 4);
    {
        QPainter painter(&vertical);
        CGradientFill(QRect(0, 0, 4, 4), Qt::black, QColor(100, 100, 100), false).Draw(painter, QRect(0, 0, 4, 4));
        // Equal colours fill solidly; an empty target draws nothing.
        CGradientFill(QRect(0, 0, 4, 4), Qt::red, Qt::red, false).Draw(painter, QRect(0, 0, 1, 1));
        CGradientFill(QRect(0, 0, 4, 4), Qt::blue, Qt::green, false).Draw(painter, QRect(2, 2, 0, 5));
        // A zero-sized extent gives the start colour instead of dividing by zero.
        CGradientFill(QRect(0, 0, 0, 0), Qt::green, Qt::blue, true).Draw(painter, QRect(3, 3, 1, 1));
    }
    EXPECT_EQ(vertical.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(vertical.pixel(1, 2), qRgb(50, 50, 50));
    EXPECT_EQ(vertical.pixel(2, 3), qRgb(75, 75, 75));
    EXPECT_EQ(vertical.pixel(3, 3), qRgb(0, 255, 0));
}

// A window that paints its part of a larger pane's gradient shows that
// part's shades: drawn in parts, the gradient is the one drawn whole, and a
// target reaching before the extent holds the start colour there.
TEST_F(QtTest, GradientFillDrawnInPartsShowsEachPartsShades)
{
    struct Case {
        bool horizontal;
        QRect extent;
        std::vector<QRect> parts;
    };
    const Case cases[] = {
        {false, QRect(0, 0, 6, 100), {QRect(0, 0, 6, 30), QRect(0, 30, 6, 45), QRect(0, 75, 6, 25)}},
        {true, QRect(0, 0, 100, 6), {QRect(0, 0, 61, 6), QRect(61, 0, 39, 6)}},
        {false, QRect(0, 20, 6, 80), {QRect(0, 0, 6, 50), QRect(0, 50, 6, 50)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts.size());
        const CGradientFill fill(c.extent, QColor(10, 200, 40), QColor(250, 20, 140), c.horizontal);
        const QRect all = c.parts.front().united(c.parts.back());
        QImage whole = Canvas(all.right() + 1, all.bottom() + 1);
        QImage inParts = whole;
        {
            QPainter painter(&whole);
            fill.Draw(painter, all);
        }
        {
            QPainter painter(&inParts);
            for (const QRect& part : c.parts)
                fill.Draw(painter, part);
        }
        EXPECT_TRUE(inParts == whole);
        EXPECT_EQ(inParts.pixel(c.extent.topLeft()), qRgb(10, 200, 40));
        if (c.extent.top() > 0) {
            EXPECT_EQ(inParts.pixel(0, 0), qRgb(10, 200, 40)) << "before the extent: the start colour";
        }
    }
}

TEST_F(QtTest, RoundedShadowOfDepthZeroIsOneShapeOffsetByOneAndOfNegativeDepthNone)
{
    QImage image = Canvas(40, 40);
    {
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        EXPECT_EQ(DrawRoundedShadow(painter, QRect(5, 5, 20, 20), 0, QColor(0, 0, 0), QColor(200, 200, 200), 0,
                                    QColor(0, 0, 255), QColor(0, 0, 255), true),
                  1);
    }
    // Steps of 2 from black to grey: 0, 100; the one shadow shape uses step 1.
    EXPECT_EQ(image.pixel(25, 25), qRgb(100, 100, 100));
    EXPECT_EQ(image.pixel(25, 6), qRgb(100, 100, 100));
    EXPECT_EQ(image.pixel(26, 26), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(15, 15), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(4, 4), qRgb(255, 255, 255));

    // A negative depth: the frame alone.
    QImage bare = Canvas(40, 40);
    {
        QPainter painter(&bare);
        painter.setPen(Qt::NoPen);
        DrawRoundedShadow(painter, QRect(5, 5, 20, 20), 0, Qt::black, Qt::black, -1, Qt::blue, Qt::blue, true);
    }
    EXPECT_EQ(bare.pixel(15, 15), qRgb(0, 0, 255));
    EXPECT_EQ(bare.pixel(25, 25), qRgb(255, 255, 255));
}

TEST_F(QtTest, RoundedShadowStepsAndGradientFill)
{
    QImage image = Canvas(60, 60);
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::yellow);
        DrawRoundedShadow(painter, QRect(10, 10, 30, 30), 8, QColor(0, 0, 0), QColor(250, 250, 250), 3,
                          QColor(0, 0, 0), QColor(0, 0, 240), false);
        // Pen and brush are the caller's again.
        EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
        EXPECT_EQ(painter.brush().color(), QColor(Qt::yellow));
    }
    // Steps of 5 from 0 to 250: 0, 50, 100, 150, 200; the nearest shadow
    // (offset 1, ending at x 40 under the outline) is step 1, the farthest
    // (offset 4, ending at x 43) step 4.
    EXPECT_EQ(image.pixel(41, 25), qRgb(100, 100, 100));
    EXPECT_EQ(image.pixel(42, 25), qRgb(150, 150, 150));
    EXPECT_EQ(image.pixel(43, 25), qRgb(200, 200, 200));
    EXPECT_EQ(image.pixel(44, 25), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(25, 40), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(25, 41), qRgb(100, 100, 100));
    // The fill runs from top to bottom inside the frame.
    EXPECT_EQ(qBlue(image.pixel(25, 12)), 2 * 240 / 30);
    EXPECT_EQ(qBlue(image.pixel(25, 35)), 25 * 240 / 30);
    // The outline is drawn with the caller's pen.
    EXPECT_EQ(image.pixel(25, 10), qRgb(255, 0, 0));
}
