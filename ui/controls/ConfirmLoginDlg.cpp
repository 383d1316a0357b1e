#include "ui/controls/ConfirmLoginDlg.h"

#include "ui/controls/DialogTemplate.h"

namespace {

int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {CConfirmLoginDlg::kTemplateId, "Confirm", 230, 66,
             {{IDC_STATIC, K::Icon, "", 10, 10, 20, 20, IDI_DIALOG_ICON},
              {IDC_STATIC, K::Static,
               "To share albums, manage your contacts or use the Inbox - please sign in to the Project Tulk Network.",
               38, 10, 182, 26},
              {IDC_STATIC, K::Frame, "", 7, 40, 216, 1},
              {IDOK, K::OwnerDrawButton, "&Sign In", 119, 46, 50, 16},
              {IDCANCEL, K::OwnerDrawButton, "&Cancel", 173, 46, 50, 16}}});
        return true;
    }();
    return registered ? CConfirmLoginDlg::kTemplateId : 0;
}

} // namespace

CConfirmLoginDlg::CConfirmLoginDlg(QWidget* parent) : CVadroDlg(TemplateId(), parent)
{
}

void CConfirmLoginDlg::reject()
{
    done(IDCANCEL);
}
