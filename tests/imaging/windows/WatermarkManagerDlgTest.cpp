/*
 * Checks that the watermark manager dialog edits a working copy that reaches the stored list
 * through OK alone, and that the preview window fits a watermark to its size. Commands are sent by
 * id to the dialog's handler; the editor and the question about a taken name open inside such a
 * call and take their answers from the fixture's queue, in the order they appear. Afterwards the
 * tests load the manager again and compare its entries with the list the dialog showed.
 */
#include "imaging/watermarks/CheckerFill.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "imaging/windows/WatermarkEditorDlg.h"
#include "imaging/windows/WatermarkManagerDlg.h"
#include "imaging/windows/WatermarkWnd.h"
#include "tests/imaging/windows/WatermarkDialogFixture.h"
#include "ui/controls/AOrBDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/PromptTextEdit.h"
#include "ui/controls/VadroListCtrl.h"

#include <gtest/gtest.h>

#include <QLineEdit>

using namespace tulk::test;

namespace {

class WatermarkManagerDlgTest : public WatermarkDialogFixture {
protected:
    static std::vector<std::string> Names(const CWatermarkManagerDlg& dialog)
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.GetList()->topLevelItemCount(); ++i)
            names.push_back(dialog.GetList()->topLevelItem(i)->text(0).toStdString());
        return names;
    }
    static bool Enabled(QWidget& dialog, int id) { return GetDlgItem(dialog, id)->isEnabled(); }
    // A click on a row: it becomes the only selected one.
    static void Select(CWatermarkManagerDlg& dialog, int row)
    {
        dialog.GetList()->setCurrentItem(dialog.GetList()->topLevelItem(row));
    }
    // The editor as the user fills it: a name and a text, then OK.
    ScriptedModal::Step Editor(const std::string& name, const std::string& text)
    {
        // Name and text are captured by value, because the step runs later, when the dialog opens,
        // and the caller's strings may be gone by then.
        return [name, text](CVadroDlg& dialog) {
            auto& editor = dynamic_cast<CWatermarkEditorDlg&>(dialog);
            static_cast<QLineEdit*>(GetDlgItem(editor, 12190))->setText(QString::fromStdString(name));
            static_cast<CPromptTextEdit*>(GetDlgItem(editor, 12180))->setText(QString::fromStdString(text));
            EXPECT_TRUE(editor.OnCommand(IDOK));
            return editor.result();
        };
    }
};

} // namespace

// Follows a working list through creating, copying and deleting, then compares the stored names
// after OK. The new entry asks for a name already in the list, which takes the longer way through
// the question.
TEST_F(WatermarkManagerDlgTest, ButtonsWorkOnTheCopyAndOkWritesIt)
{
    CWatermarkManagerDlg dialog(1, nullptr);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText().toStdString(), "Manage your watermarks");
    EXPECT_EQ(Names(dialog),
              (std::vector<std::string>{"Sample watermark 1", "Sample watermark 2", "Sample watermark 3"}));
    EXPECT_EQ(dialog.GetSelectedEntry(), 0);
    EXPECT_TRUE(Enabled(dialog, 12205));

    // New under a taken name: the question, Rename, the editor again.
    m_modal.Then(Editor("Sample watermark 2", "Mine"));
    m_modal.Then([](CVadroDlg& question) {
        EXPECT_NE(dynamic_cast<CAOrBDlg*>(&question), nullptr);
        // Yes stands for Rename here and leads back to the editor, so a third step has to be
        // waiting.
        return IDYES;
    });
    m_modal.Then([](CVadroDlg& editor) {
        EXPECT_EQ(static_cast<QLineEdit*>(GetDlgItem(editor, 12190))->text().toStdString(), "Sample watermark 2")
            << "the editor opens again on what was typed";
        static_cast<QLineEdit*>(GetDlgItem(editor, 12190))->setText(QStringLiteral("Logo"));
        EXPECT_TRUE(editor.OnCommand(IDOK));
        return editor.result();
    });
    // This one command uses up the three steps above and appends "Logo" as row 3. The copy of row
    // 3 then goes to the end, and deleting row 1 removes "Sample watermark 2".
    EXPECT_TRUE(dialog.OnCommand(12178));
    Select(dialog, 3);
    EXPECT_TRUE(dialog.OnCommand(10241));
    Select(dialog, 1);
    EXPECT_TRUE(dialog.OnCommand(12205));
    EXPECT_EQ(Names(dialog), (std::vector<std::string>{"Sample watermark 1", "Sample watermark 3", "Logo",
                                                       "Copy of Logo"}));
    EXPECT_EQ(dialog.GetSelectedEntry(), 2) << "the position stays after a delete";
    EXPECT_EQ(GetWatermarkManager().GetCount(), 3u) << "nothing reaches the manager before OK";
    Grab(dialog, "watermark-manager");

    EXPECT_TRUE(dialog.OnCommand(IDOK));
    EXPECT_EQ(dialog.result(), IDOK);
    CWatermarkManager& manager = GetWatermarkManager();
    // Loading again makes the comparison run against what OK saved, not what the dialog held.
    ASSERT_EQ(manager.Load(), 1);
    std::vector<std::string> stored;
    for (unsigned i = 0; i < manager.GetCount(); ++i) {
        WatermarkInfo w;
        manager.GetAt(i, &w);
        stored.push_back(w.name);
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"Sample watermark 1", "Sample watermark 3", "Logo", "Copy of Logo"}));
}

