/*
 * Drives the album watermark dialog through control ids and commands, and checks it against the
 * album's small, medium and large columns. A test adds an album to the fixture's host, constructs
 * the dialog with its GUID and calls InitDialog before touching a control. The columns then decide
 * the mode and the list positions, and OK turns these back into columns. The editor and the
 * manager open as modal dialogs, so their handlers are queued before the command that opens them.
 */
#include "imaging/watermarks/WatermarkManager.h"
#include "imaging/windows/WatermarkAlbumSetDlg.h"
#include "imaging/windows/WatermarkEditorDlg.h"
#include "imaging/windows/WatermarkManagerDlg.h"
#include "imaging/windows/WatermarkWnd.h"
#include "tests/imaging/windows/WatermarkDialogFixture.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/PromptTextEdit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace tulk::test;

namespace watermark_album_set_dlg_test {

const std::string kAlbum = "0123456789ABCDEF0123456789ABCDEF";
// Sample GUIDs repeat one digit 32 times, so the first character alone is enough to pick the
// matching sample.
const std::string kS1(32, '1');
const std::string kS2(32, '2');
const std::string kS3(32, '3');
// A column holding this marker follows the defaults, while an empty column means no watermark.
const std::string kMarker = CWatermarkManager::kDefaultMarker;

class WatermarkAlbumSetDlgTest : public WatermarkDialogFixture {
protected:
    // isHidden() tells whether the control itself was hidden. isVisible() would also be false
    // whenever the dialog around it is not shown.
    static bool Visible(QWidget& dialog, int id) { return !GetDlgItem(dialog, id)->isHidden(); }
    static bool Enabled(QWidget& dialog, int id) { return GetDlgItem(dialog, id)->isEnabled(); }
    static std::vector<std::string> Items(const QComboBox* list)
    {
        std::vector<std::string> items;
        for (int i = 0; i < list->count(); ++i)
            items.push_back(list->itemText(i).toStdString());
        return items;
    }
};

TEST_F(WatermarkAlbumSetDlgTest, ModeFollowsTheAlbumsColumns)
{
    const struct {
        std::string small, medium, large;
        // One marker in any column gives 0, even beside two real GUIDs. Otherwise three empty
        // columns give 1, three equal GUIDs give 2, and anything else gives 3, such as kS1 with
        // two empty columns.
        int mode;
        // Position 0 is "No watermark" and position n is sample n. Lists that do not belong to the
        // mode stay at 0: three times kS2 gives 2 in the common list and 0 in the three size
        // lists.
        int smallPosition, mediumPosition, largePosition, allPosition;
    } cases[] = {
        {kS1, kS2, kS3, 3, 1, 2, 3, 0},
        {kS3, kS1, kS3, 3, 3, 1, 3, 0},
        {kS1, kS2, kMarker, 0, 0, 0, 0, 0},
        {kMarker, "", "", 0, 0, 0, 0, 0},
        {"", "", "", 1, 0, 0, 0, 0},
        {kS2, kS2, kS2, 2, 0, 0, 0, 2},
        {kS1, "", "", 3, 1, 0, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // 31 letters and one digit make a 32-character GUID of its own for each case. The
        // increment comes after the trace, so a failure reports the index of its case.
        const std::string guid = std::string(31, 'A') + static_cast<char>('0' + n++);
        m_host.AddAlbum(guid, c.small, c.medium, c.large);
        CWatermarkAlbumSetDlg dialog(guid, nullptr);
        dialog.InitDialog();
        EXPECT_EQ(dialog.GetMode(), c.mode);
        EXPECT_EQ(dialog.GetList(12215)->currentIndex(), c.smallPosition);
        EXPECT_EQ(dialog.GetList(12216)->currentIndex(), c.mediumPosition);
        EXPECT_EQ(dialog.GetList(12217)->currentIndex(), c.largePosition);
        EXPECT_EQ(dialog.GetList(12214)->currentIndex(), c.allPosition);
        EXPECT_EQ(Visible(dialog, 12405), c.mode == 1) << "the hint";
        if (c.mode == 3) {
            // With one watermark per size, this preview follows the medium column: kS3, kS1, kS3
            // shows sample 1.
            EXPECT_EQ(dialog.GetPreview(12220)->GetShownWatermark().name,
                      c.medium.empty() ? "" : Sample(c.medium[0]).name);
        }
        EXPECT_EQ(Visible(dialog, 12214), c.mode == 2);
        EXPECT_EQ(Visible(dialog, 12215), c.mode == 3);
        EXPECT_EQ(Visible(dialog, 12398), c.mode == 0);
        // This compares two answers of the same dialog, so mode 1 is also pinned to a fixed value
        // below.
        EXPECT_EQ(Enabled(dialog, 12402), !dialog.WatermarkBehind(12402).IsDefault());
        if (c.mode == 1) {
            EXPECT_FALSE(Enabled(dialog, 12402));
        }
    }
    // An album that is not there opens with no watermark, and OK writes nothing.
    CWatermarkAlbumSetDlg missing("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", nullptr);
    missing.InitDialog();
    EXPECT_EQ(missing.GetMode(), 1);
    // Counted after InitDialog, so that only a write made by OK could change the number.
    const std::size_t updates = m_host.updates.size();
    EXPECT_TRUE(missing.OnCommand(IDOK));
    EXPECT_EQ(m_host.updates.size(), updates);
}

TEST_F(WatermarkAlbumSetDlgTest, DefaultItemNamesTheDefaults)
{
    m_host.AddAlbum(kAlbum, kMarker, kMarker, kMarker);
    {
        CWatermarkAlbumSetDlg dialog(kAlbum, nullptr);
        dialog.InitDialog();
        EXPECT_EQ(dialog.GetList(12232)->itemText(0).toStdString(), "Use default: (None)");
        EXPECT_EQ(static_cast<QLabel*>(GetDlgItem(dialog, 12399))->text().toStdString(), "(None)");
        EXPECT_FALSE(Enabled(dialog, 12402)) << "no default watermark behind it";
    }
    // The defaults live in the shared manager, outside the dialog, so a new dialog is opened after
    // each change to read them.
    CWatermarkManager& manager = GetWatermarkManager();
    manager.SetDefaultSmallGuid(kS2);
    manager.SetDefaultMediumGuid(kS2);
    manager.SetDefaultLargeGuid(kS2);
    {
        CWatermarkAlbumSetDlg dialog(kAlbum, nullptr);
        dialog.InitDialog();
        EXPECT_EQ(dialog.GetList(12232)->itemText(0).toStdString(), "Use default: Sample watermark 2");
        EXPECT_TRUE(Enabled(dialog, 12402));
    }
    // Once the three defaults differ, the item lists them as small / medium / large, with "(None)"
    // for the empty one. Three equal defaults are named once.
    manager.SetDefaultLargeGuid("");
    CWatermarkAlbumSetDlg dialog(kAlbum, nullptr);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetList(12232)->itemText(0).toStdString(),
              "Use default: Sample watermark 2 / Sample watermark 2 / (None)");
    EXPECT_EQ(Items(dialog.GetList(12214)),
              (std::vector<std::string>{"No watermark", "Sample watermark 1", "Sample watermark 2",
                                        "Sample watermark 3"}));
    Grab(dialog, "watermark-album-default");
}

TEST_F(WatermarkAlbumSetDlgTest, OkWritesTheColumnsOfTheMode)
{
    // Choosing "No watermark" for all sizes (2, 0) writes the same empty columns as mode 1. In
    // mode 3 the untouched size lists write the album's own three GUIDs back, and the common
    // list's position is ignored.
    const struct {
        int mode;
        int all;
        std::string expected;
    } cases[] = {
        {0, 0, kMarker + "|" + kMarker + "|" + kMarker},
        {1, 0, "||"},
        {2, 0, "||"},
        {2, 3, kS3 + "|" + kS3 + "|" + kS3},
        {3, 0, kS1 + "|" + kS2 + "|" + kS3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string album = std::string(31, 'B') + static_cast<char>('0' + n++);
        m_host.AddAlbum(album, kS1, kS2, kS3);
        CWatermarkAlbumSetDlg dialog(album, nullptr);
        dialog.InitDialog();
        // The item's index in this list is the mode number itself.
        dialog.GetList(12232)->setCurrentIndex(c.mode);
        dialog.GetList(12214)->setCurrentIndex(c.all);
        if (c.mode == 2) {
            EXPECT_EQ(Enabled(dialog, 12402), c.all != 0) << "Edit needs a watermark behind it";
        }
        EXPECT_TRUE(dialog.OnCommand(IDOK));
        EXPECT_EQ(m_host.Columns(album), c.expected);
    }
}

// "Edit..." saves at once; a watermark added through the manager shows in
// every list while the selections keep their places.
TEST_F(WatermarkAlbumSetDlgTest, EditAndManageChangeTheListAtOnce)
{
    m_host.AddAlbum(kAlbum, kS1, kS2, kS3);
    CWatermarkAlbumSetDlg dialog(kAlbum, nullptr);
    dialog.InitDialog();
    m_modal.Then([](CVadroDlg& editor) {
        EXPECT_NE(dynamic_cast<CWatermarkEditorDlg*>(&editor), nullptr);
        static_cast<CPromptTextEdit*>(GetDlgItem(editor, 12180))->setText(QStringLiteral("Medium now"));
        EXPECT_TRUE(editor.OnCommand(IDOK));
        return editor.result();
    });
    EXPECT_TRUE(dialog.OnCommand(12403));
    const WatermarkInfo edited = dialog.WatermarkBehind(12403);
    EXPECT_EQ(edited.text, "Medium now");
    // The edited watermark gets a new GUID, so the medium column must follow it while small and
    // large stay as they were.
    EXPECT_NE(edited.guid, kS2);
    EXPECT_EQ(m_host.Columns(kAlbum), kS1 + "|" + edited.guid + "|" + kS3) << "committed at once";

    m_modal.Then([](CVadroDlg& manager) {
        EXPECT_NE(dynamic_cast<CWatermarkManagerDlg*>(&manager), nullptr);
        EXPECT_FALSE(GetDlgItem(manager, 12205)->isEnabled()) << "no delete from here";
        return IDCANCEL;
    });
    EXPECT_TRUE(dialog.OnCommand(12178));
    // The editor opens from inside the manager, so its handler is queued here, while the manager
    // is already running. Command 12178 opens the manager from the album dialog, and the editor
    // from the manager.
    m_modal.Then([this](CVadroDlg& manager) {
        m_modal.Then([](CVadroDlg& editor) {
            static_cast<QLineEdit*>(GetDlgItem(editor, 12190))->setText(QStringLiteral("Logo"));
            static_cast<CPromptTextEdit*>(GetDlgItem(editor, 12180))->setText(QStringLiteral("(c)"));
            EXPECT_TRUE(editor.OnCommand(IDOK));
            return editor.result();
        });
        EXPECT_TRUE(manager.OnCommand(12178));
        EXPECT_TRUE(manager.OnCommand(IDOK));
        return manager.result();
    });
    EXPECT_TRUE(dialog.OnCommand(12178));
    for (const int id : {12214, 12215, 12216, 12217}) {
        SCOPED_TRACE(id);
        // "No watermark", three samples and the new "Logo" make five. The edited watermark took
        // the place of sample 2 instead of adding an entry, so the medium list still stands at 2.
        ASSERT_EQ(dialog.GetList(id)->count(), 5);
        EXPECT_EQ(dialog.GetList(id)->itemText(4).toStdString(), "Logo");
    }
    EXPECT_EQ(dialog.GetList(12215)->currentIndex(), 1);
    EXPECT_EQ(dialog.GetList(12216)->currentIndex(), 2);
    EXPECT_EQ(dialog.GetList(12217)->currentIndex(), 3);
    Grab(dialog, "watermark-album");
}

} // namespace watermark_album_set_dlg_test
