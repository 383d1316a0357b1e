/*
 * Drives the watermark editor and its font dialog through their real controls and compares what
 * the controls, the placement view and the definition returned by OK hold. Input goes in by
 * control id; typed text and slider moves reach the view after a pause on a fake clock, so a test
 * advances the clock and then calls CheckTimer(). Choosers and nested dialogs are answered by the
 * fixture's script, which has to be set before the click that opens them. Two tests compare the
 * composed picture with a bare checker board pixel by pixel to find what was drawn.
 */
#include "database/files/FilePathFunctions.h"
#include "imaging/watermarks/CheckerFill.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkFilter.h"
#include "imaging/windows/WatermarkEditorDlg.h"
#include "imaging/windows/WatermarkFontDlg.h"
#include "imaging/windows/WatermarkScaleView.h"
#include "tests/imaging/windows/WatermarkDialogFixture.h"
#include "tests/support/FakeClock.h"
#include "ui/controls/BmpButtonWnd.h"
#include "ui/controls/ColorSliderCtrl.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/FontPickerCombo.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/PromptEdit.h"
#include "ui/controls/PromptTextEdit.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tulk::test;
using namespace std::chrono_literals;

namespace {

class WatermarkEditorDlgTest : public WatermarkDialogFixture {
protected:
    // Finds a control by id and checks its class in one go: the dynamic_cast yields null both for
    // a missing control and for one of another type, and the failure message names the id.
    template <class T>
    static T* Item(QWidget& dialog, int id)
    {
        auto* item = dynamic_cast<T*>(GetDlgItem(dialog, id));
        EXPECT_NE(item, nullptr) << "control " << id;
        return item;
    }
    static void Click(QWidget& dialog, int id) { Item<QAbstractButton>(dialog, id)->click(); }
    static bool Enabled(QWidget& dialog, int id) { return GetDlgItem(dialog, id)->isEnabled(); }
    // OK as the user presses it: the dialog's own handler.
    static WatermarkInfo PressOk(CWatermarkEditorDlg& editor)
    {
        // The handler is called directly, so no modal loop has to run. The definition is fetched
        // after the result is known to be IDOK, since it is OK that completes it.
        EXPECT_TRUE(editor.OnCommand(IDOK));
        EXPECT_EQ(editor.result(), IDOK);
        return editor.GetWatermark();
    }

    // Stands in for real time in the editor's typing pause. Advancing it does not fire anything by
    // itself; CheckTimer() has to follow for an elapsed pause to take effect.
    FakeClock m_clock;
};

} // namespace

// A definition without text takes the text defaults, one without placement
// the placement defaults; both reach the controls.
TEST_F(WatermarkEditorDlgTest, StartRulesFillTheDefaults)
{
    WatermarkInfo bare;
    bare.name = "Bare";
    // The font and the justification are set on purpose to show that they do not survive: without
    // text, Courier gives way to Arial at weight 400 and justification 2 to 5.
    bare.font.SetFaceName("Courier");
    bare.justification = 2;
    CWatermarkEditorDlg editor(bare, nullptr, m_clock);
    editor.InitDialog();
    EXPECT_EQ(editor.GetBannerText().toStdString(), "Edit Watermark");
    EXPECT_EQ(Item<QComboBox>(editor, 12183)->currentData().toInt(), 5) << "centered";
    EXPECT_EQ(Item<QSlider>(editor, 12217)->value(), 65);
    EXPECT_EQ(Item<QLabel>(editor, 12435)->text().toStdString(), "Text size (65%)");
    EXPECT_EQ(Item<QSlider>(editor, 4204)->value(), 50);
    EXPECT_EQ(Item<QLabel>(editor, 12437)->text().toStdString(), "Opacity (50%)");
    for (const int slider : {12217, 4204})
        EXPECT_EQ(Item<CColorSliderCtrl>(editor, slider)->Shade(0), GetUiTheme().GetColor(43)) << "the editor's thumb";
    EXPECT_TRUE(Item<CPromptTextEdit>(editor, 12180)->IsShowingPrompt());
    const WatermarkInfo shown = editor.GetScaleView()->GetShownWatermark();
    EXPECT_DOUBLE_EQ(shown.widthScale, 0.6);
    EXPECT_DOUBLE_EQ(shown.yOffset, 0.45);
    EXPECT_EQ(shown.font.GetFaceName(), "Arial");
    EXPECT_EQ(shown.font.GetWeight(), 400);
    EXPECT_DOUBLE_EQ(editor.GetScaleView()->GetWidth(), 0.6);
    EXPECT_TRUE(Item<QAbstractButton>(editor, 12187)->isChecked()) << "no logo: its own size";
    EXPECT_EQ(Item<QLineEdit>(editor, 12188)->text().toStdString(), "96");

    // With nothing set at all, the title changes from editing to creating and the empty name is
    // filled in.
    CWatermarkEditorDlg creating(WatermarkInfo(), nullptr, m_clock);
    creating.InitDialog();
    EXPECT_EQ(creating.GetBannerText().toStdString(), "Create Watermark");
    EXPECT_EQ(Item<QLineEdit>(creating, 12190)->text().toStdString(), "New Watermark");
}

