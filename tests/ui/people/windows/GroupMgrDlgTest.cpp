/*
 * Runs the group manager dialog on the fixture's database and compares its lists with what is
 * stored. Dialogs that the manager opens go to MemberAtGroupDialogs, the current modal runner for
 * the whole fixture, which carries out the step a test has set and returns without waiting for
 * input. SetUp adds the group "Aunts" beside the fixture's "Family", and the row numbers used in
 * the tests rest on the lists being in name order.
 */
#include "imaging/windows/ModalRunner.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/people/GroupsFixture.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/windows/ContactPermissionDlg.h"
#include "ui/people/windows/GroupMgrDlg.h"
#include "ui/people/windows/GrpAddDlg.h"

#include <QLineEdit>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// The member at the group dialog and the permissions dialog that the
// manager opens: the step given, then the dialog's own result.
class MemberAtGroupDialogs : public IModalRunner {
public:
    // InitDialog comes first because the step reads and fills the dialog's controls. A dialog that
    // nobody accepts, such as the permissions dialog here, keeps the rejected result and so gives
    // IDCANCEL.
    int RunModal(CVadroDlg& dialog) override
    {
        dialog.InitDialog();
        opened.push_back(dialog.windowTitle().toStdString());
        // The step stays set after it has run. The cast keeps a leftover step away from other
        // dialogs: when the permissions dialog opens, the rename step is still in place and must
        // not run.
        if (auto* const group = dynamic_cast<CGrpAddDlg*>(&dialog); group != nullptr && step)
            step(*group);
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    std::function<void(CGrpAddDlg&)> step;
    std::vector<std::string> opened;
};

// The id must belong to a line edit of that dialog, as the result of the cast is dereferenced
// unchecked.
QLineEdit& Edit(const QWidget& dialog, int id)
{
    return *qobject_cast<QLineEdit*>(GetDlgItem(dialog, id));
}

// Reads the texts from top to bottom as the list holds them, so a comparison checks the order too.
// In the group list column 0 is the name and column 1 the description.
std::vector<std::string> Column(const CVadroListCtrl& list, int column = 0)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        texts.push_back(list.topLevelItem(row)->text(column).toStdString());
    return texts;
}

class GroupMgrDlgTest : public GroupsFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        GroupsFixture::SetUp();
        CT_DistributionGroupList first;
        // The call fills in the record, from which the new group's GUID is kept for later
        // comparison with the selection.
        ASSERT_EQ(DB_AddGroup("Aunts", "first by name", &first), 1);
        m_aunts = first.GroupGUID.GetValue();
    }
    CGroupMgrDlg& Open(const std::string& preset)
    {
        m_dialog = std::make_unique<CGroupMgrDlg>(nullptr);
        // Set before InitDialog, which picks the row to select. With an empty preset the first row
        // is taken.
        m_dialog->SetInitialGroup(preset);
        m_dialog->InitDialog();
        return *m_dialog;
    }

    std::string m_aunts;
    MemberAtGroupDialogs m_member;
    // The order of these fields matters, as they are destroyed from last to first: the dialog goes
    // while the runner is still current, then the scope ends, and only then does the runner it
    // refers to go.
    CurrentInstance<IModalRunner>::Scope m_memberScope{m_member};
    std::unique_ptr<CGroupMgrDlg> m_dialog;
};

// Opened on a group (as the contact pane's double click does): that group is
// selected with its members; only confirmed contacts are offered; a contact
// added twice is one row; a removed one leaves the database too.
TEST_F(GroupMgrDlgTest, ThePresetGroupShowsItsMembersAndAContactJoinsOnce)
{
    CGroupMgrDlg& dialog = Open(kGroup);
    EXPECT_EQ(Column(dialog.GroupList()), (std::vector<std::string>{"Aunts", "Family"}));
    EXPECT_EQ(dialog.SelectedGroup(), kGroup);
    EXPECT_EQ(Column(dialog.MemberList()), std::vector<std::string>{"user2"});
    EXPECT_EQ(Column(dialog.ContactList()), (std::vector<std::string>{"user1", "user2"}))
        << "the casual contact is not offered";

    // Row 1 is "user2", who is in the group from the start.
    dialog.ContactList().SelectItem(1);
    (void)dialog.OnCommand(CGroupMgrDlg::kAdd);
    EXPECT_EQ(Column(dialog.MemberList()), std::vector<std::string>{"user2"}) << "a member already";
    // Cleared so that the next two adds concern "user1" alone.
    dialog.ContactList().DeselectAll();
    dialog.ContactList().SelectItem(0);
    (void)dialog.OnCommand(CGroupMgrDlg::kAdd);
    (void)dialog.OnCommand(CGroupMgrDlg::kAdd);
    EXPECT_EQ(Column(dialog.MemberList()), (std::vector<std::string>{"user1", "user2"}));
    // Membership is written at once, without waiting for "&Done".
    EXPECT_EQ(DB_IsContactInGroup(kGroup, kContact1), 1);

    dialog.MemberList().SelectItem(1);
    (void)dialog.OnCommand(CGroupMgrDlg::kRemove);
    EXPECT_EQ(Column(dialog.MemberList()), std::vector<std::string>{"user1"});
    EXPECT_EQ(DB_IsContactInGroup(kGroup, kContact2), 0);

    // Another group's members replace them on selection.
    dialog.GroupList().DeselectAll();
    dialog.GroupList().SelectItem(0);
    EXPECT_EQ(dialog.SelectedGroup(), m_aunts);
    EXPECT_TRUE(Column(dialog.MemberList()).empty());
}

