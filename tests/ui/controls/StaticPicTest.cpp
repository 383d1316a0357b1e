/*
 * Tests the picture control by grabbing it into an image and sampling single pixels. A
 * two-coloured picture shows both where it was placed and how far it was scaled, while theme
 * colour 22 marks the area around it. The second test covers the mouse signals and the framed
 * variants.
 */
#include "ui/controls/StaticPic.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

class StaticPicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
    }
};

// Red on the left half, blue on the right.
QImage Halves(int w, int h)
{
    // The image is filled blue and then overwritten with red for x below w / 2; an odd width would
    // leave the middle column blue.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

} // namespace

TEST_F(StaticPicTest, PicturesAreCentredAndOnlyEverScaledDown)
{
    CStaticPic pic(GetUiTheme());
    pic.resize(100, 60);
    QImage shot = pic.grab().toImage();
    EXPECT_EQ(shot.pixel(50, 30), GetUiTheme().GetColor(22).rgb());

    const QImage small = Halves(20, 10);
    pic.SetPicture(&small);
    shot = pic.grab().toImage();
    // At its own size, centred: from (40, 25) to (60, 35).
    EXPECT_EQ(shot.pixel(41, 26), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(58, 33), qRgb(0, 0, 255));
    // Two pixels left of the picture's edge at 40, so a picture scaled up would cover this point.
    EXPECT_EQ(shot.pixel(38, 30), GetUiTheme().GetColor(22).rgb());

    const QImage large = Halves(400, 100);
    pic.SetPicture(&large);
    shot = pic.grab().toImage();
    // Scaled by 1/4 to 100 x 25, keeping its proportions, centred vertically.
    EXPECT_EQ(shot.pixel(10, 30), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(90, 30), qRgb(0, 0, 255));
    // The picture is 25 high in a control of 60, so it covers about rows 17 to 42: row 30 is
    // inside, rows 10 and 50 are outside.
    EXPECT_EQ(shot.pixel(50, 10), GetUiTheme().GetColor(22).rgb());
    EXPECT_EQ(shot.pixel(50, 50), GetUiTheme().GetColor(22).rgb());
}

TEST_F(StaticPicTest, ClicksTellTheOwnerAndRoundedVariantsFrame)
{
    CStaticPic pic(GetUiTheme());
    pic.resize(50, 50);
    const QImage picture = Halves(10, 10);
    // The control is given an address, and the signal below must return that same address, so the
    // picture has to live as long as the control uses it.
    pic.SetPicture(&picture);
    int right = 0;
    int doubles = 0;
    QObject::connect(&pic, &CStaticPic::PictureRightClicked, &pic, [&](const QImage* p) {
        EXPECT_EQ(p, &picture);
        ++right;
    });
    QObject::connect(&pic, &CStaticPic::PictureDoubleClicked, &pic, [&](const QImage*) {
        ++doubles;
    });
    // The press alone must raise the signal, as no release is sent; the same goes for the double
    // click.
    SendMouse(pic, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
    SendMouse(pic, QEvent::MouseButtonDblClick, QPoint(5, 5));
    EXPECT_EQ(right, 1);
    EXPECT_EQ(doubles, 1);

    CRoundedFrame frame(GetUiTheme());
    frame.resize(40, 30);
    const QImage framed = frame.grab().toImage();
    EXPECT_EQ(framed.pixel(20, 0), GetUiTheme().GetColor(41).rgb());
    EXPECT_EQ(framed.pixel(20, 15), GetUiTheme().GetColor(40).rgb());

    CRoundPicture round(GetUiTheme());
    round.resize(40, 30);
    round.SetFramed(true);
    const QImage roundShot = round.grab().toImage();
    EXPECT_EQ(roundShot.pixel(20, 1), GetUiTheme().GetColor(41).rgb());
    // No picture was set, so inside the frame the theme's background colour 22 remains.
    EXPECT_EQ(roundShot.pixel(20, 15), GetUiTheme().GetColor(22).rgb());
}
