/*
 * Asks a Yes/No confirmation unless the stored option says not to. DoModal reads the option and
 * opens the dialog only when needed; calling exec directly skips that check. The template is
 * registered once, before the base constructor starts, and Enter and reject both end through
 * Answer.
 */
#include "ui/controls/YesNoWarnDlg.h"

#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/ResourceText.h"

#include <QKeyEvent>

#include <cstdint>

namespace {

CKeyedMessageDlg::Layout YesNoWarnLayout()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CYesNoWarnDlg::kTemplateId, "Confirm", 230, 86,
                                {{IDC_STATIC, K::Icon, "", 10, 10, 20, 20, IDI_WARNING_ICON},
                                 {IDC_DIALOG_TEXT, K::Static, "", 38, 10, 182, 24},
                                 {CYesNoWarnDlg::kCheckId, K::CheckBox, "Do not ask or warn me again", 38, 40, 182, 10},
                                 {IDC_DIALOG_SEPARATOR, K::Frame, "", 7, 56, 216, 1},
                                 {IDYES, K::OwnerDrawButton, "&Yes", 119, 64, 50, 16},
                                 {IDNO, K::OwnerDrawButton, "&No", 173, 64, 50, 16}}});
        return true;
    }();
    (void)registered;
    return {CYesNoWarnDlg::kTemplateId, CYesNoWarnDlg::kCheckId, {IDYES, IDNO},
            CKeyedMessageDlg::KeyUse::Confirmation};
}

} // namespace

// Keeps at most 2048 UTF-16 units of the resource text; the UTF-8 string goes back to a QString in
// the other constructor.
CYesNoWarnDlg::CYesNoWarnDlg(unsigned messageId, const char* key, QWidget* parent, CLiveOption* settings)
    : CYesNoWarnDlg(LoadResourceText(messageId).left(2048).toStdString(), key, parent, settings)
{
}

CYesNoWarnDlg::CYesNoWarnDlg(const std::string& message, const char* key, QWidget* parent, CLiveOption* settings)
    : CKeyedMessageDlg(YesNoWarnLayout(), QString::fromStdString(message), key, parent, settings, IDS_PRODUCT_NAME,
                       IDB_MESSAGE_BANNER)
{
}

int CYesNoWarnDlg::DoModal()
{
    std::uint32_t ask = 1;
    // Only a stored 0 skips the question: a failed read or a non-zero value still shows it. The
    // key is tested first, so without one Settings() is not dereferenced.
    if (!Key().empty() && Settings()->GetDWORD(Key(), ask) && ask == 0)
        return IDYES;
    return exec();
}

void CYesNoWarnDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Answer(IDYES);
        return;
    }
    CKeyedMessageDlg::keyPressEvent(event);
}

void CYesNoWarnDlg::reject()
{
    Answer(IDNO);
}
