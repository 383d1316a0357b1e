/*
 * Builds dialogs from templates registered in memory and checks their geometry, colours, command
 * handling and results without running a modal loop. Most tests call InitDialog() directly, which
 * creates the controls, and then read rectangles or grab the dialog as an image. Expected
 * positions are computed from the same dialog units as the template, and a second dialog often
 * serves as the reference for what a banner or a longer text changes. The last test gives a
 * resizable dialog a layout table and checks how it divides the window between the template's
 * controls.
 */
#include "core/text/StringIds.h"
#include "ui/controls/AOrBDlg.h"
#include "ui/controls/DialogBanner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/GradientFill.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/SizeableVadroDlg.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>

namespace {

class VadroDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application has to exist before a dialog is built, and the theme has to be filled
        // before colours are read from it.
        TestApp();
        GetUiTheme().Init();
    }
};

// These ids link RegisterTestTemplates() to the dialogs, which name their template by the same
// number.
constexpr int kPlainTemplate = 30001;
constexpr int kNarrowTemplate = 30002;
constexpr int kLabelledTemplate = 30003;

// Each test that needs these templates calls this again, so registering an id a second time in one
// process has to be harmless.
void RegisterTestTemplates()
{
    // An item gives its id, kind and text, then x, y, width and height in dialog units. Pixel
    // expectations therefore go through DialogUnitsToPixels().
    RegisterDialogTemplate({kPlainTemplate, "Plain", 200, 60,
                            {{500, DlgItemKind::Static, "A static", 10, 10, 60, 10, 0},
                             {501, DlgItemKind::OwnerDrawButton, "Go", 10, 30, 40, 14, 0},
                             {502, DlgItemKind::OwnerDrawButton, "Stop", 55, 30, 40, 14, 0}}});
    // Narrow on purpose: 100 units become 150 pixels, less than twice the banner picture's width
    // plus its margin.
    RegisterDialogTemplate({kNarrowTemplate, "Narrow", 100, 20, {}});
    // The order of the items carries meaning here. A static looks for its partner among the items
    // after it, so 510 and 511 both precede the edit 512, and 515 comes last with nothing to find.
    RegisterDialogTemplate({kLabelledTemplate, "Sign in", 200, 80,
                            {{510, DlgItemKind::Static, "&Username:", 10, 10, 60, 10, 0},
                             {511, DlgItemKind::Static, "Tom && Jerry", 10, 20, 60, 10, 0},
                             {512, DlgItemKind::Edit, "", 80, 10, 100, 12, 0},
                             {513, DlgItemKind::Static, "&Password:", 10, 30, 60, 10, 0},
                             {514, DlgItemKind::Edit, "", 80, 30, 100, 12, 0},
                             {515, DlgItemKind::Static, "Last && &least", 10, 50, 60, 10, 0}}});
}

QRgb Theme(int index)
{
    // rgb() gives an opaque value, which compares directly with pixels of a grabbed dialog.
    return GetUiTheme().GetColor(index).rgb();
}

} // namespace

