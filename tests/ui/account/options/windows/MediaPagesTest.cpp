/*
 * Tests the watermark page and the photo editor page of the options. The fixture sets up a
 * database, a fake album host that also owns the settings, and a watermark manager filled with
 * samples. Modal dialogs opened by a page are answered by steps queued beforehand in `m_modal`.
 * Each page loads its state in InitDialog, keeps changes to itself while commands arrive, and
 * writes them in SaveControls, so the tests compare what is stored before and after that call.
 */
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/watermarks/WatermarkAlbumHost.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "imaging/windows/WatermarkManagerDlg.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FakeWatermarkHost.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/account/options/windows/ModalSteps.h"
#include "ui/account/options/ExternalEditors.h"
#include "ui/account/options/windows/ModifyEditorDlg.h"
#include "ui/account/options/windows/OptionDialog_Editor.h"
#include "ui/account/options/windows/OptionDialog_Watermarks.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroListCtrl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tulk::test;

// The guids of the two sample watermarks. In the page's lists they stand at positions 1 and 2,
// after the entry for no watermark at position 0.
const std::string kSample1(32, '1');
const std::string kSample2(32, '2');

class MediaPagesTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
        DispatchFixture::SetUp();
        const std::filesystem::path cache = m_home.path() / "wmCache";
        std::filesystem::create_directories(cache);
        // Points the shared cache at a folder inside the temporary home, before the manager loads,
        // so that the tests do not write into a real cache.
        WatermarkCache::Instance().SetFolder(cache.string());
        // The host is made current before the manager is loaded and filled, and stays so until
        // TearDown.
        m_hostScope = std::make_unique<CurrentInstance<IWatermarkAlbumHost>::Scope>(m_host);
        CWatermarkManager& manager = GetWatermarkManager();
        ASSERT_EQ(manager.Load(), 1);
        manager.AddSamples();
        manager.Save();
        Options().RegisterDWORD("ShowWatermarks", "Application", 1, false);
        Options().RegisterString("DefaultEditor", "Application", "", false);
        Options().RegisterString("LastEditorFolder", "Application", "/", false);
    }
    void TearDown() override
    {
        // A step left in the queue means that its dialog never opened, and so that the
        // expectations inside the step never ran.
        EXPECT_TRUE(m_modal.steps.empty()) << "a dialog the test expected did not open";
        m_hostScope.reset();
        DispatchFixture::TearDown();
    }

    CLiveOption& Options() { return m_host.Options(); }

    void SetDefaults(const std::string& small, const std::string& medium, const std::string& large)
    {
        CWatermarkManager& manager = GetWatermarkManager();
        manager.SetDefaultSmallGuid(small);
        manager.SetDefaultMediumGuid(medium);
        manager.SetDefaultLargeGuid(large);
    }

    // Reads the defaults back in the order small, medium, large, the same order in which
    // SetDefaults takes them.
    std::array<std::string, 3> Defaults()
    {
        std::array<std::string, 3> guids;
        const CWatermarkManager& manager = GetWatermarkManager();
        manager.GetDefaultSmallGuid(&guids[0]);
        manager.GetDefaultMediumGuid(&guids[1]);
        manager.GetDefaultLargeGuid(&guids[2]);
        return guids;
    }

    // The page is really shown because tests ask its lists for isVisible, which Qt answers with
    // false while the parent is hidden. A failed ASSERT in here leaves this helper but not the
    // test that called it.
    static void Open(COptionDialog& page, const char* grab)
    {
        page.InitDialog();
        ASSERT_FALSE(page.HasEnded());
        page.show();
        EXPECT_TRUE(page.grab().save(QString::fromUtf8(BuildPath("BINARY_DIR")) + QStringLiteral("/") +
                                     QString::fromUtf8(grab)));
    }

    FakeWatermarkHost m_host;
    ModalSteps m_modal;
    // Must stay below `m_modal`, so that it is built after the runner and ends before it.
    CurrentInstance<IModalRunner>::Scope m_modalScope{m_modal};

