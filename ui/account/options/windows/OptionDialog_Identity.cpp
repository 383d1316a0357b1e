/*
 * Edits the screen name and e-mail address through bindings, and handles a password change by
 * hand, since the three password boxes are bound to no option. The fields are open only while
 * online. Nothing is checked or reported until OnPageChange is called for the final check: it
 * either refuses with a message, or hands the new password to the frame and marks the identity as
 * changed.
 */
#include "ui/account/options/windows/OptionDialog_Identity.h"

#include "core/settings/NetworkPassword.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "netcore/requests/OnlineStatus.h"
#include "ui/account/options/windows/OptionControllerDialog.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QLabel>

namespace identity_page {

using D = COptionDialog_Identity;

constexpr OptionBinding kBindings[] = {
    {"ScreenName", OptionBinding::kEdit, D::kScreenNameId, -1, OptionBinding::kMaxLength, 40, 0},
    {"EmailAddress", OptionBinding::kEdit, D::kEmailId, -1, OptionBinding::kMaxLength, 80, 0},
    {},
};

constexpr int kPasswordLimit = 20;

int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({D::kTemplateId, "Project Tulk Identity", 260, 190,
                                {{D::kDescriptionId, K::Static, "", 10, 6, 240, 56},
                                 {11034, K::GroupBox, "Identity", 7, 64, 246, 120},
                                 {IDC_STATIC, K::Static, "Screen name (Alias):", 16, 80, 90, 10},
                                 {D::kScreenNameId, K::Edit, "", 110, 78, 134, 12},
                                 {IDC_STATIC, K::Static, "&Email address:", 16, 98, 90, 10},
                                 {D::kEmailId, K::Edit, "", 110, 96, 134, 12},
                                 {IDC_STATIC, K::Static, "Current &password:", 16, 122, 90, 10},
                                 {D::kCurrentPasswordId, K::Edit, "", 110, 120, 134, 12},
                                 {IDC_STATIC, K::Static, "&New password:", 16, 140, 90, 10},
                                 {D::kNewPasswordId, K::Edit, "", 110, 138, 134, 12},
                                 {IDC_STATIC, K::Static, "&Confirm new:", 16, 158, 90, 10},
                                 {D::kConfirmId, K::Edit, "", 110, 156, 134, 12}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

} // namespace identity_page

COptionDialog_Identity::COptionDialog_Identity(CLiveOption& options)
    : COptionDialog(identity_page::TemplateId(), identity_page::kBindings, options)
{
}

void COptionDialog_Identity::PreparePage()
{
    // The limits 40 and 80 repeat those in kBindings, so a change to one has to be made in both
    // places.
    LimitText(kScreenNameId, 40);
    LimitText(kEmailId, 80);
    for (const int id : {kCurrentPasswordId, kNewPasswordId, kConfirmId})
        LimitText(id, identity_page::kPasswordLimit);
    MakePasswordEdits(*this, {kCurrentPasswordId, kNewPasswordId, kConfirmId});
    if (auto* description = qobject_cast<QLabel*>(GetDlgItem(*this, kDescriptionId)))
        description->setText(QString::fromStdString(LoadStringResource(IDS_OPTIONS_IDENTITY_INFO).value_or("")));
}

void COptionDialog_Identity::PageLoaded()
{
    // An empty new password is what OnPageChange reads as "no password change", so the box has to
    // start empty.
    SetEditText(*this, kNewPasswordId, "");
    EnableControls({kScreenNameId, kEmailId, kCurrentPasswordId, kNewPasswordId, kConfirmId}, IsOnline());
}

bool COptionDialog_Identity::OnPageChange(int reason)
{
    // For any other reason the page may be left with half-typed passwords.
    if (reason != kFinalCheck)
        return true;
    const std::string stored = LoadNetworkPassword(Options());
    const std::string newPassword = EditText(*this, kNewPasswordId);
    // Example: with "abc" stored, a new password of "" or "abc" is no change, and the other two
    // boxes are not looked at. With "abcd", the current box must hold "abc" and the confirm box
    // "abcd".
    const bool passwordChange = !newPassword.empty() && newPassword != stored;
    const bool identityChange = AnyControlChanged({kScreenNameId, kEmailId});
    COptionControllerDialog* const frame = GetController();
    if (passwordChange) {
        // Tested before the confirmation, so when both are wrong the member is told about the
        // current password.
        if (EditText(*this, kCurrentPasswordId) != stored) {
            ShowOptionMessage(LoadStringResource(IDS_PASSWORD_INCORRECT).value_or(""));
            return false;
        }
        if (newPassword != EditText(*this, kConfirmId)) {
            ShowOptionMessage(LoadStringResource(IDS_PASSWORD_MISMATCH).value_or(""));
            return false;
        }
        // The password is only handed over here; this page does not store it.
        if (frame != nullptr)
            frame->SetNewPassword(newPassword);
    }
    // Reached only when no check has refused, so a rejected password leaves the identity unmarked
    // even if the screen name was changed too.
    if ((passwordChange || identityChange) && frame != nullptr)
        frame->SetIdentityChanged();
    return true;
}