// The dialog without a banner is the yardstick. Each child of the bannered one must sit exactly 31
// pixels lower, and the dialog must be 31 pixels taller at the same width.
TEST_F(VadroDlgTest, BannerGrowsTheDialogMovesTheChildrenAndPaintsItsParts)
{
    RegisterTestTemplates();
    CVadroDlg plain(kPlainTemplate, nullptr);
    plain.InitDialog();
    const QSize templateSize = DialogUnitsToPixels(0, 0, 200, 60).size();
    const int width = templateSize.width();
    EXPECT_EQ(plain.size(), templateSize);
    EXPECT_EQ(plain.GetBanner(), nullptr);

    CVadroDlg dialog(kPlainTemplate, nullptr, QStringLiteral("Sharing"), IDB_MESSAGE_BANNER);
    dialog.InitDialog();
    EXPECT_EQ(dialog.size(), templateSize + QSize(0, 31));
    for (int id : {500, 501, 502})
        EXPECT_EQ(dialog.GetDlgItemRect(id), plain.GetDlgItemRect(id).translated(0, 31)) << id;
    ASSERT_NE(dialog.GetBanner(), nullptr);
    EXPECT_EQ(dialog.GetBanner()->geometry(), QRect(0, 0, width, 31));

    const QImage shot = dialog.grab().toImage();
    // Left half in colour 34, the gradient from 88 to 89 up to the picture,
    // which sits 2 dialog frames from the right edge, and a shadow line below.
    const int pictureLeft = width - 77 - 6;
    // The samples below go from left to right through the banner: plain colour, gradient, picture,
    // and then its bottom line.
    EXPECT_EQ(shot.pixel(2, 2), Theme(34));
    const QColor start = GetUiTheme().GetColor(88);
    const QColor end = GetUiTheme().GetColor(89);
    // The gradient runs from the middle of the banner to the picture. For a width of 300 the
    // picture starts at 300 - 77 - 6 = 217 and the gradient at 150, which leaves 67 columns.
    const int extent = pictureLeft - width / 2;
    const int v = 40;  // pixels into the gradient
    // Multiplying before dividing keeps the precision of integer arithmetic. With 67 columns,
    // column 40 of a channel running from 0 to 100 gets 100 * 40 / 67 = 59.
    const auto channel = [&](int s, int e) { return s + (e - s) * v / extent; };
    EXPECT_EQ(shot.pixel(width / 2 + v, 1), qRgb(channel(start.red(), end.red()), channel(start.green(), end.green()),
                                          channel(start.blue(), end.blue())));
    const QImage picture(QStringLiteral(":/bitmaps/16049.png"));
    ASSERT_FALSE(picture.isNull());
    // The picture is painted unscaled from the banner's top row, so its own coordinates only need
    // pictureLeft added.
    EXPECT_EQ(shot.pixel(pictureLeft + 20, 15), picture.pixel(20, 15));
    // Row 30 is the last of the banner's 31 rows.
    EXPECT_EQ(shot.pixel(60, 30), dialog.palette().color(QPalette::Dark).rgb());
    // The dialog's own background, and the text of the title in colour 37.
    EXPECT_EQ(shot.pixel(width - 5, 90), Theme(22));
    // Where the glyphs fall depends on the font, so an area is searched for one pixel in the exact
    // text colour instead of testing a fixed point.
    bool titleInk = false;
    for (int y = 6; y < 30; ++y)
        for (int x = 10; x < 70; ++x)
            titleInk = titleInk || shot.pixel(x, y) == Theme(37);
    EXPECT_TRUE(titleInk);

    // A single space is a banner text too.
    CVadroDlg spaced(kPlainTemplate, nullptr, QStringLiteral(" "), 0);
    // No picture is given here either, so the text alone is what brings the banner about.
    spaced.InitDialog();
    EXPECT_NE(spaced.GetBanner(), nullptr);
}

TEST_F(VadroDlgTest, PictureWiderThanHalfTheBannerLeavesNoGradient)
{
    RegisterTestTemplates();
    CVadroDlg dialog(kNarrowTemplate, nullptr, QStringLiteral("T"), IDB_MESSAGE_BANNER);
    dialog.InitDialog();
    const QImage shot = dialog.grab().toImage();
    const QImage picture(QStringLiteral(":/bitmaps/16049.png"));
    // The picture starts at 150 - 77 - 6 = 67, left of the middle at 75, so no column is left for
    // a gradient. The plain left half wins where they overlap: column 70 lies within the picture
    // but shows colour 34, while column 76 shows the picture's column 9.
    const int pictureLeft = 150 - 77 - 6;
    // Right of the middle the picture shows as it is; left of it, colour 34.
    for (int x : {76, 100, 130})
        EXPECT_EQ(shot.pixel(x, 20), picture.pixel(x - pictureLeft, 20)) << x;
    EXPECT_EQ(shot.pixel(70, 20), Theme(34));
}

TEST_F(VadroDlgTest, StaticsTakeTheDialogColoursAndButtonsItsBrush)
{
    RegisterTestTemplates();
    CVadroDlg dialog(kPlainTemplate, nullptr);
    dialog.InitDialog();
    // Added after InitDialog() and not part of the template, so it shows how the dialog treats a
    // child that brings its own colours.
    auto* link = new CStaticLink(GetUiTheme(), &dialog);
    link->setText(QStringLiteral("http://example.org"));
    link->setGeometry(10, 70, 150, 20);
    // Taken before the grab, to show that painting the dialog does not write the dialog's text
    // colour into the link's palette.
    const QColor linkText = link->palette().color(QPalette::WindowText);
    const QImage shot = dialog.grab().toImage();
    EXPECT_EQ(link->palette().color(QPalette::WindowText), linkText);
    EXPECT_EQ(link->CurrentColor().rgb(), Theme(46));
    bool linkInk = false;
    for (int y = 70; y < 90; ++y)
        for (int x = 10; x < 60; ++x)
            linkInk = linkInk || shot.pixel(x, y) == Theme(46);
    EXPECT_TRUE(linkInk);
    // A template item of kind Static is created as a QLabel, and the dialog's text and background
    // colours are found in its palette.
    auto* label = qobject_cast<QLabel*>(GetDlgItem(dialog, 500));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb(), Theme(23));
    EXPECT_EQ(label->palette().color(QPalette::Window).rgb(), Theme(22));
    auto* button = dynamic_cast<CVadroButton*>(GetDlgItem(dialog, 501));
    ASSERT_NE(button, nullptr);
    // The answer is an optional brush: buttons get the dialog's background colour, and a widget
    // that is not a button gets no value.
    EXPECT_EQ(dialog.OnCtlColorButton(*button)->color().rgb(), Theme(22));
    EXPECT_FALSE(dialog.OnCtlColorButton(*label).has_value());
}

