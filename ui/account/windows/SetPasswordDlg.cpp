/*
 * Runs a three-field password form and keeps the accepted value in memory; nothing here writes it
 * to the settings. The constructor registers the layout before the base dialog gets its id,
 * OnInitDialog prepares the fields, and accept closes the dialog once the existing password passes
 * and both new entries agree. A refusal shows a message and leaves the dialog open with
 * m_newPassword untouched.
 */
#include "ui/account/windows/SetPasswordDlg.h"

#include "core/settings/AdultPassword.h"
#include "core/text/StringIds.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"

namespace {

int SetPasswordTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CSetPasswordDlg;
        RegisterDialogTemplate({D::kTemplateId, "Password", 200, 92,
                                {{IDC_STATIC, K::Static, "&Existing password:", 10, 12, 76, 10},
                                 {D::kExistingId, K::Edit, "", 90, 10, 100, 12},
                                 {IDC_STATIC, K::Static, "&New password:", 10, 30, 76, 10},
                                 {D::kNewId, K::Edit, "", 90, 28, 100, 12},
                                 {IDC_STATIC, K::Static, "Confirm &password:", 10, 48, 76, 10},
                                 {D::kConfirmId, K::Edit, "", 90, 46, 100, 12},
                                 {IDOK, K::OwnerDrawButton, "OK", 86, 70, 50, 16},
                                 {IDCANCEL, K::OwnerDrawButton, "Cancel", 140, 70, 50, 16}}});
        return true;
    }();
    return registered ? CSetPasswordDlg::kTemplateId : 0;
}

constexpr int kSetPasswordBanner = 16048;

} // namespace

CSetPasswordDlg::CSetPasswordDlg(CLiveOption& userSettings, QWidget* parent)
    : CVadroDlg(SetPasswordTemplateId(), parent, IDS_SET_PASSWORD_BANNER, kSetPasswordBanner), m_settings(userSettings)
{
}

bool CSetPasswordDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    MakePasswordEdits(*this, {kExistingId, kNewId, kConfirmId});
    EnableDlgItem(kExistingId, HasAdultPassword(m_settings));
    return true;
}

void CSetPasswordDlg::accept()
{
    // The existing password is checked first, so a wrong one is reported even when the new entries
    // also differ.
    if (!CheckAdultPassword(m_settings, EditText(*this, kExistingId))) {
        (void)ShowMessageDlg(IDS_PASSWORD_INCORRECT, IDB_MESSAGE_BANNER, this);
        return;
    }
    // Two empty entries agree, so an empty new password gets through this comparison.
    const std::string password = EditText(*this, kNewId);
    if (password != EditText(*this, kConfirmId)) {
        (void)ShowMessageDlg(IDS_PASSWORD_MISMATCH, IDB_MESSAGE_BANNER, this);
        return;
    }
    // Kept before the base closes the dialog, so the caller can read it after IDOK.
    m_newPassword = password;
    CVadroDlg::accept();
}
