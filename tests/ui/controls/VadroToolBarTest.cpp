/*
 * Creates CVadroToolBar over a plain host widget and checks its buttons, the commands it reports
 * and the picture each button state shows. An owner object stands at the other end: it records the
 * commands it receives and supplies the tip texts. Pictures are recognised by searching a grabbed
 * button for one image of a strip, so the tests do not depend on where the style places it.
 */
#include "ui/controls/VadroToolBar.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHelpEvent>
#include <QImage>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

// The tip text is just the command number, so a test can tell from the text which button was asked
// about.
class Owner : public IToolBarOwner {
public:
    void OnToolBarCommand(int command) override { commands.push_back(command); }
    QString GetToolTipText(int command) override { return QString::number(command); }
    std::vector<int> commands;
};

class VadroToolBarTest : public ::testing::Test {
protected:
    // Members are constructed in the order they are declared: the application before the host
    // widget, and the owner and the definitions before the bar that is given them. The bar is
    // destroyed first, while its host still exists.
    QApplication& app = TestApp();
    Owner owner;
    QWidget host;
    // The button strips of the art: four 9-pixel images with magenta corners.
    std::vector<ToolBarButtonDef> defs = {{101, 0, -1}, {-1, 0, -1}, {102, 1, -1}};
    // The three ids are the strips for normal, hot and disabled buttons. One strip serves for all
    // three here, because the test using this bar does not compare pictures.
    CVadroToolBar bar{defs, 25024, 25024, 25024, 9, 22, QColor(30, 30, 30), QColor(255, 0, 255), &owner};
};

TEST_F(VadroToolBarTest, ButtonsSeparatorsAndCommandsGoToTheOwner)
{
    ASSERT_TRUE(bar.Create(QRect(0, 0, 200, 30), true, &host));
    // Emptying the list now shows that Create() has taken what it needs. The three actions below
    // must still be there.
    defs.clear();  // read at creation only
    EXPECT_FALSE(bar.isVisible());
    const QList<QAction*> actions = bar.GetToolBar()->actions();
    // The definition with command -1 becomes a separator but still counts as an action, so indexes
    // match the definitions.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions[0]->isSeparator());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->data().toInt(), 102);
    EXPECT_FALSE(actions[0]->icon().isNull());

    bar.show();
    auto* button = qobject_cast<QToolButton*>(bar.GetToolBar()->widgetForAction(actions[2]));
    ASSERT_NE(button, nullptr);
    button->click();
    // A right click must not run the command, so the list below holds one 102 and not two.
    SendMouse(*button, QEvent::MouseButtonPress, {2, 2}, Qt::RightButton);
    SendMouse(*button, QEvent::MouseButtonRelease, {2, 2}, Qt::RightButton);
    EXPECT_EQ(owner.commands, std::vector<int>{102});

    // Buttons are addressed by command id, not by position.
    bar.EnableButton(101, false);
    EXPECT_FALSE(actions[0]->isEnabled());
}

// Whether the picture, its mask colour left out, appears anywhere in the shot.
bool Shows(const QImage& shot, const QImage& picture, QRgb mask)
{
    // Each position at which the picture fits completely is tried. A picture larger than the shot
    // gives no position and so the answer false.
    for (int top = 0; top + picture.height() <= shot.height(); ++top)
        for (int left = 0; left + picture.width() <= shot.width(); ++left) {
            bool same = true;
            for (int y = 0; y < picture.height() && same; ++y)
                for (int x = 0; x < picture.width() && same; ++x) {
                    const QRgb want = picture.pixel(x, y);
                    // Alpha is cut off for the mask comparison only. The picture comparison uses
                    // the whole value, so both images must have the same format, as the RGB32
                    // conversions of the callers ensure.
                    same = (want & 0xFFFFFFU) == (mask & 0xFFFFFFU) || shot.pixel(left + x, top + y) == want;
                }
            if (same)
                return true;
        }
    return false;
}