TEST_F(VadroDlgTest, ItemFunctionsIgnoreUnknownIdsAndFitTextGrowsTheDialog)
{
    RegisterTestTemplates();
    CVadroDlg dialog(kPlainTemplate, nullptr);
    // Set before InitDialog(), so that the controls are created and their text is measured with a
    // known font.
    dialog.setFont(QFont(QStringLiteral("Liberation Sans"), 9));
    dialog.InitDialog();
    const QSize before = dialog.size();
    dialog.DisableDlgItem(999);
    dialog.HideDlgItem(999);
    dialog.OffsetDlgItem(999, 5, 5);
    EXPECT_TRUE(dialog.GetDlgItemRect(999).isEmpty());
    // -1 is a marker: for an unknown id the output arguments must be left alone, whereas a text
    // that fits sets both to 0.
    int dx = -1;
    int dy = -1;
    dialog.FitDlgItemText(QStringLiteral("x"), 999, dx, dy);
    EXPECT_EQ(dx, -1);
    EXPECT_EQ(dy, -1);

    dialog.FitDlgItemText(QStringLiteral("Fits"), 500, dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(dialog.size(), before);

    // Forty words cannot fit one line of a static 60 units wide, so the text has to wrap and the
    // item has to grow.
    const QString longText = QStringLiteral("many words ").repeated(20);
    const QRect item = dialog.GetDlgItemRect(500);
    dialog.FitDlgItemText(longText, 500, dx, dy);
    // The old height plus dy is the new height, and dividing it by the line spacing gives the
    // number of lines that have room.
    const int lines = (dy + item.height()) / QFontMetrics(dialog.font()).lineSpacing();
    EXPECT_GE(lines, 10);
    EXPECT_EQ(dialog.size(), before + QSize(dx, dy));
    EXPECT_EQ(dialog.GetDlgItemRect(500).height(), item.height() + dy);
    EXPECT_EQ(qobject_cast<QLabel*>(GetDlgItem(dialog, 500))->text(), longText);

    dialog.DisableDlgItem(501);
    EXPECT_FALSE(GetDlgItem(dialog, 501)->isEnabled());
    dialog.OffsetDlgItem(501, 3, 4);
    // Counted from the template position, although item 500 above it has just grown. Fitting a
    // text enlarges that item and the dialog but does not move the other controls.
    EXPECT_EQ(dialog.GetDlgItemRect(501).topLeft(), DialogUnitsToPixels(10, 30, 0, 0).topLeft() + QPoint(3, 4));
}

// "&" marks a static's mnemonic, which goes to the next control that takes
// the focus; it never shows as a character, and "&&" shows as "&".
TEST_F(VadroDlgTest, AStaticsMnemonicFocusesTheNextControlAndItsMarkNeverShows)
{
    RegisterTestTemplates();
    CVadroDlg dialog(kLabelledTemplate, nullptr);
    dialog.InitDialog();
    const auto label = [&dialog](int id) { return qobject_cast<QLabel*>(GetDlgItem(dialog, id)); };
    EXPECT_EQ(label(510)->buddy(), GetDlgItem(dialog, 512));
    // This text has only an escaped "&&" and no mnemonic, yet it is linked to the same edit as the
    // label before it.
    EXPECT_EQ(label(511)->buddy(), GetDlgItem(dialog, 512));
    EXPECT_EQ(label(513)->buddy(), GetDlgItem(dialog, 514));
    EXPECT_EQ(label(515)->buddy(), nullptr);
    // QLabel hides the marks only while it has a buddy. Without one the dialog has to resolve them
    // in the text itself: "Last && &least" becomes "Last & least".
    EXPECT_EQ(label(515)->text(), QStringLiteral("Last & least")) << "nothing to focus: shown without its marks";

    QLabel plain(QStringLiteral("Username:"));
    // Widths compare only in the same font, and the dialog's label need not use the default one.
    plain.setFont(label(510)->font());
    EXPECT_EQ(label(510)->sizeHint().width(), plain.sizeHint().width()) << "the \"&\" takes no room";
}

TEST_F(VadroDlgTest, CommandsAndTheirUpdates)
{
    RegisterTestTemplates();
    CVadroDlg dialog(kPlainTemplate, nullptr);
    int runs = 0;
    // Registered before InitDialog(), that is, before the button exists. The handler is tied to
    // the id and not to the widget.
    dialog.OnCommandId(501, [&] { ++runs; });
    dialog.InitDialog();
    qobject_cast<QAbstractButton*>(GetDlgItem(dialog, 501))->click();
    EXPECT_EQ(runs, 1);

    // A control with neither handler is disabled; an update handler decides for its own.
    bool stopAllowed = true;
    // The handler captures stopAllowed by reference, so changing the variable later changes the
    // answer at the next update without registering again.
    dialog.OnUpdateCommandId(501, [&](CCmdUI& ui) { ui.Enable(stopAllowed); });
    stopAllowed = false;
    // 501 is disabled because its update handler says so, 502 because no handler is known for it.
    dialog.UpdateDialogControls(true);
    EXPECT_FALSE(GetDlgItem(dialog, 501)->isEnabled());
    EXPECT_FALSE(GetDlgItem(dialog, 502)->isEnabled());

    QMenu popup;
    // An action carries its command id in its data. The separator takes a place in the list too,
    // so the indexes below are 0 Go, 1 separator, 2 Unknown, 3 OK and 4 the submenu.
    popup.addAction(QStringLiteral("Go"))->setData(501);
    popup.addSeparator();
    popup.addAction(QStringLiteral("Unknown"))->setData(777);
    popup.addAction(QStringLiteral("OK"))->setData(IDOK);
    QMenu* sub = popup.addMenu(QStringLiteral("More"));
    sub->addAction(QStringLiteral("Go again"))->setData(501);
    stopAllowed = true;
    dialog.OnInitMenuPopup(popup);
    const QList<QAction*> actions = popup.actions();
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[2]->isEnabled());
    // The test registers nothing for IDOK, so the dialog itself must account for that command.
    EXPECT_TRUE(actions[3]->isEnabled());
    stopAllowed = false;
    dialog.OnInitMenuPopup(popup);
    // The submenu's entry is disabled once the only command inside it is.
    EXPECT_FALSE(popup.actions()[4]->isEnabled());
}

