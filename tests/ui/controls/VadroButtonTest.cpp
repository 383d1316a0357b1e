/*
 * Paints a CVadroButton offscreen and compares single pixels with the bitmap strip its skin comes
 * from. The strip holds four pictures of equal width side by side, in the order normal, pressed,
 * disabled, hot, and the expected colours are read from it at run time. The fixture gives each
 * test a fresh parent widget with a known window colour, so transparent skin pixels can be told
 * from painted ones. The later tests check how icon, caption and mnemonic change the ideal size
 * and where they are drawn, and that the button passes that size on when the layout asks for it.
 */
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/WinMgr.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <memory>

namespace {

// The strip member is loaded while the fixture is constructed, before SetUp() calls TestApp().
// That order works because QImage, unlike QPixmap and QWidget, needs no application object.
class VadroButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt cannot construct a widget before the application exists, so this comes ahead of the
        // parent and of each button.
        TestApp();
        GetUiTheme().Init();
        parent = std::make_unique<QWidget>();
        // The parent's window colour is the background the skin's corners show.
        QPalette palette = parent->palette();
        palette.setColor(QPalette::Window, QColor(10, 200, 30));
        parent->setPalette(palette);
        parent->resize(200, 100);
    }

    // grab() renders the widget even when it has not been shown, and paints again on each call.
    // The test that counts skin builds depends on that repaint.
    QImage Shot(CVadroButton& button) { return button.grab().toImage(); }

    std::unique_ptr<QWidget> parent;
    // Format_RGB32 makes pixel() answer with alpha 255, so strip values compare directly with
    // qRgb() constants and with the grabbed pixels.
    const QImage strip = QImage(QStringLiteral(":/bitmaps/25023.png")).convertToFormat(QImage::Format_RGB32);
};

constexpr QRgb kMagenta = qRgb(255, 0, 255);
// Must stay equal to the window colour SetUp() puts in the parent's palette.
constexpr QRgb kBackground = qRgb(10, 200, 30);

} // namespace

// A corner copied without stretching keeps its distance from the button's edges. In a 120 x 40
// button the last 8 x 8 block starts at (112, 32) and is compared with the block at (w - 8, h - 8)
// of the strip's first picture.
TEST_F(VadroButtonTest, CornersAreCopiedOneToOneWithMagentaTransparent)
{
    ASSERT_FALSE(strip.isNull());
    CVadroButton button(GetUiTheme(), 1, parent.get());
    button.resize(120, 40);
    const QImage shot = Shot(button);
    const int w = strip.width() / 4;
    const int h = strip.height();
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const QRgb topLeft = strip.pixel(x, y);
            EXPECT_EQ(shot.pixel(x, y), topLeft == kMagenta ? kBackground : topLeft) << x << "," << y;
        }
    }
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const QRgb bottomRight = strip.pixel(w - 8 + x, h - 8 + y);
            EXPECT_EQ(shot.pixel(120 - 8 + x, 40 - 8 + y), bottomRight == kMagenta ? kBackground : bottomRight)
                << x << "," << y;
        }
    }
    // The loops above would also pass for a corner with no magenta in it. This line demands that
    // the outermost pixel really is see-through.
    EXPECT_EQ(shot.pixel(0, 0), kBackground);
}

