/*
 * Supplies the template, buttons and wording for a question about a missing profile, and leaves
 * the running of it to the base class. The layout function is called as a base constructor
 * argument, so the template is registered before the base receives its id.
 */
#include "ui/controls/NoProfileDlg.h"

#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"

namespace {

// The banner picture of the profile questions.
constexpr int kProfileBanner = 16048;

CKeyedMessageDlg::Layout NoProfileLayout()
{
    // A static initialiser runs once, so later dialogs reuse the template already registered.
    static const bool registered = [] {
        using K = DlgItemKind;
        // The right edges line up: the separator ends at 7 + 216 = 223 and the second button at
        // 173 + 50 = 223, with a gap of 4 between the buttons.
        RegisterDialogTemplate({CNoProfileDlg::kTemplateId, "Profile", 230, 86,
                                {{IDC_STATIC, K::Icon, "", 10, 10, 20, 20, IDI_WARNING_ICON},
                                 {IDC_DIALOG_TEXT, K::Static, "", 38, 10, 182, 24},
                                 {CNoProfileDlg::kCheckId, K::CheckBox, "Do not &warn me again about my profile", 38, 40, 182, 10},
                                 {IDC_DIALOG_SEPARATOR, K::Frame, "", 7, 56, 216, 1},
                                 {IDYES, K::OwnerDrawButton, "Setup Pr&ofile...", 99, 64, 70, 16},
                                 {IDNO, K::OwnerDrawButton, "&Continue", 173, 64, 50, 16}}});
        return true;
    }();
    (void)registered;
    return {CNoProfileDlg::kTemplateId, CNoProfileDlg::kCheckId, {IDYES, IDNO},
            CKeyedMessageDlg::KeyUse::Confirmation};
}

} // namespace

CNoProfileDlg::CNoProfileDlg(QWidget* parent)
    : CKeyedMessageDlg(NoProfileLayout(),
                       QStringLiteral("Your profile is not set up yet.  Contacts who look at your albums see your "
                                      "profile: set it up now, or continue without one."),
                       nullptr, parent, nullptr, IDS_PROFILE_NOT_SET, kProfileBanner)
{
}