TEST_F(VadroDlgTest, AOrBAnswersYesOrNo)
{
    // Each answer needs its own dialog, because the click ends it.
    for (const auto& [id, answer] : {std::pair{IDC_AORB_BUTTON_A, IDYES}, std::pair{IDC_AORB_BUTTON_B, IDNO}}) {
        // The three string ids are the question, the text of button A and the text of button B.
        // The font face name is used only because it differs from the product name.
        CAOrBDlg dialog(IDS_PRODUCT_NAME, IDS_PRODUCT_NAME, IDS_UI_FONT_FACE, IDD_AORB_DIALOG);
        dialog.InitDialog();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Confirm"));
        EXPECT_EQ(dialog.GetBanner(), nullptr);
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), id == IDC_AORB_BUTTON_A ? QStringLiteral("Project Tulk") : QStringLiteral("Arial"));
        EXPECT_NE(dynamic_cast<CVadroButton*>(button), nullptr);
        EXPECT_EQ(dialog.GrowthX(), 0);
        EXPECT_EQ(dialog.GrowthY(), 0);
        button->click();
        // The result can be read straight after click(), with no event loop running.
        EXPECT_EQ(dialog.result(), answer);
    }
}

TEST_F(VadroDlgTest, AOrBGrowsByItsQuestionsSize)
{
    CAOrBDlg small(IDS_PRODUCT_NAME, IDS_PRODUCT_NAME, IDS_PRODUCT_NAME, IDD_AORB_DIALOG);
    small.setFont(QFont(QStringLiteral("Liberation Sans"), 20));
    small.InitDialog();
    // A long address in a large font takes several lines.
    CAOrBDlg large(IDS_DEFAULT_DIRECTORY_URL, IDS_PRODUCT_NAME, IDS_PRODUCT_NAME, IDD_AORB_DIALOG);
    large.setFont(QFont(QStringLiteral("Liberation Sans"), 20));
    large.InitDialog();
    const int dx = large.GrowthX();
    const int dy = large.GrowthY();
    EXPECT_GT(dy, 0);
    // In a 20 point font the short question may grow its dialog too. Taking each dialog's own
    // growth off its size must leave the same base size for both.
    EXPECT_EQ(large.size(), small.size() + QSize(dx, dy) - QSize(small.GrowthX(), small.GrowthY()));
    const QRect separator = DialogUnitsToPixels(7, 47, 237, 1);
    // The separator moves down by the full height growth and gets wider by dx, so it still spans
    // the dialog.
    EXPECT_EQ(large.GetDlgItemRect(IDC_DIALOG_SEPARATOR), separator.translated(0, dy).adjusted(0, 0, dx, 0));
    // The button moves by half the width growth, which keeps the pair of buttons centred.
    EXPECT_EQ(large.GetDlgItemRect(IDC_AORB_BUTTON_B),
              DialogUnitsToPixels(129, 54, 55, 14).translated(dx / 2, dy));
}

