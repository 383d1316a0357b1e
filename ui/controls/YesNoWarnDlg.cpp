#include "ui/controls/YesNoWarnDlg.h"

#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/ResourceText.h"

#include <QCheckBox>
#include <QKeyEvent>

namespace {

int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CYesNoWarnDlg::kTemplateId, "Confirm", 230, 86,
                                {{IDC_STATIC, K::Icon, "", 10, 10, 20, 20, IDI_DIALOG_ICON},
                                 {IDC_DIALOG_TEXT, K::Static, "", 38, 10, 182, 24},
                                 {CYesNoWarnDlg::kCheckId, K::CheckBox, "Do not ask or warn me again", 38, 40, 182, 10},
                                 {IDC_DIALOG_SEPARATOR, K::Frame, "", 7, 56, 216, 1},
                                 {IDYES, K::OwnerDrawButton, "&Yes", 119, 64, 50, 16},
                                 {IDNO, K::OwnerDrawButton, "&No", 173, 64, 50, 16}}});
        return true;
    }();
    return registered ? CYesNoWarnDlg::kTemplateId : 0;
}

} // namespace

CYesNoWarnDlg::CYesNoWarnDlg(unsigned messageId, const char* key, QWidget* parent, CLiveOption* settings)
    : CYesNoWarnDlg(LoadResourceText(messageId).left(2048).toStdString(), key, parent, settings)
{
}

CYesNoWarnDlg::CYesNoWarnDlg(const std::string& message, const char* key, QWidget* parent, CLiveOption* settings)
    : CVadroDlg(TemplateId(), parent, IDS_PRODUCT_NAME, IDB_MESSAGE_BANNER), m_message(QString::fromStdString(message)),
      m_key(key && settings ? key : ""), m_settings(settings)
{
    OnCommandId(IDYES, [this] { Answer(IDYES); });
    OnCommandId(IDNO, [this] { Answer(IDNO); });
}

int CYesNoWarnDlg::DoModal()
{
    std::uint32_t ask = 1;
    if (!m_key.empty() && m_settings->GetDWORD(m_key, ask) && ask == 0)
        return IDYES;
    return exec();
}

bool CYesNoWarnDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    int dx = 0;
    int dy = 0;
    FitDlgItemText(m_message, IDC_DIALOG_TEXT, dx, dy);
    for (const int id : {kCheckId, IDC_DIALOG_SEPARATOR, IDYES, IDNO})
        OffsetDlgItem(id, id == IDC_DIALOG_SEPARATOR ? 0 : dx, dy);
    if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(*this, kCheckId)))
        check->setChecked(false);
    ShowDlgItem(kCheckId, !m_key.empty());
    EnableDlgItem(kCheckId, !m_key.empty());
    return true;
}

void CYesNoWarnDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Answer(IDYES);
        return;
    }
    CVadroDlg::keyPressEvent(event);
}

void CYesNoWarnDlg::reject()
{
    Answer(IDNO);
}

void CYesNoWarnDlg::Answer(int result)
{
    if (!m_key.empty()) {
        const auto* check = qobject_cast<QCheckBox*>(GetDlgItem(*this, kCheckId));
        m_settings->SetDWORD(m_key, check && check->isChecked() ? 0 : 1, false);
    }
    done(result);
}