// The cases run in order on one button: normal, pressed, hot, then disabled while the pointer is
// still over it, which shows that disabled wins over hot.
TEST_F(VadroButtonTest, EachStateDrawsItsOwnPictureAndDisabledIsNeverHot)
{
    CVadroButton button(GetUiTheme(), 1, parent.get());
    button.setGeometry(10, 10, 100, 30);
    parent->show();
    const int w = strip.width() / 4;
    // The top edge is stretched from the top band of each picture.
    const auto outline = [&](int frame) { return strip.pixel(frame * w + w / 2, 0); };
    // Column 50 is the middle of the 100 pixel wide button, and outline() reads the middle column
    // of the given picture, so both are well away from the corners.
    EXPECT_EQ(Shot(button).pixel(50, 0), outline(0));
    EXPECT_EQ(button.CurrentState(), CVadroButton::Normal);

    button.setDown(true);
    EXPECT_EQ(Shot(button).pixel(50, 0), outline(1));
    button.setDown(false);

    // Under the mouse: the hot picture (the last of the strip).
    QCursor::setPos(button.mapToGlobal(QPoint(50, 15)));
    SendMouse(button, QEvent::MouseMove, QPoint(50, 15), Qt::NoButton);
    // Not every platform lets a program move the pointer. Stopping here separates that case from a
    // wrong hot state.
    ASSERT_TRUE(button.rect().contains(button.mapFromGlobal(QCursor::pos())));
    EXPECT_EQ(button.CurrentState(), CVadroButton::Hot);
    EXPECT_EQ(Shot(button).pixel(50, 0), outline(3));

    button.setEnabled(false);
    EXPECT_EQ(button.CurrentState(), CVadroButton::Disabled);
    EXPECT_EQ(Shot(button).pixel(50, 0), outline(2));
    // If two pictures had the same edge colour, the checks above could not tell them apart, so the
    // strip itself is compared for normal against pressed and disabled against hot.
    EXPECT_NE(outline(0), outline(1));
    EXPECT_NE(outline(2), outline(3));
}

TEST_F(VadroButtonTest, SameSizeDoesNotPrepareTheSkinAgain)
{
    CVadroButton button(GetUiTheme(), 1, parent.get());
    button.resize(80, 24);
    (void)Shot(button);
    const int builds = button.PreparedBuilds();
    // Only a lower bound, because the first build count is not the subject. What matters is the
    // difference after the next two resizes: none for the same size, exactly one for a new width.
    EXPECT_GE(builds, 1);
    button.resize(80, 24);
    (void)Shot(button);
    EXPECT_EQ(button.PreparedBuilds(), builds);
    button.resize(90, 24);
    (void)Shot(button);
    EXPECT_EQ(button.PreparedBuilds(), builds + 1);
}

TEST_F(VadroButtonTest, IconIsCentredWithoutCaptionAndTopRightWithOne)
{
    QPixmap red(16, 16);
    red.fill(QColor(255, 0, 0));
    CVadroButton button(GetUiTheme(), 1, parent.get());
    button.resize(100, 30);
    button.SetIcon(QIcon(red));
    QImage shot = Shot(button);
    // x = 4 + ((100 - 7) - 4) / 2 - 8, y = 3 + ((30 - 6) - 3) / 2 - 8.
    EXPECT_EQ(shot.pixel(40, 5), qRgb(255, 0, 0));
    // The formulas give x = 4 + 44 - 8 = 40 and y = 3 + 10 - 8 = 5, so the 16 pixel icon covers
    // columns 40 to 55 and rows 5 to 20. Both extreme corners must be red and the columns just
    // outside must not.
    EXPECT_EQ(shot.pixel(55, 20), qRgb(255, 0, 0));
    EXPECT_NE(shot.pixel(39, 5), qRgb(255, 0, 0));
    EXPECT_NE(shot.pixel(56, 20), qRgb(255, 0, 0));
    EXPECT_EQ(button.GetIdealSize(), QSize(4 + 7 + 16, 3 + 6 + 16));

    button.setText(QStringLiteral("Go"));
    shot = Shot(button);
    // With a caption the icon moves to x = 100 - 7 - 16 = 77 and y = 3, against the right and top
    // margins.
    EXPECT_EQ(shot.pixel(100 - 7 - 16, 3), qRgb(255, 0, 0));
    EXPECT_NE(shot.pixel(40, 5), qRgb(255, 0, 0));
    const QSize text = QFontMetrics(GetUiTheme().GetFont(0)).size(Qt::TextSingleLine, QStringLiteral("Go"));
    // The icon adds 4 + 16 to the width only. The expected height is made of the caption and its
    // margins.
    EXPECT_EQ(button.GetIdealSize(), QSize(10 + 12 + text.width() + 4 + 16, 2 + 5 + text.height()));
}