private:
    // Held by pointer so that the scope can begin in the middle of SetUp and end in TearDown
    // before the base class cleans up, instead of lasting as long as the fixture.
    std::unique_ptr<CurrentInstance<IWatermarkAlbumHost>::Scope> m_hostScope;
};

using W = COptionDialog_Watermarks;

TEST_F(MediaPagesTest, TheWatermarkModeFollowsTheDefaults)
{
    struct Case {
        std::array<std::string, 3> defaults;
        int mode;
        std::array<int, 4> lists; // all sizes, small, medium, large
    };
    const std::string gone(32, '9'); // names no watermark
    // Three equal guids give one choice for all sizes, three empty ones give no default, and
    // differing ones give a choice per size. In the last case the unknown guid shows as position 0
    // in its lists, but the mode still comes from the stored guids, which differ, so it stays
    // graduated.
    for (const Case& c : {Case {{kSample2, kSample2, kSample2}, W::AllSizes, {2, 2, 2, 2}},
                          Case {{kSample1, "", kSample2}, W::Graduated, {0, 1, 0, 2}},
                          Case {{"", "", ""}, W::NoDefault, {0, 0, 0, 0}},
                          Case {{gone, gone, kSample1}, W::Graduated, {0, 0, 0, 1}}}) {
        SetDefaults(c.defaults[0], c.defaults[1], c.defaults[2]);
        W page(Options());
        Open(page, c.mode == W::Graduated ? "options-watermarks-graduated.png" : "options-watermarks.png");
        EXPECT_EQ(page.GetMode(), c.mode) << c.defaults[0];
        EXPECT_EQ(page.GetList(W::kAllListId)->currentIndex(), c.lists[0]);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(page.GetList(W::kSizeListIds[i])->currentIndex(), c.lists[i + 1]) << i;
        EXPECT_EQ(page.GetList(W::kAllListId)->isVisible(), c.mode == W::AllSizes);
        EXPECT_EQ(page.GetList(W::kSizeListIds[1])->isVisible(), c.mode == W::Graduated);
        EXPECT_EQ(page.GetList(W::kAllListId)->itemText(0), QStringLiteral("No watermark"));
        // What the first edit button works on depends on the mode: the list for all sizes in that
        // mode, otherwise the list for small. In the second case that is position 1, a real
        // watermark; in the third it is position 0, so the default is expected.
        EXPECT_EQ(page.WatermarkBehind(W::kEditIds[0]).IsDefault(), c.lists[c.mode == W::AllSizes ? 0 : 1] == 0);
    }
}

TEST_F(MediaPagesTest, SavingNoWatermarkForAllSizesClearsTheDefaultsAndTouchesTheFollowingAlbums)
{
    const std::string marker = CWatermarkManager::kDefaultMarker;
    // Album A follows the default for small images and album C for large ones, while B names its
    // own watermark for every size. One marker is enough to make an album count as following.
    m_host.AddAlbum(std::string(32, 'A'), marker, "", "");
    m_host.AddAlbum(std::string(32, 'B'), kSample1, kSample1, kSample1);
    m_host.AddAlbum(std::string(32, 'C'), "", "", marker);
    SetDefaults(kSample1, kSample1, kSample1);
    {
        W page(Options());
        Open(page, "options-watermarks.png");
        ASSERT_EQ(page.GetMode(), W::AllSizes);
        page.GetList(W::kAllListId)->setCurrentIndex(0);
        qobject_cast<QCheckBox*>(GetDlgItem(page, W::kShowWatermarksId))->setChecked(false);
        page.SaveControls(0);
    }
    EXPECT_EQ(Defaults(), (std::array<std::string, 3>{"", "", ""}));
    // A and C are each updated once. B is left alone, because a change of the defaults does not
    // alter what it shows.
    EXPECT_EQ(m_host.updates, (std::vector<std::string>{std::string(32, 'A') + ":1", std::string(32, 'C') + ":1"}));
    EXPECT_EQ(m_host.notices, 1);
    // Starts at 7 so that the 0 below must come from the settings.
    std::uint32_t shown = 7;
    ASSERT_TRUE(Options().GetDWORD("ShowWatermarks", shown));
    EXPECT_EQ(shown, 0u);

    W again(Options());
    again.InitDialog();
    EXPECT_EQ(again.GetMode(), W::NoDefault);
    // The mode values double as positions in the mode box.
    again.GetList(W::kModeId)->setCurrentIndex(W::Graduated);
    // Small and medium stay at position 0, which is saved as an empty guid, so the large size
    // alone gets the second sample.
    again.GetList(W::kSizeListIds[2])->setCurrentIndex(2);
    again.SaveControls(0);
    EXPECT_EQ(Defaults(), (std::array<std::string, 3>{"", "", kSample2}));
    EXPECT_EQ(m_host.notices, 2) << "every save tells the contacts";
}

