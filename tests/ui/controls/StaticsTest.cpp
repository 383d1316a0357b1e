/*
 * Tests the static controls: links, a group frame, a bitmap with several states, and a title. A
 * link click ends either in its own handler or in OpenUrl, which checks the address and passes
 * accepted ones to the installed opener. The fixture installs an opener that only records, so the
 * tests can count what would have been opened. The drawing tests render into images and sample
 * pixels where a line, a caption or a background must lie.
 */
#include "ui/controls/BitmapStatic.h"
#include "ui/controls/GroupFrame.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/TitleStatic.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/UrlOpener.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <vector>

namespace {

class StaticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
        // The opener reports success for whatever reaches it, so a false from OpenUrl must come
        // from its own check of the address.
        SetUrlOpener([this](const QString& url) {
            opened.push_back(url);
            return true;
        });
    }
    // The opener captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { SetUrlOpener({}); }

    // A click is a press and a release at the same point within the link; the tests resize their
    // links so that (2, 2) lies inside.
    void Click(CStaticLink& link)
    {
        SendMouse(link, QEvent::MouseButtonPress, QPoint(2, 2));
        SendMouse(link, QEvent::MouseButtonRelease, QPoint(2, 2));
    }

    std::vector<QString> opened;
};

} // namespace

TEST_F(StaticsTest, OnlyWebAndMailAddressesAreOpened)
{
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"http://example.org/a", true},  {"HTTPS://example.org", true},     {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false},   {"/usr/bin/xterm", false},         {"javascript:alert(1)", false},
        {"ftp://example.org/", false},   {"smb://server/share", false},     {"http://", false},
        {"", false},                     {"mailto:", false},                {"C:\\Windows\\calc.exe", false},
        {"https://example.org/a|b?c=d|e", true}, {"javascript:a|b", false},  {"file:///a|b", false},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(OpenUrl(QString::fromUtf8(c.url)), c.opens) << c.url;
        // Checks the recorder as well as the result, since a refused address must not have reached
        // the opener.
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    }
}

