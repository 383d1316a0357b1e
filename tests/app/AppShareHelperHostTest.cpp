/*
 * Drives CAppShareHelperHost with nobody at the screen. Each fixture makes its own IModalRunner
 * the current one, so a dialog the host or the quick share opens is handed to RunModal, which
 * answers by sending it the commands a member would. The first runner picks a suggestion and
 * cancels whatever else opens, and its tests read back the names it recorded and the calls counted
 * by FakeFrameServices. The second fills in the contact and e-mail pickers, and its test follows
 * the picks into the rows of the quick share dialog.
 */
#include "app/AppShareHelperHost.h"
#include "core/runtime/CurrentInstance.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/shared/NetworkApplication.h"
#include "tests/app/FakeFrameServices.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "tests/ui/people/QuickShareFixture.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/SuggestAddDlg.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/windows/GetVadroDlg.h"
#include "ui/people/windows/QuickShareDlg.h"
#include "ui/people/windows/SelectEmailDlg.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// The member at the share helper's dialogs: a choice in the suggest-add
// dialog, Cancel anywhere else; each dialog is named as it opens.
class MemberAtTheShare : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        // IDOK is returned whatever the suggestion was, IDCANCEL included, so the host has to
        // learn the choice from the dialog and not from this result.
        if (dynamic_cast<CSuggestAddDlg*>(&dialog) != nullptr) {
            opened.emplace_back("suggest-add");
            (void)dialog.OnCommand(suggestion);
            return IDOK;
        }
        // A dialog of another class is recorded as "unexpected", which then fails the comparisons
        // made with this list.
        opened.emplace_back(dynamic_cast<CAddEditAlbumDlg*>(&dialog)  ? "album"
                            : dynamic_cast<CQuickShareDlg*>(&dialog) ? "quick share"
                                                                       : "unexpected");
        return IDCANCEL;
    }
    int suggestion = IDCANCEL;
    std::vector<std::string> opened;
};

class AppShareHelperHostTest : public ::testing::Test {
protected:
    void SetUp() override { (void)TestApp(); }

    FakeFrameServices m_services;
    CAppShareHelperHost m_host{m_services, nullptr};
    MemberAtTheShare m_member;
    // Members are destroyed in reverse order, so the scope declared here goes before the runner it
    // refers to.
    CurrentInstance<IModalRunner>::Scope m_memberScope{m_member};
};

TEST_F(AppShareHelperHostTest, TheSuggestedAlbumComesFromTheAlbumDialogOrTheScan)
{
    m_member.suggestion = IDC_SUGGEST_SCAN;
    EXPECT_EQ(m_host.SuggestAddAlbum(), "");
    EXPECT_EQ(m_services.Count("ScanFolderIntoAlbums"), 1);

    m_member.suggestion = IDC_SUGGEST_ADD;
    EXPECT_EQ(m_host.SuggestAddAlbum(), "") << "the album dialog was cancelled";
    m_member.suggestion = IDCANCEL;
    EXPECT_EQ(m_host.SuggestAddAlbum(), "");
    // Three calls leave four entries: the scan opens nothing more, adding goes on to the album
    // dialog, and cancelling stops at the suggestion. The scan count is still 1 afterwards, so
    // neither later call scanned.
    EXPECT_EQ(m_member.opened, (std::vector<std::string>{"suggest-add", "suggest-add", "album", "suggest-add"}));
    EXPECT_EQ(m_services.Count("ScanFolderIntoAlbums"), 1);

    EXPECT_FALSE(m_host.RunQuickShare(std::string(32, 'A'), {}));
    EXPECT_EQ(m_member.opened.back(), "quick share");
}

TEST_F(AppShareHelperHostTest, TheProfilePagesWaitForAUserSession)
{
    // The refusal below means something only while there are no user settings, so settings left
    // behind by another test stop this one here.
    ASSERT_EQ(GetUserSettings(), nullptr);
    EXPECT_FALSE(m_host.ShowProfileOptions(nullptr));
    EXPECT_TRUE(m_member.opened.empty()) << "no options dialog without the user's settings";
}

// The member at the quick share's pickers: a contact and the group in the
// contact picker, a typed address in the e-mail picker.
class MemberAtThePickers : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        // The controls looked up below are set up by InitDialog, so it has to come before
        // GetDlgItem and the commands.
        dialog.InitDialog();
        if (auto* contacts = dynamic_cast<CGetVadroDlg*>(&dialog)) {
            auto* all = qobject_cast<QTreeWidget*>(GetDlgItem(dialog, IDC_ACCESS_ALL));
            // Takes the second child of the first branch and the first child of the second, which
            // arrive in the quick share as "user2" and "Family". Each is made current before the
            // add command, since the command carries no item of its own.
            for (QTreeWidgetItem* item : {all->topLevelItem(0)->child(1), all->topLevelItem(1)->child(0)}) {
                all->setCurrentItem(item);
                (void)contacts->OnCommand(IDC_ACCESS_ADD);
            }
        } else if (dynamic_cast<CSelectEmailDlg*>(&dialog) != nullptr) {
            qobject_cast<QLineEdit*>(GetDlgItem(dialog, CSelectEmailDlg::IDC_TYPED))
                ->setText(QStringLiteral("dora@example.org"));
            (void)dialog.OnCommand(CSelectEmailDlg::IDC_ADD_TYPED);
        }
        (void)dialog.OnCommand(IDOK);
        // Takes the answer from the dialog's own result, so an OK that the dialog does not accept
        // comes back as IDCANCEL.
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
};

class AppSharePickersTest : public AlbumDialogFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        // Qt needs its application object before a widget is built, so that is made ahead of the
        // base fixture's set-up.
        AlbumDialogFixture::SetUp();
    }

    FakeFrameServices m_services;
    CAppShareHelperHost m_host{m_services, nullptr};
    MemberAtThePickers m_member;
    CurrentInstance<IModalRunner>::Scope m_memberScope{m_member};
    RecordingInviteUploader m_uploader;
};

TEST_F(AppSharePickersTest, PickedContactsGroupsAndAddressesBecomeQuickShareRows)
{
    // The capacity callback answers with an empty optional, so the dialog runs without upload
    // figures.
    CQuickShareDlg dialog(nullptr, m_host, m_uploader, &m_settings, [] { return std::optional<UploadCapacity>(); });
    dialog.InitDialog();
    (void)dialog.OnCommand(CQuickShareDlg::IDC_ADD_CONTACTS);
    (void)dialog.OnCommand(CQuickShareDlg::IDC_ADD_EMAIL);
    const auto* list = dynamic_cast<CVadroListCtrl*>(GetDlgItem(dialog, CQuickShareDlg::IDC_RECIPIENTS));
    std::vector<std::string> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.push_back(list->topLevelItem(i)->text(1).toStdString() + "|" + list->topLevelItem(i)->text(2).toStdString());
    // Each row is column 1, a bar and column 2: a contact or group fills the first and a typed
    // address the second. The address stands first although it was added last, so the expected
    // order is not the order of adding.
    EXPECT_EQ(rows, (std::vector<std::string>{"|dora@example.org", "user2|", "Family|"}));
}

} // namespace