// The page keeps its lists' selections by position: a watermark deleted
// behind it would move them onto the next one, and OK would make that the
// default. So the manager opened from the page offers no Delete.
TEST_F(MediaPagesTest, TheManagerOpenedFromThePageDeletesNothing)
{
    SetDefaults(kSample2, kSample2, kSample2);
    W page(Options());
    page.InitDialog();
    ASSERT_EQ(page.GetList(W::kAllListId)->currentText().toStdString(), "Sample watermark 2");
    m_modal.steps.push_back([](CVadroDlg& manager) {
        EXPECT_NE(dynamic_cast<CWatermarkManagerDlg*>(&manager), nullptr);
        auto* list = static_cast<CVadroListCtrl*>(GetDlgItem(manager, 12204));
        // Row 1 here is the second sample, while the page has it at position 2: the manager's list
        // has no leading entry for no watermark.
        list->SelectItem(1);
        EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), "Sample watermark 2");
        // The command is then sent directly, past the disabled button, so the dialog itself has to
        // ignore it. The count of 3 afterwards shows that it did.
        EXPECT_FALSE(GetDlgItem(manager, 12205)->isEnabled()) << "no delete from the options page";
        (void)manager.OnCommand(12205);
        (void)manager.OnCommand(IDOK);
        return manager.result();
    });
    EXPECT_TRUE(page.OnCommand(W::kManageId));
    EXPECT_EQ(GetWatermarkManager().GetCount(), 3u);
    EXPECT_EQ(page.GetList(W::kAllListId)->currentText().toStdString(), "Sample watermark 2");
    page.SaveControls(0);
    EXPECT_EQ(Defaults(), (std::array<std::string, 3>{kSample2, kSample2, kSample2}));
}

// Adds helpers for the editor page: real program files to choose, a scripted run of the editor
// dialog, and readers for the page's list, its collection and the stored rows. Comparing the last
// two shows what the page holds and what it has saved.
class EditorPageTest : public MediaPagesTest {
protected:
    std::string Program(const std::string& name)
    {
        const std::filesystem::path path = m_home.path() / name;
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    }

    // The photo editor dialog, as the user fills it in.
    void ExpectEditorDialog(const std::string& name, bool ticked, bool free, bool tick = false)
    {
        // The step runs later, when the page opens the dialog, so it copies the arguments; a
        // captured reference to `name` could be dangling by then. `ticked` and `free` are the
        // state expected of the default box on opening, and `tick` sets it.
        m_modal.steps.push_back([=, this](CVadroDlg& dialog) {
            auto* box = qobject_cast<QCheckBox*>(GetDlgItem(dialog, CModifyEditorDlg::kDefaultId));
            EXPECT_EQ(box->isChecked(), ticked) << name;
            EXPECT_EQ(box->isEnabled(), free) << name;
            if (tick)
                box->setChecked(true);
            qobject_cast<QLineEdit*>(GetDlgItem(dialog, CModifyEditorDlg::kNameId))
                ->setText(QString::fromStdString(name));
            // The location field is read-only for the user, but setText still works from code, so
            // the step can skip the program chooser.
            qobject_cast<QLineEdit*>(GetDlgItem(dialog, CModifyEditorDlg::kLocationId))
                ->setText(QString::fromStdString(Program(name)));
            (void)dialog.OnCommand(IDOK);
            return dialog.result();
        });
    }

