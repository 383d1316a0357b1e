/*
 * Checks the tooltip in three respects: the translation of its own tag subset into Qt rich text,
 * the common look, and when a tip shows or hides. The translation is a static function and needs
 * no window. The window tests send events straight to the owner widget, so the tip's state can be
 * checked right after each one, without a hover delay.
 */
#include "app/services/windows/PPToolTip.h"
#include "core/text/StringIds.h"
#include "tests/support/windows/PixelCount.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

namespace {

TEST(PPToolTip, TranslatesTheTipSubsetAndEscapesEverythingElse)
{
    // Known tags are rebuilt, not copied: attribute values gain quotes, style=b turns into a
    // nested b element, the al tag vanishes and hr loses its width. Anything not recognised is
    // escaped, while entities already in the text are not escaped a second time.
    const std::pair<std::string, QString> cases[] = {
        {"<font color=red style=b><al>Trip</font><br><hr=100%><br><b>Owner:</b> x",
         QStringLiteral("<font color=\"red\"><b>Trip</b></font><br><hr><br><b>Owner:</b> x")},
        // An icon the program has not stays its resource's name.
        {"<icon idres=999999 width=16 height=16>", QStringLiteral("<img src=\":/icons/999999.png\" width=\"16\" height=\"16\">")},
        {"<A msg =\"open me\">go</A>", QStringLiteral("<a href=\"msg:open%20me\">go</a>")},
        // What another member wrote into a name or description stays text.
        {"a<img src=\"file:///etc/passwd\">&b", QStringLiteral("a&lt;img src=&quot;file:///etc/passwd&quot;&gt;&amp;b")},
        {"x < y", QStringLiteral("x &lt; y")},
        // An escaped name shows as written, also where it looks like a known tag.
        {"<b>&lt;b&gt;Eve&lt;/b&gt; &amp;lt; &amp; co</b>", QStringLiteral("<b>&lt;b&gt;Eve&lt;/b&gt; &amp;lt; &amp; co</b>")},
    };
    for (const auto& [html, rich] : cases)
        EXPECT_EQ(CPPToolTip::ToRichText(html), rich) << html;
}

TEST(PPToolTip, SetupGivesTheCommonLook)
{
    CPPToolTip tip;
    SetupToolTip(tip);
    const CPPToolTip::Look& look = tip.GetLook();
    EXPECT_EQ(look.options, 1U);
    EXPECT_EQ(look.granularity, 5);
    EXPECT_EQ(look.translucency, 10);
    EXPECT_EQ(look.shadowOffsetX, 6);
    EXPECT_EQ(look.shadowDarkness, 50);
    EXPECT_TRUE(look.shadowGradient);
    EXPECT_EQ(look.shadowDepthY, 7);
}

TEST(PPToolTip, HoverAsksTheOwnerAndInputHidesTheTip)
{
    TestApp();
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    CPPToolTip tip;
    tip.Create(&owner, true);
    tip.SetNotifyParent(true);
    // The tool is registered with an empty text, which is what the display handler finds in html
    // before it fills in its own.
    tip.AddTool(&owner, "");
    std::string next = "<b>first</b>";
    // Both arguments are references: the handler answers by changing them. next is read at each
    // hover, so the test can change the text later.
    tip.SetDisplayHandler([&](QPoint& position, std::string& html) {
        EXPECT_EQ(html, "");
        position -= QPoint(5, 5);
        html = next;
    });

    QHelpEvent hover(QEvent::ToolTip, QPoint(10, 10), owner.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&owner, &hover);
    ASSERT_TRUE(tip.IsTipVisible());
    EXPECT_EQ(tip.ShownText(), QStringLiteral("<b>first</b>"));

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // sendEvent delivers before it returns, so the tip must already be hidden on the next line.
    QApplication::sendEvent(&owner, &key);
    EXPECT_FALSE(tip.IsTipVisible());

    // An empty text from the owner shows no tip.
    next.clear();
    QApplication::sendEvent(&owner, &hover);
    EXPECT_FALSE(tip.IsTipVisible());
}

TEST(PPToolTip, ShowTipAtPutsTheIconBesideTheText)
{
    TestApp();
    QWidget owner;
    CPPToolTip tip;
    tip.Create(&owner, true);
    // Shows a tip directly, with no tool registered and no hover event.
    tip.ShowTipAt(QPoint(1, 1), IDS_TIP_RANKING, 100, 32, 32);
    ASSERT_TRUE(tip.IsTipVisible());
    const QString text = tip.ShownText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<table><tr><td><img src=\"data:image/png;base64,"))) << text.toStdString();
    // Only the two ends of the markup are compared; the encoded image between them is checked by
    // its pixels below.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\" width=\"32\" height=\"32\"></td><td><br><b>Ranking:</b> </td></tr></table>")));
    // The program's icon is drawn with its key colour transparent.
    auto* const label = owner.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    const QImage shown = label->grab().toImage();
    // Some pixels in the icon's own colour prove that it was drawn. Without this, the absence of
    // magenta would also hold for an empty label.
    EXPECT_GT(tulk::test::CountPixels(shown, QColor(46, 106, 197)), 50) << "icon 100";
    EXPECT_EQ(tulk::test::CountPixels(shown, QColor(255, 0, 255)), 0);
    tip.HideTip();
    EXPECT_FALSE(tip.IsTipVisible());
}

} // namespace
