/*
 * Holds the layouts of the watermark dialogs and the manager's context menu as data, with two
 * small helpers for their sliders. WatermarkTemplate registers all of them on its first call and
 * hands back the id it was given, so a dialog can call it while passing the id to its base
 * constructor. Control ids have meaning only within one template: 12202 is "Scale to fit picture"
 * in the editor and "Strikeout" in the font dialog.
 */
#include "imaging/windows/WatermarkTemplates.h"

#include "ui/controls/ColorSliderCtrl.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MenuResource.h"
#include "ui/controls/UiTheme.h"

#include <cmath>
#include <mutex>

// Named, not anonymous: the dialogs' own files declare the short alias K in
// their functions, and a batch of the build compiles several files as one.
namespace watermark_templates {

using K = DlgItemKind;

// Each row gives id, kind, caption, left, top, width and height. The captioned Custom items are
// areas that enclose other controls: 4085 starts at 7, 4 and is 200 by 30, and 12190 lies within
// it at 14, 15. The right logo's controls repeat the left logo's 153 units further right, as in
// 217 and 370, or 335 and 488, so a change to one side needs the same change on the other.
DialogTemplate EditorTemplate()
{
    return {IDD_WATERMARK_EDITOR, "Watermark Editor", 520, 262,
            {
                {4085, K::Custom, "Enter a name for the watermark", 7, 4, 200, 30, 0},
                {4086, K::Custom, "Watermark text", 7, 36, 200, 118, 0},
                {4087, K::Custom, "Properties", 7, 156, 200, 82, 0},
                {12409, K::Custom, "Preview", 212, 4, 301, 130, 0},
                {4088, K::Custom, "Left logo", 212, 136, 148, 102, 0},
                {4089, K::Custom, "Right logo", 365, 136, 148, 102, 0},
                {12190, K::Custom, "", 14, 15, 186, 13, 0},
                {12180, K::Custom, "", 14, 47, 186, 40, 0},
                {12435, K::Static, "", 14, 91, 120, 9, 0},
                {12217, K::Custom, "", 14, 101, 186, 14, 0},
                {12183, K::Custom, "", 14, 120, 110, 14, 0},
                {12378, K::PushButton, "Set Font...", 130, 120, 70, 14, 0},
                {12437, K::Static, "", 14, 167, 120, 9, 0},
                {4204, K::Custom, "", 14, 177, 186, 14, 0},
                {12226, K::Custom, "", 14, 196, 110, 14, 0},
                {12202, K::CheckBox, "Scale to fit picture", 14, 216, 90, 10, 0},
                {12411, K::CheckBox, "Tile watermark", 110, 216, 90, 10, 0},
                {12224, K::Static, "", 219, 15, 287, 113, 0},
                {12184, K::Static, "", 217, 147, 114, 18, 0},
                {12178, K::PushButton, "...", 335, 147, 19, 12, 0},
                {12222, K::Custom, "", 335, 161, 19, 12, 0},
                {12194, K::CheckBox, "Use upper left pixel to determine transparency", 217, 174, 140, 20, 0},
                {12187, K::CheckBox, "Use default width and height for left hand logo", 217, 195, 140, 20, 0},
                {12188, K::Custom, "", 217, 217, 42, 12, 0},
                {12189, K::Custom, "", 264, 217, 42, 12, 0},
                {12185, K::Static, "", 370, 147, 114, 18, 0},
                {12179, K::PushButton, "...", 488, 147, 19, 12, 0},
                {12223, K::Custom, "", 488, 161, 19, 12, 0},
                {12195, K::CheckBox, "Use upper left pixel to determine transparency", 370, 174, 140, 20, 0},
                {12390, K::CheckBox, "Use default width and height for right hand logo", 370, 195, 140, 20, 0},
                {12191, K::Custom, "", 370, 217, 42, 12, 0},
                {12192, K::Custom, "", 417, 217, 42, 12, 0},
                {12395, K::PushButton, "Preview...", 7, 244, 60, 14, 0},
                {1, K::OwnerDrawButton, "OK", 388, 244, 60, 14, 0},
                {2, K::OwnerDrawButton, "Cancel", 453, 244, 60, 14, 0},
            }};
}

// The sample 12394 lies inside the area of 4085, so the two must be moved together. The three
// captions share IDC_STATIC and cannot be told apart by id; controls that code has to find need an
// id of their own.
DialogTemplate FontTemplate()
{
    return {IDD_WATERMARK_FONT, "Select a watermark font", 280, 206,
            {
                {4085, K::Custom, "Preview", 7, 4, 266, 52, 0},
                {12394, K::Static, "", 14, 15, 252, 36, 0},
                {1001, K::Custom, "", 7, 62, 246, 14, 0},
                {12435, K::Static, "", 7, 82, 246, 9, 0},
                {12217, K::Custom, "", 7, 92, 246, 14, 0},
                {IDC_STATIC, K::Static, "Font boldness", 7, 110, 246, 9, 0},
                {12218, K::Custom, "", 7, 120, 246, 14, 0},
                {12202, K::CheckBox, "Strikeout", 7, 140, 60, 10, 0},
                {12203, K::CheckBox, "Underline", 70, 140, 60, 10, 0},
                {12204, K::CheckBox, "Italics", 133, 140, 50, 10, 0},
                {12231, K::CheckBox, "Soften text edges", 186, 140, 90, 10, 0},
                {IDC_STATIC, K::Static, "Font color", 7, 158, 50, 9, 0},
                {12227, K::Static, "", 60, 156, 30, 12, 0},
                {IDC_STATIC, K::Static, "Outline color", 110, 158, 60, 9, 0},
                {12393, K::Static, "", 172, 156, 30, 12, 0},
                {1, K::OwnerDrawButton, "OK", 148, 186, 60, 14, 0},
                {2, K::OwnerDrawButton, "Cancel", 213, 186, 60, 14, 0},
            }};
}

// The manager's CreateDlgItem supplies the list for 12204. Item 12215 only reserves a place: the
// dialog reads its rectangle, hides it and puts the preview pane there.
DialogTemplate ManagerTemplate()
{
    return {IDD_WATERMARK_MANAGER, "Watermark Manager", 300, 190,
            {
                {12204, K::Custom, "", 7, 7, 150, 176, 0},
                {12178, K::PushButton, "New...", 164, 7, 60, 14, 0},
                {12206, K::PushButton, "Edit...", 164, 25, 60, 14, 0},
                {10241, K::PushButton, "Copy", 164, 43, 60, 14, 0},
                {12205, K::PushButton, "Delete", 164, 61, 60, 14, 0},
                {12395, K::PushButton, "Preview...", 164, 79, 60, 14, 0},
                {12215, K::Static, "", 164, 100, 129, 60, 0},
                {1, K::OwnerDrawButton, "OK", 164, 169, 60, 14, 0},
                {2, K::OwnerDrawButton, "Cancel", 233, 169, 60, 14, 0},
            }};
}

// Several controls share a place on purpose, such as "All images" and "Small image" at 7, 44, or
// 12214 and 12215 at 70, 42. They are alternatives, so the dialog has to show one set and hide the
// other. The three size rows are 46 units apart: the Custom items stand at 42, 88 and 134, and
// their captions at 44, 90 and 136.
DialogTemplate AlbumSetTemplate()
{
    return {IDD_WATERMARK_ALBUM_SET, "Set Album Watermark", 330, 200,
            {
                {IDC_STATIC, K::Static, "Album watermark mode", 7, 7, 100, 9, 0},
                {12232, K::Custom, "", 7, 18, 316, 14, 0},
                {12405, K::Static,
                 "Select an 'album watermark mode' above to select the watermarks associated with this album", 7, 42,
                 316, 20, 0},
                {12236, K::Static, "All images", 7, 44, 60, 9, 0},
                {12214, K::Custom, "", 70, 42, 120, 14, 0},
                {12233, K::Static, "Small image", 7, 44, 60, 9, 0},
                {12234, K::Static, "Medium image", 7, 90, 60, 9, 0},
                {12235, K::Static, "Large image", 7, 136, 60, 9, 0},
                {12215, K::Custom, "", 70, 42, 120, 14, 0},
                {12216, K::Custom, "", 70, 88, 120, 14, 0},
                {12217, K::Custom, "", 70, 134, 120, 14, 0},
                {12398, K::Static, "", 70, 44, 120, 9, 0},
                {12399, K::Static, "", 70, 90, 120, 9, 0},
                {12400, K::Static, "", 70, 136, 120, 9, 0},
                {12402, K::PushButton, "Edit...", 195, 42, 40, 14, 0},
                {12403, K::PushButton, "Edit...", 195, 88, 40, 14, 0},
                {12404, K::PushButton, "Edit...", 195, 134, 40, 14, 0},
                {12218, K::Static, "", 240, 38, 83, 40, 0},
                {12219, K::Static, "", 240, 38, 83, 40, 0},
                {12220, K::Static, "", 240, 84, 83, 40, 0},
                {12221, K::Static, "", 240, 130, 83, 40, 0},
                {12178, K::PushButton, "Manage Watermarks...", 7, 179, 90, 14, 0},
                {1, K::OwnerDrawButton, "OK", 198, 179, 60, 14, 0},
                {2, K::OwnerDrawButton, "Cancel", 263, 179, 60, 14, 0},
            }};
}

// The single button carries id 1, the same as OK in the other templates, so Close ends the dialog
// by the OK command.
DialogTemplate PreviewTemplate()
{
    return {IDD_PREVIEW_IMAGE, "Preview", 150, 82,
            {
                {12394, K::Static, "", 7, 7, 136, 46, 0},
                {1, K::OwnerDrawButton, "Close", 79, 61, 64, 14, 0},
            }};
}

// The ids are those of the manager's buttons, which lets ShowContextMenu pass a choice to the same
// handlers. The entry without caption or id sets Delete apart from the rest.
MenuTemplate ManagerMenu()
{
    return {IDR_WATERMARK_MANAGER_MENU,
            {{"&New...", 12178, {}}, {"&Edit...", 12206, {}}, {"&Copy", 10241, {}}, {"", 0, {}},
             {"&Delete", 12205, {}}}};
}

} // namespace watermark_templates

