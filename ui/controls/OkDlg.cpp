/*
 * Builds the one-button information box from a dialog template that is registered when the first
 * box is made. The layout then names the check box and button by the same ids the template uses,
 * and the base class receives it with the text and key.
 */
#include "ui/controls/OkDlg.h"

#include "ui/controls/DialogTemplate.h"

namespace {

CKeyedMessageDlg::Layout OkLayout()
{
    // A local static is initialised once, so later boxes skip the registration.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({COkDlg::kTemplateId, "Project Tulk", 230, 76,
                                {{IDC_STATIC, K::Icon, "", 10, 10, 20, 20, IDI_PROGRAM_ICON},
                                 {IDC_DIALOG_TEXT, K::Static, "", 38, 10, 182, 24},
                                 {COkDlg::kCheckId, K::CheckBox, "&Do not show this message again", 38, 38, 182, 10},
                                 {IDC_DIALOG_SEPARATOR, K::Frame, "", 7, 52, 216, 1},
                                 {IDOK, K::OwnerDrawButton, "&OK", 90, 58, 50, 16}}});
        return true;
    }();
    (void)registered;
    return {COkDlg::kTemplateId, COkDlg::kCheckId, {IDOK}, CKeyedMessageDlg::KeyUse::Information};
}

} // namespace

COkDlg::COkDlg(const QString& message, const char* key, QWidget* parent, CLiveOption* settings, bool initiallyChecked)
    : CKeyedMessageDlg(OkLayout(), message, key, parent, settings)
{
    // This waits for the constructor body because the base constructor takes no such argument.
    SetInitiallyChecked(initiallyChecked);
}
