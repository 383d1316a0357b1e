/*
 * Checks the menu of photo editors and the dialog that adds or changes one, with no real file
 * chooser on screen. The fixture registers the settings, and swaps the dialog's program chooser
 * for one that notes the folder it was given in `asked` and answers with `chosen`. The dialog
 * tests build the dialog, call InitDialog to fill its controls, send button ids straight to
 * OnCommand, and then read the controls, the result and the getters.
 */
#include "core/settings/LiveOption.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/account/options/ExternalEditors.h"
#include "ui/account/options/windows/EditorsMenu.h"
#include "ui/account/options/windows/ModifyEditorDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

class EditorDialogsTest : public tulk::test::DispatchFixture {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
        DispatchFixture::SetUp();
        m_settings.RegisterString("DefaultEditor", "Application", "", false);
        m_settings.RegisterString("LastEditorFolder", "Application", "/opt", false);
        // The lambda captures this fixture, so TearDown has to put the previous chooser back
        // before the fixture goes away. Until a test sets `chosen`, it is empty and stands for a
        // chooser closed without a pick.
        m_previous = CModifyEditorDlg::SetProgramChooser([this](QWidget*, const std::string& folder) {
            asked.push_back(folder);
            return chosen;
        });
    }
    void TearDown() override
    {
        (void)CModifyEditorDlg::SetProgramChooser(m_previous);
        DispatchFixture::TearDown();
    }

    // Writes a small script into the temporary home and returns its full path. With `executable`
    // false the file exists but has no execute bit, which lets a test offer the dialog something
    // that is not a program.
    std::string Program(const std::string& name, bool executable = true)
    {
        const std::filesystem::path folder = m_home.path() / "bin";
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / name;
        std::ofstream(path) << "#!/bin/sh\n";
        if (!executable)
            std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        else
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    }

    // The id must belong to a line edit of this dialog, because the cast gives null for anything
    // else and is dereferenced here.
    static QLineEdit& Edit(QWidget& dialog, int id) { return *qobject_cast<QLineEdit*>(GetDlgItem(dialog, id)); }
    static QCheckBox& Default(QWidget& dialog)
    {
        return *qobject_cast<QCheckBox*>(GetDlgItem(dialog, CModifyEditorDlg::kDefaultId));
    }

    CLiveOption m_settings;
    std::optional<std::string> chosen;
    std::vector<std::string> asked;
    CModifyEditorDlg::ProgramChooser m_previous;
};

TEST_F(EditorDialogsTest, MenuListsEditorsByNameDescendingWithConsecutiveIds)
{
    EXPECT_EQ(BuildEditorsMenu(kEditorsFirstCommandId), nullptr) << "no editor, no menu";
    ASSERT_TRUE(AddEditorIfPresent(m_settings, Program("Alpha")));
    ASSERT_TRUE(AddEditorIfPresent(m_settings, Program("Beta")));
    const std::unique_ptr<QMenu> menu = BuildEditorsMenu(kEditorsFirstCommandId);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    // Beta was added last but stands first, since the names run downwards while the ids run
    // upwards: Beta gets 50000 and Alpha 50001.
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Beta"));
    EXPECT_EQ(menu->actions()[0]->data().toInt(), 50000);
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(menu->actions()[1]->data().toInt(), 50001);
}

TEST_F(EditorDialogsTest, NewEditorTakesTheChosenProgramAndItsName)
{
    CModifyEditorDlg dialog(m_settings, nullptr, true, false, nullptr);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText(), QStringLiteral("Add Photo Editor"));
    EXPECT_TRUE(Default(dialog).isChecked());
    EXPECT_FALSE(Default(dialog).isEnabled()) << "the first editor is the default";
    EXPECT_TRUE(Edit(dialog, CModifyEditorDlg::kLocationId).isReadOnly());

    chosen = Program("not runnable", false);
    (void)dialog.OnCommand(CModifyEditorDlg::kBrowseId);
    EXPECT_EQ(Edit(dialog, CModifyEditorDlg::kLocationId).text(), QString()) << "only a program is taken";

    const std::string program = Program("photo fixer");
    chosen = program;
    (void)dialog.OnCommand(CModifyEditorDlg::kBrowseId);
    // Both browses began in the registered folder, so the refused file did not change
    // LastEditorFolder.
    EXPECT_EQ(asked, (std::vector<std::string>{"/opt", "/opt"}));
    EXPECT_EQ(Edit(dialog, CModifyEditorDlg::kNameId).text(), QStringLiteral("photo fixer"));
    std::string last;
    ASSERT_TRUE(m_settings.GetStdString("LastEditorFolder", last));
    // The setting holds the whole program path, not its folder. The next browse therefore has to
    // cut off the file name, and starts in the home's bin folder.
    EXPECT_EQ(last, program);
    (void)dialog.OnCommand(CModifyEditorDlg::kBrowseId);
    EXPECT_EQ(asked.back(), std::filesystem::path(program).parent_path().string()) << "starts beside it";

    // The name is typed after the last browse, because a taken program fills this field with its
    // own file name.
    Edit(dialog, CModifyEditorDlg::kNameId).setText(QStringLiteral("Fixer"));
    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetName(), "Fixer");
    EXPECT_EQ(dialog.GetPath(), program);
    EXPECT_TRUE(dialog.IsDefault());
}

TEST_F(EditorDialogsTest, ExistingEditorOpensWithItsValuesAndAcceptsAnEmptyName)
{
    CT_Editor record;
    record.Name.SetValue("Old name");
    // The test never creates this file, yet the dialog keeps the path through OK as long as no new
    // program is chosen.
    record.Path.SetValue("/usr/bin/old");
    CModifyEditorDlg dialog(m_settings, nullptr, false, true, &record);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText(), QStringLiteral("Modify Photo Editor"));
    EXPECT_FALSE(Default(dialog).isChecked());
    EXPECT_TRUE(Default(dialog).isEnabled());
    EXPECT_EQ(Edit(dialog, CModifyEditorDlg::kNameId).text(), QStringLiteral("Old name"));
    EXPECT_EQ(Edit(dialog, CModifyEditorDlg::kLocationId).text(), QStringLiteral("/usr/bin/old"));
    Edit(dialog, CModifyEditorDlg::kNameId).clear();
    Default(dialog).setChecked(true);
    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(dialog.GetName(), "");
    EXPECT_EQ(dialog.GetPath(), "/usr/bin/old");
    EXPECT_TRUE(dialog.IsDefault());
}

} // namespace
