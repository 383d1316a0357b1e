/*
 * Exercises a dialog that lists blocked contacts against the database beneath it. Contacts are
 * blocked through DB_AddBlockedContact, Open builds the dialog over them, and removals are judged
 * by the rows left, the selected row and the blocked set. Blocking comes before Open, because the
 * tests count the rows that InitDialog leaves in the list. Names reads the dialog Open made last,
 * so it needs an earlier Open.
 */
#include "database/people/BlockedContacts.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/windows/BlockedDlg.h"

#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

class BlockedDlgTest : public InboxFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        InboxFixture::SetUp();
    }
    CBlockedDlg& Open()
    {
        // A second call destroys the dialog of the first, and references to it with it.
        m_dialog = std::make_unique<CBlockedDlg>();
        m_dialog->InitDialog();
        return *m_dialog;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < m_dialog->List().topLevelItemCount(); ++row)
            names.push_back(m_dialog->List().topLevelItem(row)->text(0).toStdString());
        return names;
    }
    std::unique_ptr<CBlockedDlg> m_dialog;
};

TEST_F(BlockedDlgTest, ThreeAdjacentRowsGoTogetherAndTheRowBeforeThemIsSelected)
{
    // Only A gets a contact record, so its row reads "alias A" and the other three "(Unknown
    // Contact)".
    AddContact(std::string(32, 'A'), "0002");
    for (char c : {'A', 'B', 'C', 'D'})
        ASSERT_EQ(DB_AddBlockedContact(std::string(32, c), std::string(1, c)), 1);
    CBlockedDlg& dialog = Open();
    ASSERT_EQ(dialog.List().topLevelItemCount(), 4);
    const std::vector<std::string> names = Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "(Unknown Contact)"), 3);
    EXPECT_EQ(std::count(names.begin(), names.end(), "alias A"), 1);
    EXPECT_FALSE(dialog.List().topLevelItem(0)->text(1).isEmpty()) << "the date ignored";
    EXPECT_EQ(dialog.List().GetFirstSelectedItem(), 0);

    dialog.List().DeselectAll();
    for (int row : {1, 2, 3})
        dialog.List().topLevelItem(row)->setSelected(true);
    // The order of the rows is left open: whichever name stands first is kept, and later one of
    // the four must still be blocked, no matter which.
    const std::string kept = names[0];
    dialog.RemoveSelected();
    EXPECT_EQ(Names(), (std::vector<std::string>{kept}));
    EXPECT_EQ(dialog.List().GetFirstSelectedItem(), 0);
    int blocked = 0;
    for (char c : {'A', 'B', 'C', 'D'})
        blocked += DB_IsBlockedContactCached(std::string(32, c));
    EXPECT_EQ(blocked, 1);
}

// Rows 1 and 4 of six: the selection lands before the place row 4 has once
// row 1 is gone, on the row that was 3.
TEST_F(BlockedDlgTest, RowsApartGoAndTheRowBeforeTheLastOfThemIsSelected)
{
    for (char c : {'A', 'B', 'C', 'D', 'E', 'F'})
        ASSERT_EQ(DB_AddBlockedContact(std::string(32, c), std::string(1, c)), 1);
    CBlockedDlg& dialog = Open();
    ASSERT_EQ(dialog.List().topLevelItemCount(), 6);
    // Every name reads "(Unknown Contact)": the rows are told apart as items.
    std::vector<QTreeWidgetItem*> rows;
    // Removing rows 1 and 4 leaves the items of rows 0, 2, 3 and 5, so rows[3] is then at index 2.
    // The pointers of removed rows must not be used afterwards.
    for (int row = 0; row < 6; ++row)
        rows.push_back(dialog.List().topLevelItem(row));
    dialog.List().DeselectAll();
    rows[1]->setSelected(true);
    rows[4]->setSelected(true);
    dialog.RemoveSelected();
    ASSERT_EQ(dialog.List().topLevelItemCount(), 4);
    const int selected = dialog.List().GetFirstSelectedItem();
    // With nothing selected the index is -1, which is no row to look up.
    ASSERT_GE(selected, 0);
    EXPECT_EQ(dialog.List().topLevelItem(selected), rows[3]);
}

TEST_F(BlockedDlgTest, ClearAllEmptiesTheListAndTheCachedSet)
{
    const std::string member(32, 'E');
    ASSERT_EQ(DB_AddBlockedContact(member, "eve"), 1);
    ASSERT_EQ(DB_IsBlockedContactCached(member), 1);
    CBlockedDlg& dialog = Open();
    dialog.ClearAll();
    EXPECT_EQ(dialog.List().topLevelItemCount(), 0);
    EXPECT_EQ(DB_IsBlockedContactCached(member), 0) << "chats from the member are accepted again";
    EXPECT_EQ(DB_IsBlockedContact(member), 0);
}

TEST_F(BlockedDlgTest, AnEmptyListSelectsNothing)
{
    CBlockedDlg& dialog = Open();
    EXPECT_EQ(dialog.List().topLevelItemCount(), 0);
    EXPECT_EQ(dialog.List().GetFirstSelectedItem(), -1);
    // Removing without a selection must leave the empty list as it is.
    dialog.RemoveSelected();
    EXPECT_EQ(dialog.List().topLevelItemCount(), 0);
}

} // namespace