// Makes one addition and one deletion and then cancels; neither may reach the stored list. A
// second dialog, opened with 0 instead of 1, shows that the flag governs deleting while editing
// and creating stay possible.
TEST_F(WatermarkManagerDlgTest, CancelWritesNothingAndDeleteNeedsTheFlag)
{
    {
        CWatermarkManagerDlg dialog(1, nullptr);
        dialog.InitDialog();
        // The name is still free, so no question comes up and one step is enough.
        m_modal.Then(Editor("Logo", "Mine"));
        EXPECT_TRUE(dialog.OnCommand(12178));
        EXPECT_TRUE(dialog.OnCommand(12205));
        EXPECT_TRUE(dialog.OnCommand(IDCANCEL));
    }
    ASSERT_EQ(GetWatermarkManager().Load(), 1);
    EXPECT_EQ(GetWatermarkManager().GetCount(), 3u);
    WatermarkInfo first;
    GetWatermarkManager().GetAt(0, &first);
    // The count alone could hide an addition and a deletion that cancel out, so the first entry is
    // identified by its GUID too.
    EXPECT_EQ(first.guid, std::string(32, '1'));

    CWatermarkManagerDlg noDelete(0, nullptr);
    noDelete.InitDialog();
    // A row is selected at this point, as the enabled edit button below shows, so it is the flag
    // that disables deleting.
    EXPECT_FALSE(Enabled(noDelete, 12205));
    EXPECT_TRUE(Enabled(noDelete, 12206));
    noDelete.GetList()->DeselectAll();
    EXPECT_FALSE(Enabled(noDelete, 12206)) << "edit needs a selection";
    EXPECT_TRUE(Enabled(noDelete, 12178));
}

// The preview lays a standing watermark down and fills the window's width
// or height with it; equal scales count as very slightly wider.
TEST_F(WatermarkManagerDlgTest, PreviewWindowShowsTheWatermarkLying)
{
    CWatermarkWnd wnd;
    wnd.resize(120, 60);
    WatermarkInfo standing = Sample('1');
    // Laid down, 0.1 x 0.6 becomes 0.6 x 0.1, a ratio of 6 : 1 against the window's 2 : 1. The
    // width is therefore the limit: it is stretched to 1.0 and the height follows as 0.1 / 0.6 =
    // 1/6.
    standing.orientation = 2;
    standing.widthScale = 0.1;
    standing.heightScale = 0.6;
    wnd.SetWatermarkInfo(standing);
    EXPECT_EQ(wnd.GetShownWatermark().orientation, 1) << "6 : 1 lying is wider than the window";
    EXPECT_DOUBLE_EQ(wnd.GetShownWatermark().widthScale, 1.0);
    EXPECT_DOUBLE_EQ(wnd.GetShownWatermark().heightScale, 1.0 / 6.0);
    EXPECT_EQ(wnd.GetShownWatermark().scaleToFit, 1);
    EXPECT_EQ(wnd.GetBitmap().Width(), 120);

    WatermarkInfo square = Sample('2');
    square.widthScale = 0.5;
    square.heightScale = 0.5;
    CWatermarkWnd tall;
    // Watermark and window are both square here, so neither side is the limit by itself. The small
    // nudge settles the tie, which is why the width comes out larger than the height.
    tall.resize(60, 60);
    tall.SetWatermarkInfo(square);
    EXPECT_EQ(tall.GetShownWatermark().orientation, 1) << "nudged wider than the square window";
    EXPECT_GT(tall.GetShownWatermark().widthScale, tall.GetShownWatermark().heightScale);

    // An empty GUID: the bare board of a reset record.
    CWatermarkWnd bare;
    bare.resize(16, 16);
    // The window gets its size first, because the board is drawn to fill it even when there is no
    // watermark to show.
    bare.SetWatermarkGuid(std::string());
    const Bitmap32& board = bare.GetBitmap();
    ASSERT_FALSE(board.IsEmpty());
    const CheckerFill expected(3, WatermarkInfo().font.GetColor());
    // One pixel is compared with a board built from the default text colour; the mask drops alpha,
    // leaving red, green and blue.
    const std::uint8_t* p = board.Pixel(9, 1);
    EXPECT_EQ((std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0], expected.PixelAt(9, 1) & 0xFFFFFF);
}