TEST_F(StaticsTest, LinkTakesItsTextAsUrlAndBecomesVisited)
{
    CStaticLink link(GetUiTheme());
    link.resize(100, 20);
    link.setText(QStringLiteral("https://example.org/album"));
    EXPECT_EQ(link.CurrentColor(), GetUiTheme().GetColor(46));
    Click(link);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("https://example.org/album"));
    // No address was set on the link, so its text has served as one.
    EXPECT_EQ(link.GetUrl(), link.text());
    EXPECT_TRUE(link.IsVisited());
    EXPECT_EQ(link.CurrentColor(), GetUiTheme().GetColor(48));
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);

    // A peer's text that is no web address is never handed on.
    CStaticLink hostile(GetUiTheme());
    hostile.resize(100, 20);
    hostile.setText(QStringLiteral("file:///home/user/.ssh/id_rsa"));
    opened.clear();
    Click(hostile);
    EXPECT_TRUE(opened.empty());

    CStaticLink empty(GetUiTheme());
    empty.resize(100, 20);
    // With neither text nor address there is nothing to open, so the link does not turn visited
    // and shows no pointing hand.
    Click(empty);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(empty.IsVisited());
    EXPECT_NE(empty.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(StaticsTest, LinkHandlerReplacesOpeningAndHoverColours)
{
    CStaticLink link(GetUiTheme());
    link.resize(100, 20);
    link.SetUrl(QStringLiteral("http://example.org"));
    int calls = 0;
    // Only the address of this variable matters: it must reach the handler unchanged as the user
    // pointer.
    int value = 7;
    // Starts as true so that the false expected later can come only from the handler. It shows
    // that the link is marked visited after the handler returns, not before.
    bool visitedDuringCall = true;
    link.SetClickHandler(
        [&](CStaticLink& clicked, void* user) {
            ++calls;
            EXPECT_EQ(&clicked, &link);
            EXPECT_EQ(user, &value);
            visitedDuringCall = clicked.IsVisited();
        },
        &value);
    Click(link);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(visitedDuringCall);
    EXPECT_TRUE(link.IsVisited());
    // A handler takes the place of opening, even though the link has an address.
    EXPECT_TRUE(opened.empty());

    // A move with no button held puts the link in its hover state, whose colour outranks the
    // visited one.
    SendMouse(link, QEvent::MouseMove, QPoint(3, 3), Qt::NoButton);
    EXPECT_EQ(link.CurrentColor(), GetUiTheme().GetColor(47));
    link.SetHoverColor(QColor(1, 2, 3));
    // The new colour takes effect at once, while the pointer is still over the link.
    EXPECT_EQ(link.CurrentColor(), QColor(1, 2, 3));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    // On leaving, the link goes back to the visited colour 48, not to the unvisited 46, because it
    // was clicked before.
    EXPECT_EQ(link.CurrentColor(), GetUiTheme().GetColor(48));
}

// A double click comes as press, release, double click, release: it opens
// the page, or runs the handler, once.
TEST_F(StaticsTest, ADoubleClickedLinkActsOnce)
{
    for (const bool withHandler : {false, true}) {
        SCOPED_TRACE(withHandler ? "handler" : "address");
        opened.clear();
        CStaticLink link(GetUiTheme());
        link.resize(100, 20);
        link.setText(QStringLiteral("https://example.org/album"));
        int calls = 0;
        if (withHandler)
            link.SetClickHandler([&](CStaticLink&, void*) { ++calls; }, nullptr);
        // Qt delivers the second press as a double click event, followed by an ordinary release.
        // That release must not count as the end of another click.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
            SendMouse(link, type, QPoint(2, 2));
        // Either the handler or the opener acts, depending on the pass, so the sum of both counts
        // must be exactly 1.
        EXPECT_EQ(calls + static_cast<int>(opened.size()), 1);
        EXPECT_TRUE(link.IsVisited());
        // The next single click is a click again.
        Click(link);
        EXPECT_EQ(calls + static_cast<int>(opened.size()), 2);
    }
}

TEST_F(StaticsTest, GroupFrameDrawsItsLineAndCaption)
{
    const QColor background(231, 235, 240);
    const QColor frame(130, 130, 153);
    CGroupFrame group(background, frame, QColor(32, 32, 32));
    group.resize(120, 60);
    QImage plain(120, 60, QImage::Format_RGB32);
    plain.fill(Qt::white);
    // DrawChildren alone leaves out the widget's background, so the white of the image stays
    // wherever the frame itself does not paint.
    group.render(&plain, QPoint(), QRegion(), QWidget::DrawChildren);
    // The line runs from 8 pixels down; the caption's box breaks it.
    EXPECT_EQ(plain.pixel(60, 8), frame.rgb());
    // The line's other sides: row 59 is the bottom of a control 60 high, and column 0 its left
    // edge.
    EXPECT_EQ(plain.pixel(60, 59), frame.rgb());
    EXPECT_EQ(plain.pixel(0, 30), frame.rgb());
    EXPECT_EQ(plain.pixel(60, 30), qRgb(255, 255, 255));
    // Without a caption the top line runs unbroken here; with one, the caption's box covers the
    // line nearby at x = 11.
    EXPECT_EQ(plain.pixel(12, 8), frame.rgb());

    group.setText(QStringLiteral("Options"));
    QImage captioned(120, 60, QImage::Format_RGB32);
    captioned.fill(Qt::white);
    group.render(&captioned, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(captioned.pixel(11, 8), background.rgb());
}

TEST_F(StaticsTest, BitmapStaticStatesAndTitleBackground)
{
    CBitmapStatic bitmaps(16049, 25024);
    // The cache key identifies a pixmap's content. Getting the same key back on return to state 0
    // shows that the first pixmap is used again, not a newly loaded one.
    const qint64 a = bitmaps.pixmap().cacheKey();
    bitmaps.SetState(1);
    EXPECT_EQ(bitmaps.pixmap().size(), QSize(36, 22));
    bitmaps.SetState(2);
    EXPECT_EQ(bitmaps.pixmap().size(), QSize(36, 22));
    bitmaps.SetState(0);
    EXPECT_EQ(bitmaps.pixmap().cacheKey(), a);

    CTitleStatic title(GetUiTheme());
    title.setText(QStringLiteral("Albums"));
    title.resize(150, 24);
    EXPECT_FALSE(title.isEnabled());
    int asked = 0;
    // The slot draws with the title's own painter, so it must run during the signal; a direct
    // connection within one thread does that.
    QObject::connect(&title, &CTitleStatic::PaintBackground, &title, [&](QPainter& painter) {
        ++asked;
        painter.fillRect(0, 0, 150, 24, QColor(200, 10, 10));
    });
    const QImage shot = title.grab().toImage();
    // At least once rather than exactly once, because a grab may paint the widget more than one
    // time.
    EXPECT_GE(asked, 1);
    // Sampled at the far right edge, away from the caption, where only the painted background can
    // show.
    EXPECT_EQ(shot.pixel(149, 1), qRgb(200, 10, 10));

}
