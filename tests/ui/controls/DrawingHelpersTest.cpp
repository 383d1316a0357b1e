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

QImage Canvas(int w, int h, QColor fill = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

} // namespace

namespace {

class FlickerFree : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        PaintWithMemoryDC(*this, *event, [](QPainter& painter) {
            painter.fillRect(QRect(30, 30, 10, 10), Qt::red);
        });
    }
};

} // namespace

TEST_F(DrawingHelpersTest, PaintWithMemoryDcPaintsInWidgetCoordinates)
{
    FlickerFree widget;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 0));
    widget.setPalette(palette);
    widget.resize(60, 60);
    const QImage shot = widget.grab().toImage();
    EXPECT_EQ(shot.pixel(35, 35), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 128, 0));

    // Only part of the widget repainted: the offset still puts the square in place.
    QImage part(60, 60, QImage::Format_RGB32);
    part.fill(Qt::white);
    widget.render(&part, QPoint(25, 25), QRegion(25, 25, 20, 20));
    EXPECT_EQ(part.pixel(35, 35), qRgb(255, 0, 0));
    EXPECT_EQ(part.pixel(27, 27), qRgb(0, 128, 0));
    EXPECT_EQ(part.pixel(5, 5), qRgb(255, 255, 255));
}

TEST_F(DrawingHelpersTest, BitmapsIconsAndCursors)
{
    EXPECT_TRUE(DibToDdb(QImage()).isNull());
    QImage dib = Canvas(7, 3, QColor(1, 2, 3));
    const QPixmap ddb = DibToDdb(dib);
    ASSERT_FALSE(ddb.isNull());
    EXPECT_EQ(ddb.size(), QSize(7, 3));
    EXPECT_EQ(ddb.toImage().pixel(6, 2), qRgb(1, 2, 3));

    EXPECT_EQ(LoadHandCursor().shape(), Qt::PointingHandCursor);

    EXPECT_TRUE(LoadIconSized(999999, 16).isNull());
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
    EXPECT_EQ(FindMenuItemPosition(menu, 200), 2);
    EXPECT_EQ(FindMenuItemPosition(menu, 300), -1);
    EXPECT_EQ(FindMenuItemPosition(menu, 0), -1);
}
