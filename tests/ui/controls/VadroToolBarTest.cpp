#include "ui/controls/VadroToolBar.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QToolBar>
#include <QToolButton>

namespace {

class Owner : public IToolBarOwner {
public:
    void OnToolBarCommand(int command) override { commands.push_back(command); }
    QString GetToolTipText(int command) override { return QString::number(command); }
    std::vector<int> commands;
};

class VadroToolBarTest : public ::testing::Test {
protected:
    QApplication& app = TestApp();
    Owner owner;
    QWidget host;
    // The button strips of the art: four 9-pixel images with magenta corners.
    std::vector<ToolBarButtonDef> defs = {{101, 0, -1}, {-1, 0, -1}, {102, 1, -1}};
    CVadroToolBar bar{defs, 25024, 25024, 25024, 9, 22, QColor(30, 30, 30), QColor(255, 0, 255), &owner};
};

TEST_F(VadroToolBarTest, ButtonsSeparatorsAndCommandsGoToTheOwner)
{
    ASSERT_TRUE(bar.Create(QRect(0, 0, 200, 30), true, &host));
    defs.clear();  // read at creation only
    EXPECT_FALSE(bar.isVisible());
    const QList<QAction*> actions = bar.GetToolBar()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions[0]->isSeparator());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->data().toInt(), 102);
    EXPECT_FALSE(actions[0]->icon().isNull());

    bar.show();
    auto* button = qobject_cast<QToolButton*>(bar.GetToolBar()->widgetForAction(actions[2]));
    ASSERT_NE(button, nullptr);
    button->click();
    SendMouse(*button, QEvent::MouseButtonPress, {2, 2}, Qt::RightButton);
    SendMouse(*button, QEvent::MouseButtonRelease, {2, 2}, Qt::RightButton);
    EXPECT_EQ(owner.commands, std::vector<int>{102});

    bar.EnableButton(101, false);
    EXPECT_FALSE(actions[0]->isEnabled());
}

} // namespace
