/*
 * Checks small helpers for cursors, icons, layout and menus on real Qt objects, without showing a
 * window. Besides the results, the tests pin down what has to be left alone or ignored, such as an
 * output size on failure or menu entries without a command.
 */
#include "ui/controls/DrawingHelpers.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QWidget>

namespace {

class DrawingHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

} // namespace

TEST_F(DrawingHelpersTest, IconsAndCursors)
{
    EXPECT_EQ(LoadHandCursor().shape(), Qt::PointingHandCursor);

    EXPECT_TRUE(LoadIconSized(999999, 16).isNull());
    // The art's magenta key colour is transparent in an icon.
    const QImage program = LoadIconSized(100, 32).pixmap(32, 32).toImage();
    ASSERT_FALSE(program.isNull());
    EXPECT_EQ(qAlpha(program.pixel(0, 0)), 0);
    // Starts with a recognisable value, to show that a null icon returns 0 and leaves the output
    // as it was.
    QSize size(1, 1);
    EXPECT_EQ(GetIconSize(QIcon(), size), 0);
    EXPECT_EQ(size, QSize(1, 1));
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::blue);
    EXPECT_EQ(GetIconSize(QIcon(pixmap), size), 1);
    EXPECT_EQ(size, QSize(24, 24));
}

namespace {

class SizeProbe : public QWidget {
public:
    QSize lastSize;
    int resizes = 0;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        lastSize = event->size();
        ++resizes;
    }
};

} // namespace

TEST_F(DrawingHelpersTest, WindowAndMenuHelpers)
{
    SizeProbe probe;
    probe.resize(120, 80);
    // Qt can hold back resize events while a widget is hidden, so the helper's event is counted
    // from here and not from zero.
    const int before = probe.resizes;
    EXPECT_EQ(RefreshLayout(probe), 1);
    EXPECT_EQ(probe.resizes, before + 1);
    EXPECT_EQ(probe.lastSize, QSize(120, 80));

    QMenu menu;
    menu.addAction(QStringLiteral("Open"))->setData(100);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Close"))->setData(200);
    menu.addAction(QStringLiteral("Close too"))->setData(200);
    menu.addAction(QStringLiteral("No id"));
    EXPECT_EQ(FindMenuItemPosition(menu, 100), 0);
    // The separator takes up position 1, so Close is at 2; of the two entries with command 200 the
    // first one wins.
    EXPECT_EQ(FindMenuItemPosition(menu, 200), 2);
    EXPECT_EQ(FindMenuItemPosition(menu, 300), -1);
    // The entry without data would read as 0, so 0 has to be refused rather than looked up.
    EXPECT_EQ(FindMenuItemPosition(menu, 0), -1);
}
