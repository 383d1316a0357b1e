/*
 * Tests small parts of the window shell: painter guards that undo their changes at scope end, an
 * HTML view that refuses outside resources, the screen measurements, and a status bar that places
 * child controls over its panes. The status bar test is one long sequence in which each step
 * builds on the pane data written before it. The widgets need the application object, which the
 * fixture creates first.
 */
#include "ui/controls/ExtStatusControlBar.h"
#include "ui/controls/HtmlWnd.h"
#include "ui/controls/PainterGuards.h"
#include "ui/controls/ScreenMetrics.h"
#include "ui/controls/SystemMetrics.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

namespace {

class ShellPiecesTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

} // namespace

TEST_F(ShellPiecesTest, GuardsRestoreWhatTheyChanged)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A pen of width 3 and a bold font differ from the painter's defaults, so a guard that reset
    // to defaults instead of restoring would be noticed.
    painter.setPen(QPen(Qt::green, 3));
    QFont bold = painter.font();
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    {
        CPenGuard pen(painter, Qt::red);
        EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
        // The guard sets a whole pen of width 1, not just the colour; the former width 3 must come
        // back later.
        EXPECT_EQ(painter.pen().width(), 1);
        pen.SetColor(Qt::blue);
        EXPECT_EQ(painter.pen().color(), QColor(Qt::blue));
        // A brush of "no colour" leaves shapes unfilled.
        CBrushGuard none(painter, QColor());
        painter.drawRect(2, 2, 10, 10);
        // The font is bold already, so this guard has nothing to change. The next one does, and
        // the guards unwind in reverse order at the closing brace: font first, pen last.
        CBoldFontGuard already(painter, true);
        EXPECT_FALSE(already.Changed());
        CBoldFontGuard normal(painter, false);
        EXPECT_TRUE(normal.Changed());
        EXPECT_EQ(painter.font().weight(), QFont::Normal);
    }
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    EXPECT_EQ(painter.pen().width(), 3);
    EXPECT_EQ(painter.font().weight(), QFont::Bold);
    painter.end();
    // (2, 2) is the rectangle's corner in the pen's last colour, and (6, 6) its inside, still
    // white because the brush was empty.
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(6, 6), qRgb(255, 255, 255));
}

TEST_F(ShellPiecesTest, HtmlViewKeepsKeysLoadsNothingFromOutsideAndReportsDocuments)
{
    QWidget parent;
    CHtmlWnd view;
    EXPECT_FALSE(view.Create(nullptr, 1, false));
    ASSERT_TRUE(view.Create(&parent, 59661, false));
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(view.acceptDrops());
    int completes = 0;
    QObject::connect(&view, &CHtmlWnd::DocumentComplete, &view, [&] { ++completes; });
    // A load that fails must not report a finished document, so the counter stays at 0.
    EXPECT_FALSE(view.LoadFromResource(7120));
    EXPECT_EQ(completes, 0);
    // An invalid QVariant means nothing was loaded. Web and file addresses are refused, while the
    // built-in qrc picture below is delivered.
    EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://example.org/a.png")))
                     .isValid());
    EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd")))
                     .isValid());
    EXPECT_TRUE(view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc:/bitmaps/16049.png")))
                    .isValid());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    // Qt passes an ignored key event on to the parent widget; accepting Escape keeps it within the
    // view.
    EXPECT_TRUE(escape.isAccepted());
    // The view is a local object, so it is taken from its parent, which would otherwise count it
    // among the children it deletes.
    view.setParent(nullptr);
}

TEST_F(ShellPiecesTest, ScreenSizeAndRect)
{
    int width = 0;
    int height = 0;
    int depth = 0;
    GetScreenSize(&width, &height, &depth);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_GT(depth, 0);
    QRect rect;
    EXPECT_EQ(GetScreenRect(&rect, false), 0);
    EXPECT_EQ(rect, QRect(0, 0, width, height));
    const int taken = GetScreenRect(&rect, true);
    // Compares two truth values: 0 must be returned exactly when the rectangle is the full screen.
    // The test thus holds on desktops with and without reserved space.
    EXPECT_EQ(taken == 0, rect == QRect(0, 0, width, height));
}

TEST_F(ShellPiecesTest, StatusBarLaysControlsOverTheirPanes)
{
    const int e = SM_CXEDGE;
    CExtStatusControlBar bar;
    // Three panes, at indexes 0 to 2. AttachPaneControl takes a pane's id from this list, while
    // ReadPaneData and WritePaneData take its index.
    bar.SetIndicators({0, 59393, 59394});
    bar.resize(600, 22);
    QLabel first(&bar);
    QLabel second(&bar);
    QLabel last(&bar);
    EXPECT_FALSE(bar.AttachPaneControl(&first, 12345, false));
    StatusPaneInfo info;
    ASSERT_TRUE(bar.ReadPaneData(0, info));
    info.style = SBPS_STRETCH;
    info.text = QStringLiteral("Ready");
    ASSERT_TRUE(bar.WritePaneData(0, info));
    ASSERT_TRUE(bar.AttachPaneControl(&first, 59393, false));
    // A pane can carry more than one control; both get the same rectangle, the pane's own less e
    // on each side.
    ASSERT_TRUE(bar.AttachPaneControl(&second, 59393, false));
    EXPECT_EQ(first.geometry(), second.geometry());
    EXPECT_EQ(first.geometry(), bar.GetItemRect(1).adjusted(e, e, -e, -e));

    // A non-stretching last pane: its width plus e for the control.
    ASSERT_TRUE(bar.AttachPaneControl(&last, 59394, false));
    EXPECT_EQ(last.width(), 100 + e);

    // Resizing keeps the text and the controls' state.
    StatusPaneInfo middle;
    ASSERT_TRUE(bar.ReadPaneData(1, middle));
    middle.style = SBPS_DISABLED;
    middle.text = QStringLiteral("Online");
    ASSERT_TRUE(bar.WritePaneData(1, middle));
    // The pane's disabled style carries over to the control attached to it.
    EXPECT_FALSE(first.isEnabled());
    bar.ResizePane(1, 150);
    StatusPaneInfo after;
    ASSERT_TRUE(bar.ReadPaneData(1, after));
    EXPECT_EQ(after.width, 150);
    EXPECT_EQ(after.text, QStringLiteral("Online"));
    EXPECT_FALSE(first.isEnabled());
    // With the inset of e on each side checked above, a pane width of 150 means an item rectangle
    // of 150 + 2 e.
    EXPECT_EQ(first.width(), 150);

    // The only stretching pane, last, with a size grip: its control ends
    // 2 e + the small icon short of the bar's edge.
    ASSERT_TRUE(bar.ReadPaneData(0, info));
    // Pane 0 has to stop stretching first, or pane 2 would not be the only stretching one.
    info.style = 0;
    ASSERT_TRUE(bar.WritePaneData(0, info));
    StatusPaneInfo tail;
    ASSERT_TRUE(bar.ReadPaneData(2, tail));
    tail.style = SBPS_STRETCH;
    ASSERT_TRUE(bar.WritePaneData(2, tail));
    bar.SetSizeGrip(true);
    bar.LayoutPaneControls();
    // Left plus width is used because QRect::right() is one less than that sum.
    EXPECT_EQ(last.geometry().left() + last.width(), 600 - 2 * e - SM_CXSMICON);
    // Index 3 is just past the last pane and -1 just before the first; both are refused.
    EXPECT_FALSE(bar.ReadPaneData(3, after));
    EXPECT_FALSE(bar.WritePaneData(-1, after));
}