TEST_F(VadroToolBarTest, HotAndDisabledButtonsTakeTheirStripsAndTheOwnerNamesThem)
{
    // Three different strips: the two tab pictures and a button strip.
    const std::vector<ToolBarButtonDef> pictures = {{201, 1, -1}, {202, 2, -1}};
    const QColor mask(255, 0, 255);
    // A different strip for each state lets the search tell which one was used.
    CVadroToolBar strips{pictures, 24002, 24004, 25022, 20, 20, QColor(30, 30, 30), mask, &owner};
    ASSERT_TRUE(strips.Create(QRect(0, 0, 200, 40), false, &host));
    host.resize(200, 40);
    host.show();
    strips.show();
    // Cuts one 20 pixel image out of a strip: index 1 covers columns 20 to 39. Button 201 is
    // defined with image index 1, which is why the checks ask for that one.
    const auto image = [](int id, int index) {
        return QImage(QStringLiteral(":/bitmaps/%1.png").arg(id))
            .convertToFormat(QImage::Format_RGB32)
            .copy(index * 20, 0, 20, 20);
    };
    const QList<QAction*> actions = strips.GetToolBar()->actions();
    auto* first = qobject_cast<QToolButton*>(strips.GetToolBar()->widgetForAction(actions[0]));
    ASSERT_NE(first, nullptr);
    const auto shot = [&] { return first->grab().toImage().convertToFormat(QImage::Format_RGB32); };

    struct Case {
        const char* state;
        int showing;
        std::vector<int> others;
    };
    // Finding the right picture is not enough, since a button painting several on top of each
    // other could pass, so the other two must also be absent.
    const auto check = [&](const Case& c) {
        const QImage now = shot();
        EXPECT_TRUE(Shows(now, image(c.showing, 1), mask.rgb())) << c.state;
        for (const int other : c.others)
            EXPECT_FALSE(Shows(now, image(other, 1), mask.rgb())) << c.state << " " << other;
    };
    check({"normal", 24002, {24004, 25022}});
    // The attribute is set by hand, so the hot state needs no real pointer movement.
    first->setAttribute(Qt::WA_UnderMouse, true);  // the pointer is over it
    check({"hot", 24004, {24002, 25022}});
    // Cleared before the button is disabled, so that the disabled picture is tested on its own.
    first->setAttribute(Qt::WA_UnderMouse, false);
    strips.EnableButton(201, false);
    check({"disabled", 25022, {24002, 24004}});

    // A strip that does not load leaves its state without a picture.
    CVadroToolBar missing{pictures, 24002, 1, 1, 20, 20, QColor(30, 30, 30), mask, &owner};
    ASSERT_TRUE(missing.Create(QRect(0, 40, 200, 40), false, &host));
    missing.show();
    auto* plain = qobject_cast<QToolButton*>(missing.GetToolBar()->widgetForAction(missing.GetToolBar()->actions()[0]));
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(Shows(plain->grab().toImage().convertToFormat(QImage::Format_RGB32), image(24002, 1), mask.rgb()));
    plain->setAttribute(Qt::WA_UnderMouse, true);
    // The hot state does not fall back to the normal picture when its strip is absent.
    EXPECT_FALSE(Shows(plain->grab().toImage().convertToFormat(QImage::Format_RGB32), image(24002, 1), mask.rgb()));
    missing.EnableButton(201, false);
    const QImage greyed = plain->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The centre, where a picture would be, shows the bar's own background colour.
    EXPECT_EQ(greyed.pixel(greyed.width() / 2, greyed.height() / 2), QColor(30, 30, 30).rgb());

    // The owner names the button under the pointer when its tip is due.
    auto* second = strips.GetToolBar()->widgetForAction(actions[1]);
    // Sending the event directly avoids waiting for the delay before a tip appears.
    QHelpEvent help(QEvent::ToolTip, QPoint(3, 3), second->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(second, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), "202");
    // The tip is shared by the whole application, so it is taken down before other tests run.
    QToolTip::hideText();
}

} // namespace