TEST_F(VadroDlgTest, MessageGrowsWithItsTextAndMovesSeparatorAndOk)
{
    CMessageDlg shortOne("Done.", IDB_MESSAGE_BANNER);
    shortOne.setFont(QFont(QStringLiteral("Liberation Sans"), 9));
    shortOne.InitDialog();
    // Sixty letters without a space cannot be wrapped, so only a wider dialog can show them.
    CMessageDlg longOne(std::string(60, 'W'), IDB_MESSAGE_BANNER);
    longOne.setFont(QFont(QStringLiteral("Liberation Sans"), 9));
    longOne.InitDialog();
    const QSize grown = longOne.size() - shortOne.size();
    // One word longer than the text's width: the width grows.
    EXPECT_GT(grown.width(), 0);
    EXPECT_EQ(longOne.GetDlgItemRect(IDC_DIALOG_SEPARATOR),
              shortOne.GetDlgItemRect(IDC_DIALOG_SEPARATOR).adjusted(0, grown.height(), grown.width(), grown.height()));
    // OK is centred, so it takes half of the extra width and all of the extra height.
    EXPECT_EQ(longOne.GetDlgItemRect(IDOK),
              shortOne.GetDlgItemRect(IDOK).translated(grown.width() / 2, grown.height()));
    EXPECT_EQ(shortOne.GetBannerText(), QStringLiteral("Project Tulk"));
    // The short text fits, so the size is exactly the template's plus the 31 pixel banner.
    EXPECT_EQ(shortOne.size(), DialogUnitsToPixels(0, 0, 251, 74).size() + QSize(0, 31));
}

namespace {

// Entries are read in order and groups nest: the rows group opens first, the columns group inside
// it, and each needs its own LAYOUT_END_GROUP before LAYOUT_END_TABLE. An id of -1 with
// LAYOUT_REST is an empty filler; it takes the spare width and so pushes both buttons to the
// right.
LayoutEntry g_sizeableTable[] = {
    {LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(5, 5)},
    {LAYOUT_REST, 500, 0},
    {LAYOUT_COLUMNS | LAYOUT_FIT, 0, 0},
    {LAYOUT_REST, -1, 0},
    {LAYOUT_FIT, 501, 0},
    {LAYOUT_FIT, 502, 0},
    {LAYOUT_END_GROUP, -1, 0},
    {LAYOUT_END_GROUP, -1, 0},
    {LAYOUT_END_TABLE, -1, 0},
};

} // namespace

TEST_F(VadroDlgTest, SizeableDialogLaysOutItsTemplateControls)
{
    RegisterTestTemplates();
    CSizeableVadroDlg dialog(kPlainTemplate, nullptr, IDS_PRODUCT_NAME, 0, g_sizeableTable);
    // Called without InitDialog() before it, so showing the dialog has to create and lay out the
    // controls.
    dialog.show();
    dialog.resize(400, 300);
    // The buttons keep their designed sizes at the bottom right; the static takes the rest.
    const QRect go = dialog.GetDlgItemRect(501);
    const QRect stop = dialog.GetDlgItemRect(502);
    // right() and bottom() name the last pixel inside a QRect, hence the extra 1: 400 - 5 - 1 =
    // 394.
    EXPECT_EQ(stop.right(), 400 - 5 - 1);
    EXPECT_EQ(go.right() + 1, stop.left());
    EXPECT_EQ(stop.bottom(), 300 - 5 - 1);
    // The 5 pixel margins leave 390 x 290, and the static gets what the button row does not use.
    EXPECT_EQ(dialog.GetDlgItemRect(500), QRect(5, 5, 390, 290 - stop.height()));
    EXPECT_GT(dialog.minimumHeight(), 0);
}