TEST_F(VadroButtonTest, CaptionColourAlignmentAndDisabledText)
{
    CVadroButton button(GetUiTheme(), 1, parent.get());
    // A fixed font and a word of plain vertical strokes keep the ink columns predictable enough
    // for the ranges below.
    button.setFont(QFont(QStringLiteral("Liberation Sans"), 10));
    button.setText(QStringLiteral("IIII"));
    button.resize(160, 30);
    button.SetTextAlignment(Qt::AlignLeft);
    // The first column with text ink: dark as colour 23 (black), where the
    // skin and the disabled grey are light.
    const auto firstInk = [&] {
        // Columns are scanned from the left and only rows 8 to 21 are read, which keeps the skin's
        // upper and lower edges out. -1 means that no dark pixel was found.
        const QImage shot = Shot(button);
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 8; y < 22; ++y)
                if (qGray(shot.pixel(x, y)) < 90)
                    return x;
        return -1;
    };
    // The ink threshold of 90 only works while the caption colour is dark, so the theme is checked
    // first.
    ASSERT_EQ(GetUiTheme().GetColor(23), QColor(0, 0, 0));
    const int left = firstInk();
    // The left margin is 10 pixels; up to 3 more are allowed for the blank space a glyph carries
    // on its left.
    EXPECT_GE(left, 10);
    EXPECT_LE(left, 13);
    button.SetTextAlignment(Qt::AlignRight);
    EXPECT_GT(firstInk(), 100);
    button.SetTextAlignment(Qt::AlignHCenter);
    const int centred = firstInk();
    EXPECT_GT(centred, 50);
    EXPECT_LT(centred, 100);
    button.setEnabled(false);
    EXPECT_EQ(firstInk(), -1);
}

TEST_F(VadroButtonTest, AnswersSizeQueriesForItsOwnIdOnly)
{
    CVadroButton button(GetUiTheme(), 1, parent.get());
    SetDlgCtrlID(button, 42);
    button.setText(QStringLiteral("Send"));
    LayoutNotify other;
    other.code = WINMGR_SIZE_QUERY;
    // A marker value: it must still be there after the button has turned down a query meant for id
    // 41.
    other.sizeInfo.desiredWidth = 3;
    EXPECT_FALSE(button.OnWinMgr(41, other));
    EXPECT_EQ(other.sizeInfo.desiredWidth, 3);

    LayoutNotify own;
    own.code = WINMGR_SIZE_QUERY;
    EXPECT_TRUE(button.OnWinMgr(42, own));
    EXPECT_EQ(own.sizeInfo.desiredWidth, button.GetIdealSize().width());
    EXPECT_EQ(own.sizeInfo.desiredHeight, button.GetIdealSize().height());
    // These minimums hold for a button without an icon too, and equal the ideal size of a button
    // with just a 16 pixel icon: 4 + 7 + 16 and 3 + 6 + 16.
    EXPECT_EQ(own.sizeInfo.minWidth, 27);
    EXPECT_EQ(own.sizeInfo.minHeight, 25);
    // A button with neither caption nor image needs nothing.
    CVadroButton empty(GetUiTheme(), 1, parent.get());
    EXPECT_EQ(empty.GetIdealSize(), QSize(0, 0));
}

TEST_F(VadroButtonTest, AnAmpersandMarksTheMnemonicAndIsNeitherPaintedNorMeasured)
{
    const auto lastInk = [&](CVadroButton& button) {
        const QImage shot = Shot(button);
        for (int x = shot.width() - 1; x >= 0; --x)
            for (int y = 8; y < 22; ++y)
                if (qGray(shot.pixel(x, y)) < 90)
                    return x;
        return -1;
    };
    CVadroButton plain(GetUiTheme(), 1, parent.get());
    CVadroButton marked(GetUiTheme(), 1, parent.get());
    // Both buttons get the same font, size and alignment, so the ampersand is the only difference
    // left between them.
    for (CVadroButton* button : {&plain, &marked}) {
        button->setFont(QFont(QStringLiteral("Liberation Sans"), 10));
        button->resize(160, 30);
        button->SetTextAlignment(Qt::AlignLeft);
    }
    plain.setText(QStringLiteral("IIII"));
    marked.setText(QStringLiteral("&IIII"));
    EXPECT_EQ(marked.GetIdealSize(), plain.GetIdealSize());
    // Without this check two blank buttons would both answer -1 and the comparison below would
    // pass.
    ASSERT_GT(lastInk(plain), 0);
    EXPECT_EQ(lastInk(marked), lastInk(plain));
}