// Created and renamed through the group dialog, deleted with its
// permissions; "&Done" refreshes the contact pane and tells the contacts.
TEST_F(GroupMgrDlgTest, GroupsAreCreatedRenamedAndDeleted)
{
    CGroupMgrDlg& dialog = Open(std::string());
    EXPECT_EQ(dialog.SelectedGroup(), m_aunts) << "the first row without a preset";

    // The checks inside a step run while the group dialog is open, within the OnCommand call that
    // opened it.
    m_member.step = [](CGrpAddDlg& group) {
        EXPECT_FALSE(GetDlgItem(group, IDOK)->isEnabled()) << "an empty name";
        // A line edit's maximum length also cuts text set by code, so 41 characters come back as
        // 40.
        Edit(group, CGrpAddDlg::kName).setText(QString(41, QLatin1Char('n')));
        EXPECT_EQ(Edit(group, CGrpAddDlg::kName).text().size(), 40) << "41 characters cannot be typed";
        Edit(group, CGrpAddDlg::kName).setText(QStringLiteral("Neighbours"));
        Edit(group, CGrpAddDlg::kDescription).setText(QStringLiteral("next door"));
        EXPECT_TRUE(GetDlgItem(group, IDOK)->isEnabled());
        (void)group.OnCommand(IDOK);
    };
    (void)dialog.OnCommand(CGroupMgrDlg::kCreate);
    EXPECT_EQ(Column(dialog.GroupList()), (std::vector<std::string>{"Aunts", "Family", "Neighbours"}));
    // The new group is selected after its creation, which is how its GUID is learned. The GUID
    // finds the group again after the rename below.
    const std::string neighbours = dialog.SelectedGroup();
    EXPECT_TRUE(IsValidGuidString(neighbours));

    m_member.step = [](CGrpAddDlg& group) {
        EXPECT_EQ(Edit(group, CGrpAddDlg::kName).text().toStdString(), "Neighbours");
        // Only the name is changed; the description "next door" has to survive, as the second
        // column shows below.
        Edit(group, CGrpAddDlg::kName).setText(QStringLiteral("Near"));
        (void)group.OnCommand(IDOK);
    };
    (void)dialog.OnCommand(CGroupMgrDlg::kEdit);
    EXPECT_EQ(Column(dialog.GroupList()), (std::vector<std::string>{"Aunts", "Family", "Near"}));
    EXPECT_EQ(Column(dialog.GroupList(), 1), (std::vector<std::string>{"first by name", "", "next door"}));
    // A session of its own, loaded afresh, shows what was stored and not what the dialog holds in
    // memory.
    CGroupManagerSession stored;
    ASSERT_TRUE(stored.Load());
    ASSERT_NE(stored.Find(neighbours), nullptr);
    EXPECT_EQ(stored.Find(neighbours)->name, "Near");

    (void)dialog.OnCommand(CGroupMgrDlg::kPermissions);
    EXPECT_EQ(m_member.opened.back(), "Manage Album Permissions");

    dialog.GroupList().DeselectAll();
    // Row 1 is "Family", the group that has a member and a permit row to lose.
    dialog.GroupList().SelectItem(1);
    ASSERT_EQ(dialog.SelectedGroup(), kGroup);
    // Taken just before the delete, so refreshes from the earlier create and rename do not count:
    // the delete adds one and "&Done" another.
    const int refreshes = m_groupsView.refreshes;
    (void)dialog.OnCommand(CGroupMgrDlg::kDelete);
    EXPECT_EQ(Column(dialog.GroupList()), (std::vector<std::string>{"Aunts", "Near"}));
    EXPECT_EQ(dialog.SelectedGroup(), m_aunts) << "the row before";
    EXPECT_EQ(PermitRows(), std::vector<std::string>{"B:1:C"});
    EXPECT_EQ(DB_IsContactInGroup(kGroup, kContact2), 0);
    EXPECT_EQ(m_groupsView.refreshes, refreshes + 1);

    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_notifier.notices, 1);
    EXPECT_EQ(m_groupsView.refreshes, refreshes + 2);
}

} // namespace