// Each logo's clear button shows the 16 x 16 icon 14205, keyed on magenta.
TEST_F(WatermarkEditorDlgTest, TheClearButtonsShowTheirIcon)
{
    CWatermarkEditorDlg editor(Sample('1'), nullptr, m_clock);
    editor.InitDialog();
    for (const int clear : {12222, 12223}) {
        const auto* button = Item<QAbstractButton>(editor, clear);
        EXPECT_TRUE(button->text().isEmpty()) << clear;
        const QImage icon = button->icon().pixmap(16, 16).toImage();
        ASSERT_FALSE(icon.isNull()) << clear;
        // The centre shows the icon's own red, while the corner has lost its key colour and become
        // transparent. Checking both tells a masked icon from one drawn with its magenta
        // background.
        EXPECT_EQ(icon.pixelColor(8, 8), QColor(200, 40, 40)) << clear;
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << clear;
    }
}

// Sliders show and read whole percents rounded to the nearest: 0.29 opens
// at 29, and an untouched OK gives back the same definition under a new
// GUID with the old one as its stored GUID.
TEST_F(WatermarkEditorDlgTest, UntouchedOkKeepsEveryFieldAndGivesANewGuid)
{
    WatermarkInfo w = Sample('1');
    // Both values are picked for their rounding: in floating point 0.29 * 100 comes out just below
    // 29 and 0.57 * 100 just below 57, so cutting off the fraction would show 28 and 56 and change
    // the definition on an untouched OK.
    w.font.SetTextSize(0.29);
    w.opacity = 0.57;
    // A text keeps the defaults for a definition without text out of play; they would replace the
    // font size set above.
    w.text = "Sample";
    CWatermarkEditorDlg editor(w, nullptr, m_clock);
    editor.InitDialog();
    EXPECT_EQ(Item<QSlider>(editor, 12217)->value(), 29);
    EXPECT_EQ(Item<QSlider>(editor, 4204)->value(), 57);
    const WatermarkInfo result = PressOk(editor);
    // The comparison leaves out identity, so the two GUIDs are checked separately below.
    EXPECT_TRUE(result.SameExceptIdentity(w)) << result.font.GetTextSize() << " " << result.opacity;
    EXPECT_NE(result.guid, w.guid);
    EXPECT_EQ(result.storedGuid, w.guid);
}

// The text takes several lines as the user types them: Return starts a new
// line, and the definition and the placement view carry both.
TEST_F(WatermarkEditorDlgTest, TheTextTakesSeveralLines)
{
    CWatermarkEditorDlg editor(Sample('1'), nullptr, m_clock);
    editor.InitDialog();
    QWidget* const text = GetDlgItem(editor, 12180);
    ASSERT_NE(text, nullptr);
    // Emptied as the user would select the old text and type over it.
    ASSERT_TRUE(QMetaObject::invokeMethod(text, "clear"));
    // Sends real key presses straight to the control, so its own key handling decides what Return
    // does. Setting the text with setText() would bypass that. The events are handled before
    // sendEvent() returns, so the keys arrive in order.
    const auto type = [text](Qt::Key key, const QString& typed) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QApplication::sendEvent(text, &press);
    };
    type(Qt::Key_A, QStringLiteral("A"));
    type(Qt::Key_Return, QStringLiteral("\r"));
    type(Qt::Key_B, QStringLiteral("B"));
    // The pause runs from the last key. After 500 ms the timer check reads the text into the view.
    m_clock.Advance(500ms);
    editor.CheckTimer();
    EXPECT_EQ(editor.GetScaleView()->GetShownWatermark().text, "A\nB");
    EXPECT_EQ(PressOk(editor).text, "A\nB");
}