    static void Select(COptionDialog_Editor& page, int row)
    {
        page.GetList()->setCurrentItem(page.GetList()->topLevelItem(row));
    }

    // Column 0 holds the editor's name, and column 1 holds "Yes" for the default editor and
    // nothing for the others.
    static std::vector<std::string> Column(COptionDialog_Editor& page, int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < page.GetList()->topLevelItemCount(); ++row)
            texts.push_back(page.GetList()->topLevelItem(row)->text(column).toStdString());
        return texts;
    }

    std::string StoredDefault()
    {
        std::string guid;
        (void)Options().GetStdString("DefaultEditor", guid);
        return guid;
    }

    struct Row {
        std::string guid;
        std::string name;
        std::string path;
    };
    // The editors a collection holds, in its order, read from the records
    // of its editor objects.
    static std::vector<Row> Rows(const CLiveCollection* editors)
    {
        std::vector<Row> rows;
        if (!editors)
            return rows;
        std::vector<CLiveObject*> objects;
        editors->GetObjects(objects);
        for (CLiveObject* object : objects) {
            const auto* const editor = dynamic_cast<CLiveEditorObject*>(object);
            // An object of another type, or an editor without a record, is reported as a failure
            // and skipped, so the rest of the list is still read.
            if (const CT_Editor* const record = editor ? editor->GetTableRecord() : nullptr)
                rows.push_back({record->EditorGUID.GetValue(), record->Name.GetValue(), record->Path.GetValue()});
            else
                ADD_FAILURE() << "an object that is no editor with its record";
        }
        // Gives back the objects obtained from GetObjects. The rows hold copies of the strings, so
        // they stay valid after this and after the collection itself is gone, as in Stored, which
        // fetches a temporary one.
        ReleaseLiveObjects(objects);
        return rows;
    }
    // The stored Editor rows.
    static std::vector<Row> Stored() { return Rows(FetchEditors().get()); }
    static std::vector<std::string> Names(const std::vector<Row>& rows)
    {
        std::vector<std::string> names;
        for (const Row& row : rows)
            names.push_back(row.name);
        return names;
    }
    std::vector<std::string> RowNames() { return Names(Stored()); }
};

using E = COptionDialog_Editor;

TEST_F(EditorPageTest, TheFirstEditorIsForcedDefaultAndASecondLeavesIt)
{
    E page(Options());
    Open(page, "options-editors.png");
    EXPECT_FALSE(GetDlgItem(page, E::kEditId)->isEnabled()) << "nothing selected";
    // With no other editor the box is ticked and locked. For Beta below it is unticked and free,
    // and as the step leaves it so, Alpha stays the default.
    ExpectEditorDialog("Alpha", true, false);
    (void)page.OnCommand(E::kAddId);
    ExpectEditorDialog("Beta", false, true);
    (void)page.OnCommand(E::kAddId);
    EXPECT_EQ(Column(page, 1), (std::vector<std::string>{"Yes", ""}));
    EXPECT_EQ(CountEditors(), 0) << "nothing stored before OK";
    page.SaveControls(0);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Alpha", "Beta"}));
    // The default is stored as a guid, so it has to match the guid that Alpha's row received when
    // it was saved.
    EXPECT_EQ(StoredDefault(), Stored()[0].guid);
}

TEST_F(EditorPageTest, RemovingTheDefaultMakesTheLastOneDefaultAndRemovingAllLeavesNone)
{
    for (const char* name : {"One", "Two", "Three"})
        ASSERT_TRUE(AddEditorIfPresent(Options(), Program(name)));
    // Sets the default explicitly to One, so that removing row 0 is sure to remove the default.
    Options().SetString("DefaultEditor", Stored()[0].guid, true);
    E page(Options());
    Open(page, "options-editors.png");
    EXPECT_EQ(Column(page, 1), (std::vector<std::string>{"Yes", "", ""}));
    Select(page, 0);
    (void)page.OnCommand(E::kRemoveId);
    // Two and Three are left, and the default moves to the last line, Three, not to the neighbour
    // that took the removed line's place.
    EXPECT_EQ(Column(page, 1), (std::vector<std::string>{"", "Yes"}));
    page.SaveControls(0);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Two", "Three"}));
    EXPECT_EQ(StoredDefault(), Stored()[1].guid);

    E again(Options());
    again.InitDialog();
    for (int left = 2; left > 0; --left) {
        // Row 0 is taken each time because the remaining lines move up. With the last editor gone,
        // saving also clears the stored default.
        Select(again, 0);
        (void)again.OnCommand(E::kRemoveId);
    }
    again.SaveControls(0);
    EXPECT_EQ(CountEditors(), 0);
    EXPECT_EQ(StoredDefault(), "");
}

