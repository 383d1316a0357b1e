/*
 * Checks the confirmation, update error and folder dialogs without running them on screen.
 * InitDialog builds the controls, then the tests find them by id, change them and pass button ids
 * to OnCommand, as a click would. The dialogs read and write their remembered choices through one
 * settings object, which is backed by a registry that is reset around each test. Folders are made
 * for real, inside a temporary home.
 */
#include "core/settings/LiveOption.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/FolderAddDlg.h"
#include "ui/controls/ShellBrowseDlg.h"
#include "ui/controls/ShellTreeCtrl.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/UpdateErrDlg.h"
#include "ui/controls/YesNoDlg.h"
#include "ui/controls/YesNoWarnDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

namespace {

class ConfirmAndFolderDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // The registry is emptied before the settings open on it, so nothing stored by an earlier
        // test is picked up. The two options must be registered before the dialogs use them: 1
        // means "ask before deleting", and the last folder starts as the root.
        platform::RegistryReset();
        ASSERT_TRUE(settings.Open("Software\\Test\\User", nullptr));
        settings.RegisterDWORD("FileDeleteConfirm", "Application", 1, true);
        settings.RegisterString(CShellBrowseDlg::kLastFolderOption, "Application", "/", true);
    }
    void TearDown() override
    {
        // The settings are closed first, while the registry data they were opened on is still
        // there.
        settings.Close();
        platform::RegistryReset();
    }
    std::uint32_t Ask()
    {
        // 99 is neither of the two stored values, so a read that leaves the variable alone cannot
        // pass for an answer.
        std::uint32_t value = 99;
        EXPECT_TRUE(settings.GetDWORD("FileDeleteConfirm", value));
        return value;
    }

    tulk::test::TempHome home;
    CLiveOption settings;
};

TEST_F(ConfirmAndFolderDlgTest, YesNoAnswersNoOnEscape)
{
    CYesNoDlg dialog(8038);
    dialog.InitDialog();
    EXPECT_EQ(dialog.MessageText().left(22), QStringLiteral("A new version of Proje"));
    auto* yes = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, IDC_AORB_BUTTON_A));
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->text(), QStringLiteral("Yes"));
    dialog.reject();
    // Closing with Escape counts as No here and not as Cancel.
    EXPECT_EQ(dialog.result(), IDNO);
    // Button A stands for Yes, and its command replaces the result left by the Escape.
    EXPECT_TRUE(dialog.OnCommand(IDC_AORB_BUTTON_A));
    EXPECT_EQ(dialog.result(), IDYES);
}

// The box keeps the member's choice: ticked means never ask again, and then
// the dialog answers Yes without showing itself.
TEST_F(ConfirmAndFolderDlgTest, YesNoWarnKeepsTheChoiceOfItsKey)
{
    {
        CYesNoWarnDlg dialog("Delete it?", "FileDeleteConfirm", nullptr, &settings);
        dialog.InitDialog();
        auto* check = qobject_cast<QCheckBox*>(GetDlgItem(dialog, CYesNoWarnDlg::kCheckId));
        ASSERT_NE(check, nullptr);
        EXPECT_FALSE(check->isHidden());
        EXPECT_FALSE(check->isChecked());
        dialog.reject(); // Escape: No, and the unticked box keeps asking
        EXPECT_EQ(dialog.result(), IDNO);
        EXPECT_EQ(Ask(), 1u);
    }
    {
        CYesNoWarnDlg dialog("Delete it?", "FileDeleteConfirm", nullptr, &settings);
        dialog.InitDialog();
        // The tick alone stores nothing lasting; the answer given with it decides.
        qobject_cast<QCheckBox*>(GetDlgItem(dialog, CYesNoWarnDlg::kCheckId))->setChecked(true);
        EXPECT_TRUE(dialog.OnCommand(IDNO));
        EXPECT_EQ(dialog.result(), IDNO);
        EXPECT_EQ(Ask(), 1u) << "a ticked No must not answer the next deletion Yes";
    }
    {
        CYesNoWarnDlg dialog("Delete it?", "FileDeleteConfirm", nullptr, &settings);
        dialog.InitDialog();
        qobject_cast<QCheckBox*>(GetDlgItem(dialog, CYesNoWarnDlg::kCheckId))->setChecked(true);
        EXPECT_TRUE(dialog.OnCommand(IDYES));
        EXPECT_EQ(dialog.result(), IDYES);
        // Only a ticked Yes turns the question off. The blocks share the settings, so the silent
        // dialog below depends on this 0.
        EXPECT_EQ(Ask(), 0u);
    }
    CYesNoWarnDlg silent("Delete it?", "FileDeleteConfirm", nullptr, &settings);
    // DoModal returns Yes straight away and never builds the controls, as the next check shows.
    // With the option still at 1 it would wait for a user.
    EXPECT_EQ(silent.DoModal(), IDYES);
    EXPECT_FALSE(silent.IsInitialized());

    // Without an option name there is nowhere to keep the choice, so the box is hidden.
    CYesNoWarnDlg keyless(8038, nullptr, nullptr, &settings);
    keyless.InitDialog();
    EXPECT_TRUE(GetDlgItem(keyless, CYesNoWarnDlg::kCheckId)->isHidden());
}

