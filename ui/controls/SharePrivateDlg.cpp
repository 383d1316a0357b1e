/*
 * Asks before an album is shared, as a thin variant of the keyed message dialog. The constructor
 * hands the base a layout, the message and a banner chosen by isPrivate; OnInitDialog then sets
 * the check box wording by the same flag, and closing is turned into the answer IDNO.
 */
#include "ui/controls/SharePrivateDlg.h"

#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ResourceText.h"

#include <QCheckBox>

namespace {

// The banner picture of the sharing dialogs.
constexpr int kShareBanner = 16050;

CKeyedMessageDlg::Layout ShareLayout()
{
    // The static's initialiser runs once, so the template is registered at the first dialog and is
    // in place before the base constructor receives its number.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CSharePrivateDlg::kTemplateId, "Share", 250, 96,
                                {{IDC_STATIC, K::Icon, "", 10, 10, 20, 20, IDI_WARNING_ICON},
                                 {IDC_DIALOG_TEXT, K::Static, "", 38, 10, 202, 34},
                                 {CSharePrivateDlg::kCheckId, K::CheckBox, "", 38, 50, 202, 10},
                                 {IDC_DIALOG_SEPARATOR, K::Frame, "", 7, 66, 236, 1},
                                 {IDYES, K::OwnerDrawButton, "&OK", 139, 74, 50, 16},
                                 {IDNO, K::OwnerDrawButton, "&Cancel", 193, 74, 50, 16}}});
        return true;
    }();
    (void)registered;
    return {CSharePrivateDlg::kTemplateId, CSharePrivateDlg::kCheckId, {IDYES, IDNO},
            CKeyedMessageDlg::KeyUse::Confirmation};
}

} // namespace

// The banner goes by the parameter, since m_isPrivate is set only after the base is built.
CSharePrivateDlg::CSharePrivateDlg(bool isPrivate, const std::string& message, const char* key, QWidget* parent,
                                   CLiveOption* settings)
    : CKeyedMessageDlg(ShareLayout(), QString::fromStdString(message), key, parent, settings,
                       isPrivate ? IDS_SHARE_PRIVATE_BANNER : IDS_SHARE_PUBLIC_BANNER, kShareBanner),
      m_isPrivate(isPrivate)
{
}

bool CSharePrivateDlg::OnInitDialog()
{
    if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(*this, kCheckId)))
        check->setText(LoadResourceText(m_isPrivate ? IDS_SHARE_PRIVATE_NO_WARN : IDS_SHARE_PUBLIC_NO_WARN));
    return CKeyedMessageDlg::OnInitDialog();
}

void CSharePrivateDlg::reject()
{
    Answer(IDNO);
}
