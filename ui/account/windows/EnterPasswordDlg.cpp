/*
 * Guards a setting behind a password prompt. The constructor registers the template and hands it
 * to the base dialog, OnInitDialog masks the edit, and accept compares the typed text with the
 * password in the settings. Only a match reaches the base class's accept, so IDOK means the check
 * passed.
 */
#include "ui/account/windows/EnterPasswordDlg.h"

#include "core/settings/AdultPassword.h"
#include "core/text/StringIds.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"

namespace {

int EnterPasswordTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CEnterPasswordDlg;
        RegisterDialogTemplate({D::kTemplateId, "Password", 200, 56,
                                {{IDC_STATIC, K::Static, "Enter &password:", 10, 12, 76, 10},
                                 {D::kPasswordId, K::Edit, "", 90, 10, 100, 12},
                                 {IDOK, K::OwnerDrawButton, "OK", 86, 34, 50, 16},
                                 {IDCANCEL, K::OwnerDrawButton, "Cancel", 140, 34, 50, 16}}});
        return true;
    }();
    return registered ? CEnterPasswordDlg::kTemplateId : 0;
}

constexpr int kPasswordBanner = 16048;

} // namespace

CEnterPasswordDlg::CEnterPasswordDlg(CLiveOption& userSettings, QWidget* parent)
    : CVadroDlg(EnterPasswordTemplateId(), parent, IDS_ENTER_PASSWORD_BANNER, kPasswordBanner), m_settings(userSettings)
{
}

bool CEnterPasswordDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    MakePasswordEdits(*this, {kPasswordId});
    return true;
}

// Overridden so that a wrong password returns before the base accept: the dialog stays open, the
// typed text is left in the edit and the member can try again.
void CEnterPasswordDlg::accept()
{
    if (!CheckAdultPassword(m_settings, EditText(*this, kPasswordId))) {
        (void)ShowMessageDlg(IDS_PASSWORD_INCORRECT, IDB_MESSAGE_BANNER, this);
        return;
    }
    CVadroDlg::accept();
}