// The slider is created without a parent, so the caller has to place it in a widget or delete it.
// The theme colours are read once, here; a later change of theme does not reach an existing
// slider.
QWidget* MakeWatermarkSlider(const UiTheme& theme, int minimum, int maximum, int page)
{
    auto* slider = new CColorSliderCtrl(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setPageStep(page);
    slider->SetThumbColor(theme.GetColor(43));
    slider->SetChannelColor(theme.GetColor(44));
    slider->SetSelectionColor(theme.GetColor(45));
    return slider;
}

int WatermarkTemplate(int id)
{
    using namespace watermark_templates;
    static std::once_flag registered;
    // The first call registers everything, whichever id it asks for, and later calls skip the
    // block. The manager's constructor makes such a call, so its context menu is registered before
    // it can be opened.
    std::call_once(registered, [] {
        RegisterDialogTemplate(EditorTemplate());
        RegisterDialogTemplate(FontTemplate());
        RegisterDialogTemplate(ManagerTemplate());
        RegisterDialogTemplate(AlbumSetTemplate());
        RegisterDialogTemplate(PreviewTemplate());
        RegisterMenuResource(ManagerMenu());
    });
    return id;
}

int PercentPosition(double fraction)
{
    // Rounds instead of cutting off, because 0.29 * 100.0 comes out just below 29 and a plain cast
    // would give 28. The result is not limited to 0 to 100.
    return static_cast<int>(std::lround(fraction * 100.0));
}