TEST_F(EditorPageTest, AddThenRemoveLeavesNoRowAndEditingRenames)
{
    ASSERT_TRUE(AddEditorIfPresent(Options(), Program("Old")));
    E page(Options());
    Open(page, "options-editors.png");
    ExpectEditorDialog("Passing", false, true);
    (void)page.OnCommand(E::kAddId);
    // The new editor was appended after Old, so it is at row 1. It was never stored, so removing
    // it must leave no trace when the page is saved.
    Select(page, 1);
    (void)page.OnCommand(E::kRemoveId);
    Select(page, 0);
    ExpectEditorDialog("Renamed", true, false);
    (void)page.OnCommand(E::kEditId);
    page.SaveControls(0);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Renamed"}));
    // The dialog step also chose a new program named after the new name, so the path changes
    // together with the name.
    EXPECT_EQ(Stored()[0].path, (m_home.path() / "Renamed").string());
}

TEST_F(EditorPageTest, ThePageKeepsItsEditorsAsEditorObjectsOfItsOwnCollection)
{
    for (const char* name : {"One", "Two"})
        ASSERT_TRUE(AddEditorIfPresent(Options(), Program(name)));
    E page(Options());
    Open(page, "options-editors.png");
    ASSERT_NE(page.GetEditors(), nullptr);
    const std::vector<Row> listed = Rows(page.GetEditors());
    EXPECT_EQ(Names(listed), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(Column(page, 0), Names(listed)) << "one line per object, in the collection's order";

    // An added editor is an object of the page's collection until OK; a
    // removed one leaves it, and a changed one is changed in its record.
    ExpectEditorDialog("Three", false, true);
    (void)page.OnCommand(E::kAddId);
    Select(page, 0);
    (void)page.OnCommand(E::kRemoveId);
    Select(page, 0);
    // Removing One did not move the default: had One held it, it would have gone to the last line,
    // Three, and the box would be unticked here.
    ExpectEditorDialog("Second", true, false); // "Two", the default
    (void)page.OnCommand(E::kEditId);
    const std::vector<Row> edited = Rows(page.GetEditors());
    EXPECT_EQ(Names(edited), (std::vector<std::string>{"Second", "Three"}));
    // Two was at index 1 before One was removed and is at index 0 now. Renaming changes its record
    // but keeps its guid, so a stored default still points to it.
    EXPECT_EQ(edited[0].guid, listed[1].guid);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"One", "Two"})) << "nothing stored before OK";

    page.SaveControls(0);
    const std::vector<Row> stored = Stored();
    ASSERT_EQ(Names(stored), (std::vector<std::string>{"Second", "Three"}));
    EXPECT_EQ(stored[0].guid, edited[0].guid);
    // The added editor had its guid before OK, and saving keeps that guid instead of giving out a
    // new one.
    EXPECT_EQ(stored[1].guid, edited[1].guid);
    EXPECT_EQ(stored[1].path, (m_home.path() / "Three").string());
}

TEST_F(EditorPageTest, WithoutOkNothingIsStored)
{
    {
        E page(Options());
        page.InitDialog();
        ExpectEditorDialog("Unsaved", true, false);
        (void)page.OnCommand(E::kAddId);
    }
    // The page was destroyed at the end of the block without SaveControls, and its added editor
    // went with it. Neither a row nor a default may remain, although the dialog itself was
    // confirmed with OK.
    EXPECT_EQ(CountEditors(), 0);
    EXPECT_EQ(StoredDefault(), "");
}

} // namespace