// Typing is read 500 ms after the last key; the other triggers read at once.
TEST_F(WatermarkEditorDlgTest, ControlsAreReadAfterAPauseOrAtOnce)
{
    CWatermarkEditorDlg editor(Sample('1'), nullptr, m_clock);
    editor.InitDialog();
    // The first change would be due at 500 ms. The second one, at 300 ms, moves that to 800 ms, so
    // the check at 600 ms still finds the old text and the check at 800 ms reads the new one.
    Item<CPromptTextEdit>(editor, 12180)->setText(QStringLiteral("Hello"));
    EXPECT_TRUE(editor.IsTimerRunning());
    m_clock.Advance(300ms);
    Item<CPromptTextEdit>(editor, 12180)->setText(QStringLiteral("Hello you"));
    m_clock.Advance(300ms);
    editor.CheckTimer();
    EXPECT_EQ(editor.GetScaleView()->GetShownWatermark().text, "Sample") << "restarted by the second change";
    m_clock.Advance(200ms);
    editor.CheckTimer();
    EXPECT_FALSE(editor.IsTimerRunning());
    EXPECT_EQ(editor.GetScaleView()->GetShownWatermark().text, "Hello you");

    // Moving the slider updates its label immediately but leaves the definition waiting for the
    // timer, as typing does.
    Item<QSlider>(editor, 4204)->setValue(80);
    EXPECT_EQ(Item<QLabel>(editor, 12437)->text().toStdString(), "Opacity (80%)") << "the label at once";
    EXPECT_TRUE(editor.IsTimerRunning());
    // An immediate read takes in the whole dialog and stops the pending timer, so the opacity of
    // 0.8 that was still waiting arrives together with the new justification.
    Item<QComboBox>(editor, 12183)->setCurrentIndex(0);
    EXPECT_FALSE(editor.IsTimerRunning()) << "a new justification reads at once";
    EXPECT_EQ(editor.GetScaleView()->GetShownWatermark().justification, 1);
    EXPECT_DOUBLE_EQ(editor.GetScaleView()->GetShownWatermark().opacity, 0.8);
    Click(editor, 12411);
    EXPECT_EQ(editor.GetScaleView()->GetShownWatermark().tile, 1);
}

