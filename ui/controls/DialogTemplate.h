#pragma once

#include <QRect>
#include <QSize>

#include <string>
#include <vector>

// Results and command ids that dialogs share.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// The id of statics that nothing refers to.
inline constexpr int IDC_STATIC = -1;

enum class DlgItemKind {
    Static,           // a text
    Icon,             // a picture static showing the icon resource named by the text's id
    Frame,            // a sunken frame line
    PushButton,
    OwnerDrawButton,  // becomes a skinned button
    CheckBox,
    Edit,
    Custom,           // a control of the dialog's own choosing; none by default
    TreeList,         // a white placeholder that a tree list attaches to, once registered
    RadioButton,
    ComboBox,         // a drop-down list
    DatePicker,
    GroupBox,         // a group frame in the theme's colours 22, 24 and 25
};

// One control of a dialog template, placed in dialog units.
struct DlgItemTemplate {
    int id = IDC_STATIC;
    DlgItemKind kind = DlgItemKind::Static;
    std::string text;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    int resourceId = 0;  // the icon of an Icon item
    // Starts a group (WS_GROUP): a radio group runs from its first button up
    // to the next control that starts one.
    bool groupStart = false;
};

// A dialog's layout as data: caption, client size and controls in dialog units.
struct DialogTemplate {
    int id = 0;
    std::string caption;
    int cx = 0;
    int cy = 0;
    std::vector<DlgItemTemplate> items;
};

// The dialogs' base units, from the application's font as Windows takes
// them from a dialog's font: so the templates' texts fit whatever font the
// desktop gives. 6 x 13 (the templates' own font) before there is a font.
QSize DialogBaseUnits();
// Dialog units to pixels: a horizontal unit is a quarter of the base width,
// a vertical one an eighth of the base height.
QRect DialogUnitsToPixels(int x, int y, int cx, int cy);

// Templates by id: the ones of the controls library are there from the
// start; other windows add their own before they first open them.
void RegisterDialogTemplate(DialogTemplate dialogTemplate);
// Null for an unknown id.
const DialogTemplate* FindDialogTemplate(int id);

// Ids of the controls library's own templates and their controls.
inline constexpr int IDD_AORB_DIALOG = 25003;
inline constexpr int IDD_MESSAGE_DIALOG = 25028;
inline constexpr int IDC_AORB_BUTTON_A = 25012;
inline constexpr int IDC_AORB_BUTTON_B = 25013;
inline constexpr int IDC_DIALOG_TEXT = 25014;
inline constexpr int IDC_DIALOG_SEPARATOR = 25051;
inline constexpr int IDI_DIALOG_ICON = 25001;
// The program's own icon and the warning triangle of the questions.
inline constexpr int IDI_PROGRAM_ICON = 100;
inline constexpr int IDI_WARNING_ICON = 6112;
inline constexpr int IDD_GENERIC_PROGRESS = 25043;
inline constexpr int IDC_PROGRESS_BAR = 25042;
inline constexpr int IDC_PROGRESS_OK = 25052;