TEST_F(ConfirmAndFolderDlgTest, UpdateErrorLinksTheUpdatePage)
{
    CUpdateErrDlg dialog(QStringLiteral("https://example.net/r?id=update"), nullptr);
    dialog.InitDialog();
    // The cast also checks the type: the control with this id has to be a CStaticLink, not just
    // some widget. Its address is the one given to the constructor, while the text shown is a
    // fixed name.
    auto* link = dynamic_cast<CStaticLink*>(GetDlgItem(dialog, CUpdateErrDlg::kLinkId));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetUrl(), QStringLiteral("https://example.net/r?id=update"));
    EXPECT_EQ(link->text(), QStringLiteral("Project Tulk Website"));
}

TEST_F(ConfirmAndFolderDlgTest, FolderChooserRemembersAndMakesFolders)
{
    const QString base = QString::fromStdString(home.path().string());
    QDir(base).mkpath(QStringLiteral("pictures/2026"));
    // Stored in advance as if an earlier chooser had been confirmed there.
    settings.SetString(CShellBrowseDlg::kLastFolderOption, (base + QStringLiteral("/pictures")).toStdString(), true);
    {
        // No start folder: the one picked last is selected.
        CShellBrowseDlg dialog(QString(), nullptr, &settings);
        dialog.InitDialog();
        EXPECT_EQ(dialog.GetPath(), base + QStringLiteral("/pictures"));
        EXPECT_TRUE(GetDlgItem(dialog, CShellBrowseDlg::kNewFolderId)->isHidden());
        // Selecting another folder refreshes the dialog, which must not bring the button back.
        ASSERT_TRUE(dialog.Tree()->SelectPath(base + QStringLiteral("/pictures/2026")));
        EXPECT_TRUE(GetDlgItem(dialog, CShellBrowseDlg::kNewFolderId)->isHidden()); // never shown when not allowed
        EXPECT_TRUE(dialog.OnCommand(IDOK));
        EXPECT_EQ(dialog.result(), IDOK);
    }
    std::string last;
    ASSERT_TRUE(settings.GetStdString(CShellBrowseDlg::kLastFolderOption, last));
    // OK replaces the remembered folder with the new selection.
    EXPECT_EQ(last, (base + QStringLiteral("/pictures/2026")).toStdString());

    // This time a start folder is given, and new folders are allowed before InitDialog.
    CShellBrowseDlg dialog(base, nullptr, &settings);
    dialog.SetAllowNewFolder(true);
    // Takes the place of the dialog that asks for a name, which would wait for input. The prompt
    // makes the folder itself, reports its path through created, and returns whether that worked.
    dialog.SetNewFolderPrompt([](QWidget*, const QString& parent, QString& created) {
        created = parent + QStringLiteral("/made");
        return QDir().mkdir(created);
    });
    dialog.InitDialog();
    ASSERT_TRUE(dialog.Tree()->SelectPath(base + QStringLiteral("/pictures")));
    QWidget* newFolder = GetDlgItem(dialog, CShellBrowseDlg::kNewFolderId);
    EXPECT_FALSE(newFolder->isHidden());
    EXPECT_TRUE(newFolder->isEnabled());
    EXPECT_TRUE(dialog.OnCommand(CShellBrowseDlg::kNewFolderId));
    // The new folder is added under the selected one and becomes the selection.
    EXPECT_EQ(dialog.GetPath(), base + QStringLiteral("/pictures/made"));
    EXPECT_TRUE(dialog.OnCommand(IDOK));
    // /proc is a virtual file system kept by the Linux kernel, where users cannot make folders.
    EXPECT_FALSE(CShellBrowseDlg::IsFolderWritable(QStringLiteral("/proc")));
}