// Turning the watermark by a quarter exchanges its width and height fractions: 0.7 x 0.1 becomes
// 0.1 x 0.7 for orientations 2 and 4. Orientation 3 keeps the rectangle as it was.
TEST_F(WatermarkEditorDlgTest, OrientationSwapsTheRectangleOnlyBetweenLyingAndStanding)
{
    const struct {
        int to;
        bool swapped;
    } cases[] = {{2, true}, {4, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        WatermarkInfo w = Sample('1');
        w.widthScale = 0.7;
        w.heightScale = 0.1;
        w.xOffset = 0.1;
        w.yOffset = 0.2;
        // A fresh editor for each case keeps one swap from carrying over into the next.
        CWatermarkEditorDlg editor(w, nullptr, m_clock);
        editor.InitDialog();
        auto* orientation = Item<QComboBox>(editor, 12226);
        // The entry is looked up by its stored orientation value, so the test does not depend on
        // the order of the list.
        orientation->setCurrentIndex(orientation->findData(c.to));
        const WatermarkInfo shown = editor.GetScaleView()->GetShownWatermark();
        EXPECT_EQ(shown.orientation, c.to);
        EXPECT_DOUBLE_EQ(shown.widthScale, c.swapped ? 0.1 : 0.7);
        EXPECT_DOUBLE_EQ(shown.heightScale, c.swapped ? 0.7 : 0.1);
    }
}

// OK and Preview need a name and something to draw; a logo's boxes and
// edits follow its choice; a logo at its own size is stored 0 x 0.
TEST_F(WatermarkEditorDlgTest, EnablingFollowsNameTextAndLogos)
{
    WatermarkInfo w = Sample('1');
    w.text.clear();
    CWatermarkEditorDlg editor(w, nullptr, m_clock);
    editor.InitDialog();
    EXPECT_FALSE(Enabled(editor, IDOK)) << "neither text nor logo";
    EXPECT_FALSE(Enabled(editor, 12395));
    EXPECT_FALSE(Enabled(editor, 12187));
    EXPECT_FALSE(Enabled(editor, 12188));
    // The clock is not advanced here: the buttons follow the text at once, while the definition
    // waits for the pause.
    Item<CPromptTextEdit>(editor, 12180)->setText(QStringLiteral("Text"));
    EXPECT_TRUE(Enabled(editor, IDOK));
    // A control showing its prompt counts as empty, although there are words on the screen. The
    // name is tested first and the text below, with the other one filled in or restored, so that
    // each condition blocks OK in turn.
    Item<CPromptEdit>(editor, 12190)->ShowPrompt();
    EXPECT_FALSE(Enabled(editor, IDOK)) << "the name shows its prompt";
    Item<QLineEdit>(editor, 12190)->setText(QStringLiteral("Named"));
    Item<CPromptTextEdit>(editor, 12180)->ShowPrompt();
    EXPECT_FALSE(Enabled(editor, IDOK));

    // The picture has to be registered first, because the picker answers with a file GUID and not
    // a path.
    m_pickers.file = MakePicture("logo.png", 40, 20, 0xFF0000);
    Click(editor, 12178);
    EXPECT_TRUE(Enabled(editor, IDOK)) << "a logo is enough";
    EXPECT_TRUE(Enabled(editor, 12194));
    EXPECT_TRUE(Enabled(editor, 12187));
    EXPECT_FALSE(Enabled(editor, 12188)) << "the default-size box is ticked";
    EXPECT_EQ(editor.GetScaleView()->GetShownWatermark().leftLogoGuid, m_pickers.file);
    // Unticking the default-size box opens the size edits; the second click ticks it again, so OK
    // stores 0 x 0 whatever the edits show.
    Click(editor, 12187);
    EXPECT_TRUE(Enabled(editor, 12188));
    Click(editor, 12187);
    WatermarkInfo result = PressOk(editor);
    EXPECT_EQ(result.leftLogoGuid, m_pickers.file);
    EXPECT_EQ(result.leftLogoWidth, 0);
    EXPECT_EQ(result.leftLogoHeight, 0);
    EXPECT_EQ(result.name, "Named");
    EXPECT_TRUE(result.text.empty());
    EXPECT_FALSE(result.guid.empty());
    EXPECT_EQ(result.storedGuid, w.guid);

    // Clearing the logo takes OK away again; a new choice starts in the
    // logo's folder.
    CWatermarkEditorDlg again(result, nullptr, m_clock);
    // Reopening on the returned definition shows that the logo survives the round trip: its GUID
    // is enough to find the file's name and folder again.
    again.InitDialog();
    Click(again, 12178);
    // Both editors use the same scripted picker, so the log holds two entries: an empty folder
    // from the first, which had no logo yet, and the logo's folder from the second. Appending an
    // empty path part below gives that folder its closing separator.
    ASSERT_EQ(m_pickers.asked.size(), 2u);
    EXPECT_EQ(m_pickers.asked[0], "file:");
    EXPECT_EQ(m_pickers.asked[1], "file:" + (m_home.path() / "").string());
    EXPECT_NE(Item<QLabel>(again, 12184)->text().toStdString().find("logo.png"), std::string::npos);
    EXPECT_TRUE(Enabled(again, IDOK));
    Click(again, 12222);
    EXPECT_FALSE(Enabled(again, IDOK));
    EXPECT_TRUE(again.GetScaleView()->GetShownWatermark().leftLogoGuid.empty());
}

// The rendering lies exactly over the rectangle shown, on the board chosen
// by the text colour: light text, dark board.
TEST_F(WatermarkEditorDlgTest, PlacementViewDrawsTheWatermarkInsideTheRectangle)
{
    // The fractions are chosen to land on whole pixels in a view of 200 x 200: 0.25 and 0.5 give
    // the corner at 50, 100, and 0.5 and 0.25 give a size of 100 x 50. Full opacity makes the
    // drawn pixels stand out from the board.
    WatermarkInfo w = Sample('1');
    w.xOffset = 0.25;
    w.yOffset = 0.5;
    w.widthScale = 0.5;
    w.heightScale = 0.25;
    w.opacity = 1.0;
    w.scaleToFit = 0;
    CWatermarkEditorDlg editor(w, nullptr, m_clock);
    editor.InitDialog();
    CWatermarkScaleView* view = editor.GetScaleView();
    ASSERT_EQ(view->width(), view->height()) << "square";
    // The size is set before the definition is handed over and the composed picture is read, since
    // the numbers below count in pixels of a 200 x 200 view.
    view->resize(200, 200);
    view->SetWatermark(editor.ReadDefinition());
    const Bitmap32& composed = view->GetComposed();
    ASSERT_EQ(composed.Width(), 200);
    const QRect rect = view->GetSelectionRect();
    EXPECT_EQ(rect, QRect(50, 100, 100, 50));
    Bitmap32 rendering;
    // Works out the placement a second way, from the rendered strip and the filter. If it differed
    // from the selection rectangle, the user would be dragging a frame that does not match where
    // the watermark lands.
    WatermarkCache::RenderStrip(view->GetShownWatermark(), 200, &rendering);
    int x = 0;
    int y = 0;
    int tw = 0;
    int th = 0;
    ASSERT_TRUE(CWatermarkFilter(view->GetShownWatermark(), 200, 0, rendering).Placement(200, 200, x, y, tw, th));
    EXPECT_EQ(QRect(x, y, tw, th), rect);

    // Rebuilds the board the view should have used, from the same text colour. A pixel that
    // differs from it must come from the watermark.
    const CheckerFill board(4, w.font.GetColor());
    int changedInside = 0;
    for (int py = 0; py < 200; ++py)
        for (int px = 0; px < 200; ++px) {
            // The bytes lie in the order blue, green, red. Alpha is forced to 0xFF on both sides,
            // so the comparison is about colour alone.
            const std::uint8_t* p = composed.Pixel(px, py);
            const std::uint32_t argb = 0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
            const bool same = argb == (board.PixelAt(px, py) | 0xFF000000u);
            if (!rect.contains(px, py))
                ASSERT_TRUE(same) << "drawn outside the rectangle at " << px << "," << py;
            else if (!same)
                ++changedInside;
        }
    // The rectangle holds 100 * 50 = 5000 pixels. Text leaves many of them untouched, so the limit
    // merely rules out an empty drawing.
    EXPECT_GT(changedInside, 100);
    // Near-white text: the dark board.
    const std::uint32_t first = board.First() & 0xFFFFFF;
    EXPECT_LT(first & 0xFF, 0x80u);
    Grab(editor, "watermark-editor");
}

// A logo sized far taller than the strip, as the size boxes allow, is
// shrunk to a pixel across: the placement view still shows the watermark.
TEST_F(WatermarkEditorDlgTest, AThinLogoLeavesTheWatermarkInTheView)
{
    WatermarkInfo w = Sample('1');
    w.opacity = 1.0;
    // The picture is 16 x 400, but the definition asks for 16 x 8096. Fitted into a strip 50
    // pixels high, for example, the width would be 16 * 50 / 8096, about 0.1 pixel, which rounds
    // to nothing unless a minimum of one pixel holds.
    w.leftLogoGuid = MakePicture("bar.png", 16, 400, 0xFF0000);
    w.leftLogoWidth = 16;
    w.leftLogoHeight = 8096;
    CWatermarkEditorDlg editor(w, nullptr, m_clock);
    editor.InitDialog();
    CWatermarkScaleView* view = editor.GetScaleView();
    view->resize(200, 200);
    view->SetWatermark(editor.ReadDefinition());
    const CheckerFill board(4, w.font.GetColor());
    const Bitmap32& composed = view->GetComposed();
    ASSERT_EQ(composed.Width(), 200);
    int changed = 0;
    for (int py = 0; py < 200; ++py)
        for (int px = 0; px < 200; ++px) {
            const std::uint8_t* p = composed.Pixel(px, py);
            const std::uint32_t argb = 0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
            // Here the whole view is counted, not just the rectangle: the question is whether
            // anything is drawn at all.
            changed += argb != (board.PixelAt(px, py) | 0xFF000000u) ? 1 : 0;
        }
    EXPECT_GT(changed, 100);
}

// The font dialog opens on the font, and OK hands back what the controls
// hold; a colour comes from the colour chooser.
TEST_F(WatermarkEditorDlgTest, FontDialogEditsTheFontThroughSetFont)
{
    WatermarkInfo w = Sample('1');
    w.font.SetTextSize(0.29);
    CWatermarkEditorDlg editor(w, nullptr, m_clock);
    editor.InitDialog();
    m_pickers.color = 0x0000FF;
    // Queued before the click, because the font dialog opens and finishes inside it. The step
    // works on the live dialog, and its return value is the result the editor sees.
    m_modal.Then([this](CVadroDlg& dialog) {
        // Casting to a reference throws if another kind of dialog opens, so the step cannot go on
        // with the wrong one.
        auto& font = dynamic_cast<CWatermarkFontDlg&>(dialog);
        EXPECT_EQ(font.GetBannerText().toStdString(), "Select a watermark font");
        EXPECT_EQ(Item<QSlider>(font, 12217)->value(), 29) << "the editor's slider";
        EXPECT_EQ(Item<QSlider>(font, 12218)->value(), 400);
        EXPECT_EQ(Item<CColorSliderCtrl>(font, 12218)->Shade(0), GetUiTheme().GetColor(43));
        EXPECT_TRUE(Item<QAbstractButton>(font, 12231)->isChecked());
        EXPECT_EQ(Item<QLabel>(font, 12435)->text().toStdString(),
                  "The font height as a % of the height of the watermark: 29%");
        Item<QSlider>(font, 12217)->setValue(40);
        Item<QSlider>(font, 12218)->setValue(700);
        Click(font, 12204);
        // Asks the scripted colour chooser, which answers 0x0000FF. The log checked at the end
        // shows that it was offered the font's previous colour as the start.
        EXPECT_TRUE(font.OnCommand(CWatermarkFontDlg::kTextColorCommand));
        Grab(font, "watermark-font");
        EXPECT_TRUE(font.OnCommand(IDOK));
        return font.result();
    });
    Click(editor, 12378);
    // The new size must show in the editor's own slider too; a slider left at 29 would put the old
    // size back at the next read.
    EXPECT_EQ(Item<QSlider>(editor, 12217)->value(), 40);
    const WatermarkInfo shown = editor.GetScaleView()->GetShownWatermark();
    EXPECT_EQ(shown.font.GetWeight(), 700);
    EXPECT_EQ(shown.font.GetItalic(), 1);
    EXPECT_EQ(shown.font.GetColor(), 0x0000FFu);
    EXPECT_DOUBLE_EQ(shown.font.GetTextSize(), 0.4);
    ASSERT_EQ(m_pickers.asked.size(), 1u);
    EXPECT_EQ(m_pickers.asked[0], "color:" + std::to_string(w.font.GetColor()));
}

// Typed text widens a new watermark's rectangle until the text fits, so
// nothing of it is cut in the editor, the previews or the manager's list; the
// logos' long labels wrap inside their group.
TEST_F(WatermarkEditorDlgTest, TheRectangleFitsItsTextAndEveryLabelItsBox)
{
    // An empty definition starts with the default width of 0.6, which is too narrow for the text
    // below at the default size. The rectangle has to grow, yet its far edges must stay within
    // 1.0.
    CWatermarkEditorDlg editor(WatermarkInfo(), nullptr, m_clock);
    editor.InitDialog();
    Item<CPromptTextEdit>(editor, 12180)->setText(QStringLiteral("ALICE PHOTOGRAPHY 2026"));
    m_clock.Advance(500ms);
    editor.CheckTimer();
    const WatermarkInfo shown = editor.GetScaleView()->GetShownWatermark();
    EXPECT_GT(shown.widthScale, 0.6);
    EXPECT_LE(shown.xOffset + shown.widthScale, 1.0);
    EXPECT_LE(shown.yOffset + shown.heightScale, 1.0);
    // No letter reaches either end of the strip.
    Bitmap32 rendering;
    WatermarkCache::RenderStrip(shown, WatermarkCache::kReferenceSize, &rendering);
    ASSERT_FALSE(rendering.IsEmpty());
    int lettered = 0;
    for (int y = 0; y < rendering.Height(); ++y) {
        // A letter cut off by the strip would leave ink in the first or last column, so the alpha
        // byte has to be 0 there in every row.
        for (const int x : {0, rendering.Width() - 1})
            ASSERT_EQ(rendering.Pixel(x, y)[3], 0) << "cut at " << x << "," << y;
        for (int x = 0; x < rendering.Width(); ++x)
            lettered += rendering.Pixel(x, y)[3] != 0 ? 1 : 0;
    }
    // An empty strip would pass the edge check as well; this count shows that the text was really
    // rendered.
    EXPECT_GT(lettered, 1000);
    Grab(editor, "watermark-editor-fitted");
    // A rectangle the user made wide enough stays as it is.
    const double width = shown.widthScale;
    // Smaller text needs less room, but the fitting widens and does not narrow: the rectangle
    // keeps its width when the size drops to 30%.
    Item<QSlider>(editor, 12217)->setValue(30);
    m_clock.Advance(500ms);
    editor.CheckTimer();
    EXPECT_DOUBLE_EQ(editor.GetScaleView()->GetShownWatermark().widthScale, width);

    for (const QCheckBox* box : editor.findChildren<QCheckBox*>()) {
        // A label that can wrap is measured by the height it needs at its present width; one on a
        // single line by the width it would like to have.
        const bool fits = box->hasHeightForWidth() ? box->heightForWidth(box->width()) <= box->height()
                                                   : box->sizeHint().width() <= box->width();
        EXPECT_TRUE(fits) << box->text().toStdString();
    }
}

// A picture that cannot be read is named to the user, in the preview and
// in the chooser, and the chooser leaves nothing of it in the database; the
// chooser opens in the user's pictures.
TEST_F(WatermarkEditorDlgTest, APictureThatCannotBeReadIsNamedAndLeavesNoRecord)
{
    std::vector<std::string> messages;
    // The replacement records the message instead of showing it. It refers to the local list, so
    // the previous runner has to be put back before the test ends.
    const MessageDlgRunner previous =
        SetMessageDlgRunner([&messages](CMessageDlg& dialog) { messages.push_back(dialog.MessageText().toStdString()); });
    const std::filesystem::path pictures = m_home.path() / "Pictures";
    std::filesystem::create_directories(pictures);
    std::ofstream(pictures / "empty.jpg").close();
    // The signature is that of a real PNG while the rest is not, so this file looks right at the
    // start and fails in decoding. The other one has no bytes at all.
    std::ofstream(pictures / "damaged.png") << "\x89PNG\r\n\x1a\n not a picture";
    const std::string damaged = (pictures / "damaged.png").string();

    // Chosen from an album or a picker that registered it: the preview says so.
    std::string pathGuid;
    ASSERT_TRUE(DB_GetFileGuidForPathStd(damaged, pathGuid, m_pickers.file));
    CWatermarkEditorDlg editor(Sample('1'), nullptr, m_clock);
    editor.InitDialog();
    // Preview gets the damaged picture from the scripted picker. No modal step is queued, so a
    // dialog opened through the modal runner would fail the test.
    Click(editor, 12395);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The picture " + damaged + " could not be read.  It may be empty, damaged or too large.");

    // The program's own chooser, in the pictures folder of the home.
    const int filesBefore = CommittedRows("LocalFiles");
    UsePlainPickers();
    const char* const home = std::getenv("PROJECTTULK_HOME");
    // The value is copied because the pointer from getenv() may no longer hold after setenv().
    const std::string previousHome = home != nullptr ? home : "";
    ::setenv("PROJECTTULK_HOME", m_home.path().c_str(), 1);
    for (const char* name : {"empty.jpg", "damaged.png"}) {
        const std::string path = (pictures / name).string();
        std::string opened;
        // PickFile() blocks in the chooser's own event loop, so the answer is queued beforehand
        // and runs inside that loop once the chooser is up. The reference to the local string is
        // good because the call does not return before then.
        QTimer::singleShot(0, [&opened, path] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            opened = chooser->directory().absolutePath().toStdString();
            chooser->selectFile(QString::fromStdString(path));
            // QFileDialog keeps accept() protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(chooser, "accept");
        });
        std::string fileGuid;
        // Choosing the file and accepting is not enough: an unreadable picture makes the picker
        // answer false, as if nothing had been chosen.
        EXPECT_FALSE(GetWatermarkPickers().PickFile(nullptr, "", &fileGuid)) << name;
        EXPECT_EQ(opened, pictures.string());
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().find(path), std::string::npos) << messages.back();
    }
    // A variable that was not set before is removed, not left behind as an empty string.
    if (home != nullptr)
        ::setenv("PROJECTTULK_HOME", previousHome.c_str(), 1);
    else
        ::unsetenv("PROJECTTULK_HOME");
    // One message from the preview and one for each of the two files in the chooser.
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(CommittedRows("LocalFiles"), filesBefore) << "nothing written for them";
    SetMessageDlgRunner(previous);
}
