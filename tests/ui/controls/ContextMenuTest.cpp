/*
 * Drives pop-up menus without opening one on screen. The fixture registers a small menu and
 * installs a runner in place of the modal menu loop; it notes the menu and its position and
 * answers with the action whose command equals `choose`. Tests that track a menu set `choose`
 * first, then check the command that comes back. The others look at the items or the calculated
 * position, and the last one lets a dialog receive the command and lend the menu its look.
 */
#include "ui/controls/ContextMenu.h"
#include "ui/controls/MenuResource.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroDlg.h"
#include "ui/controls/VadroMenuDlg.h"
#include "ui/controls/menus/MenuXP.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPushButton>

namespace {

constexpr int kMenu = 40001;

class ContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
        RegisterMenuResource({kMenu, {{"Popup", 0, {{"&Open", 100, {}}, {"", 0, {}}, {"&Delete\tDel", 200, {}}}}}});
        SetPopupMenuRunner([this](QMenu& popup, QPoint topLeft) -> QAction* {
            shownAt = topLeft;
            shown = &popup;
            for (QAction* action : popup.actions()) {
                // Submenus are not searched. An action without data reads as 0, so a `choose` of 0
                // can match a separator; tracking is expected to answer 0 in that case too.
                if (action->data().toInt() == choose)
                    return action;
            }
            return nullptr;
        });
    }
    // The runner captures this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { SetPopupMenuRunner({}); }

    int choose = 0;
    QPoint shownAt;
    QMenu* shown = nullptr;
};

QStringList Texts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

TEST_F(ContextMenuTest, TrackAnswersTheChosenCommand)
{
    // A single -1 is an ordinary coordinate and must reach the runner unchanged; it is (-1, -1)
    // that stands for the cursor.
    CContextMenu menu(nullptr, kMenu, QPoint(-1, 5));
    ASSERT_NE(menu.Popup(), nullptr);
    EXPECT_EQ(Texts(*menu.Popup()), (QStringList{QStringLiteral("&Open"), QStringLiteral("-"),
                                                 QStringLiteral("&Delete\tDel")}));
    choose = 200;
    EXPECT_EQ(menu.Track(), 200);
    EXPECT_EQ(shownAt, QPoint(-1, 5));
    choose = 0;
    EXPECT_EQ(menu.Track(), 0);

    // An id that was not registered leaves no pop-up, yet adjusting and tracking can still be
    // called and the answer is 0.
    CContextMenu missing(nullptr, 49999, QPoint(1, 1));
    EXPECT_EQ(missing.Popup(), nullptr);
    missing.GrayItem(100);
    EXPECT_EQ(missing.Track(), 0);
}

TEST_F(ContextMenuTest, ItemsAreAdjustedBeforeTracking)
{
    CContextMenu menu(nullptr, kMenu, QPoint(0, 0));
    menu.GrayItem(100);
    menu.CheckItem(200, true);
    EXPECT_FALSE(menu.Popup()->actions()[0]->isEnabled());
    EXPECT_TRUE(menu.Popup()->actions()[2]->isChecked());

    QMenu sub;
    sub.addAction(QStringLiteral("Inside"))->setData(300);
    EXPECT_EQ(menu.InsertSubMenu(999, &sub, QStringLiteral("More")), 0);
    EXPECT_EQ(menu.InsertSubMenu(100, nullptr, QStringLiteral("More")), 0);
    EXPECT_EQ(menu.Popup()->actions().size(), 3);
    // The submenu goes right behind item 100, at index 1. The two refused calls above changed
    // nothing, so the count rises from 3 to 4 here.
    EXPECT_EQ(menu.InsertSubMenu(100, &sub, QStringLiteral("More")), 1);
    EXPECT_EQ(Texts(*menu.Popup())[1], QStringLiteral("More"));
    // Items inside sub-menus are found by their command as well.
    menu.CheckItem(300, true);
    EXPECT_TRUE(sub.actions()[0]->isChecked());
    menu.RemoveItem(300);
    EXPECT_TRUE(sub.actions().isEmpty());
    menu.RemoveItem(200);
    // Open, More and the separator are left of the four entries.
    EXPECT_EQ(menu.Popup()->actions().size(), 3);
    // `sub` is declared after `menu` and so destroyed first; its entry is taken out while both
    // still exist.
    menu.Popup()->removeAction(sub.menuAction());
}

TEST_F(ContextMenuTest, PlacesAtTheCursorOrUnderTheAnchor)
{
    QCursor::setPos(30, 40);
    CContextMenu atCursor(nullptr, kMenu, QPoint(-1, -1));
    EXPECT_EQ(atCursor.PopupPosition(100), QCursor::pos());

    QWidget window;
    auto* anchor = new QPushButton(&window);
    anchor->setGeometry(50, 20, 80, 24);
    window.show();
    const QPoint anchorBottomLeft = anchor->mapToGlobal(QPoint(0, 24));
    CContextMenu left(nullptr, kMenu, anchor, true);
    EXPECT_EQ(left.PopupPosition(100), anchorBottomLeft);
    // Right-aligned: the popup ends where the anchor ends.
    CContextMenu right(nullptr, kMenu, anchor, false);
    // The argument is the popup's width: 100 against an anchor 80 wide puts the left edge 20 to
    // the left of the anchor's.
    EXPECT_EQ(right.PopupPosition(100) + QPoint(100, 0), anchorBottomLeft + QPoint(80, 0));
}

TEST_F(ContextMenuTest, PopupMenuSendsTheCommandToItsOwnerInItsLook)
{
    CVadroMenuDlg owner(0, nullptr, 0u, 0);
    owner.InitDialog();
    EXPECT_TRUE(CMenuXP::HasXPStyle(&owner));
    int deletes = 0;
    owner.OnCommandId(200, [&] { ++deletes; });
    choose = 200;
    // Construction alone tracks the menu and delivers the command, so the handler and `choose`
    // must be set before this line.
    CPopupMenu popup(&owner, kMenu, QPoint(10, 10));
    EXPECT_EQ(deletes, 1);

    CContextMenu styled(&owner, kMenu, QPoint(0, 0));
    choose = 0;
    EXPECT_EQ(styled.Track(), 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(CMenuXP::IsOwnerDrawn(*shown));

    // A dialog's attached pop-up gets its command states as it opens.
    QMenu menu;
    menu.addAction(QStringLiteral("Delete"))->setData(200);
    menu.addAction(QStringLiteral("Unknown"))->setData(201);
    owner.AttachPopup(menu);
    // Emitting the signal runs the state update without opening the menu: 200 has a handler and
    // stays enabled, 201 has none and is disabled.
    emit menu.aboutToShow();
    EXPECT_TRUE(menu.actions()[0]->isEnabled());
    EXPECT_FALSE(menu.actions()[1]->isEnabled());
    EXPECT_TRUE(CMenuXP::IsOwnerDrawn(menu));
}