TEST_F(ConfirmAndFolderDlgTest, NewFolderDialogMakesTheFolderOrStaysOpen)
{
    const QString base = QString::fromStdString(home.path().string());
    QDir(base).mkpath(QStringLiteral("taken"));
    CFolderAddDlg dialog(nullptr, &settings);
    // The typed name is resolved against this folder, so it is set before any name is confirmed.
    dialog.SetParentFolder(base);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText(), QStringLiteral("Add new folder"));
    auto* name = qobject_cast<QLineEdit*>(GetDlgItem(dialog, CFolderAddDlg::kNameId));
    ASSERT_NE(name, nullptr);
    QWidget* ok = GetDlgItem(dialog, IDOK);
    EXPECT_FALSE(ok->isEnabled()); // an empty name cannot be confirmed
    EXPECT_EQ(name->maxLength(), 260);

    // A folder that is there already, or one in a missing folder, keeps the dialog open.
    for (const char* refused : {"taken", "missing/child"}) {
        name->setText(QString::fromLatin1(refused));
        EXPECT_TRUE(ok->isEnabled());
        // Cleared first, so that a result still at 0 afterwards proves the dialog was not closed.
        // OnCommand returns true even then: the command was handled, though the folder was
        // refused.
        dialog.setResult(0);
        EXPECT_TRUE(dialog.OnCommand(IDOK));
        EXPECT_EQ(dialog.result(), 0) << refused;
        EXPECT_TRUE(dialog.GetCreatedPath().isEmpty());
    }
    // The OK button follows the text, so emptying the box disables it again.
    name->clear();
    EXPECT_FALSE(ok->isEnabled());

    name->setText(QStringLiteral("Holiday 2026"));
    EXPECT_TRUE(dialog.OnCommand(IDOK));
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetCreatedPath(), base + QStringLiteral("/Holiday 2026"));
    EXPECT_TRUE(QDir(base + QStringLiteral("/Holiday 2026")).exists());
    std::string last;
    ASSERT_TRUE(settings.GetStdString(CShellBrowseDlg::kLastFolderOption, last));
    // The dialog stores the new folder under the same option as the chooser, so a chooser opened
    // later without a start folder begins there.
    EXPECT_EQ(last, (base + QStringLiteral("/Holiday 2026")).toStdString());
}

// "New folder:" fills a box from the dialog's left edge up to the name box:
// its text stands at the box's right end, next to the name, not at the edge.
TEST_F(ConfirmAndFolderDlgTest, TheNewFolderLabelStandsAgainstTheNameBox)
{
    CFolderAddDlg dialog(nullptr, &settings);
    dialog.InitDialog();
    const auto* label = qobject_cast<const QLabel*>(GetDlgItem(dialog, CFolderAddDlg::kLabelId));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("New folder:"));
    EXPECT_TRUE((label->alignment() & Qt::AlignRight) != 0);
    const QWidget* name = GetDlgItem(dialog, CFolderAddDlg::kNameId);
    // QRect::right() is the last column inside the label, so a strictly smaller value means the
    // two boxes share no column.
    EXPECT_LT(label->geometry().right(), name->geometry().left());
}

} // namespace
