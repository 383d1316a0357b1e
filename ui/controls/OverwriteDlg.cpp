/*
 * Registers a three-button question template on first use and passes its layout and fixed text to
 * the keyed message base class. The button ids in the layout must match those in the template.
 */
#include "ui/controls/OverwriteDlg.h"

#include "ui/controls/DialogTemplate.h"

namespace {

CKeyedMessageDlg::Layout OverwriteLayout()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        // The buttons are 50 wide with gaps of 4: 65 + 54 = 119 and 119 + 54 = 173, so the last
        // ends at 223, 7 short of the width of 230.
        RegisterDialogTemplate({COverwriteDlg::kTemplateId, "Confirm", 230, 70,
                                {{IDC_STATIC, K::Icon, "", 10, 10, 20, 20, IDI_WARNING_ICON},
                                 {IDC_DIALOG_TEXT, K::Static, "", 38, 10, 182, 24},
                                 {IDC_DIALOG_SEPARATOR, K::Frame, "", 7, 40, 216, 1},
                                 {IDYES, K::OwnerDrawButton, "&Yes", 65, 48, 50, 16},
                                 {IDNO, K::OwnerDrawButton, "&No", 119, 48, 50, 16},
                                 {IDCANCEL, K::OwnerDrawButton, "&Cancel", 173, 48, 50, 16}}});
        return true;
    }();
    (void)registered;
    // The 0 takes the place of a check box id, as this template has no check box.
    return {COverwriteDlg::kTemplateId, 0, {IDYES, IDNO, IDCANCEL}, CKeyedMessageDlg::KeyUse::Confirmation};
}

} // namespace

COverwriteDlg::COverwriteDlg(QWidget* parent)
    : CKeyedMessageDlg(OverwriteLayout(),
                       QStringLiteral("One of more of the selected files already exists in the destination directory.  "
                                      "Do you want to overwrite the existing files?  \n\nChoose Yes to overwrite these "
                                      "files.  Choose No to leave the existing files in place.  Choose Cancel to do "
                                      "nothing."),
                       nullptr, parent, nullptr)
{
}
