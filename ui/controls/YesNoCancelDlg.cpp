/*
 * Builds a three-button confirmation on CKeyedMessageDlg: the layout function registers the dialog
 * template once and returns the ids the base class works with. It runs as an argument of the base
 * constructor, so the template is registered before that constructor starts. The message id
 * constructor loads its text and delegates to the other one.
 */
#include "ui/controls/YesNoCancelDlg.h"

#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/ResourceText.h"

namespace {

CKeyedMessageDlg::Layout YesNoCancelLayout()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        // The buttons are 50 wide and 4 apart, and the last ends at 173 + 50 = 223, as the
        // separator does at 7 + 216.
        RegisterDialogTemplate({CYesNoCancelDlg::kTemplateId, "Confirm", 230, 86,
                                {{IDC_STATIC, K::Icon, "", 10, 10, 20, 20, IDI_WARNING_ICON},
                                 {IDC_DIALOG_TEXT, K::Static, "", 38, 10, 182, 24},
                                 {CYesNoCancelDlg::kCheckId, K::CheckBox, "Do not ask or warn me again", 38, 40, 182, 10},
                                 {IDC_DIALOG_SEPARATOR, K::Frame, "", 7, 56, 216, 1},
                                 {IDYES, K::OwnerDrawButton, "&Yes", 65, 64, 50, 16},
                                 {IDNO, K::OwnerDrawButton, "&No", 119, 64, 50, 16},
                                 {IDCANCEL, K::OwnerDrawButton, "&Cancel", 173, 64, 50, 16}}});
        return true;
    }();
    (void)registered;
    return {CYesNoCancelDlg::kTemplateId, CYesNoCancelDlg::kCheckId, {IDYES, IDNO, IDCANCEL},
            CKeyedMessageDlg::KeyUse::Confirmation};
}

} // namespace

CYesNoCancelDlg::CYesNoCancelDlg(const QString& message, const char* key, QWidget* parent, CLiveOption* settings)
    : CKeyedMessageDlg(YesNoCancelLayout(), message, key, parent, settings, IDS_PRODUCT_NAME, IDB_MESSAGE_BANNER)
{
}

CYesNoCancelDlg::CYesNoCancelDlg(unsigned messageId, const char* key, QWidget* parent, CLiveOption* settings)
    : CYesNoCancelDlg(LoadResourceText(messageId), key, parent, settings)
{
}
