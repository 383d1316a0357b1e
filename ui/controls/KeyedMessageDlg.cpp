/*
 * Runs a message box from a Layout that names its template, box and buttons. Construction ties
 * each button to Answer, OnInitDialog fits the text and shifts the controls around it by the
 * growth, and Answer writes the option, if there is one, and closes the dialog with the button's
 * id. An empty m_key stands for a missing key or store, and Answer tests it before it uses
 * m_settings.
 */
#include "ui/controls/KeyedMessageDlg.h"

#include "core/settings/LiveOption.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QCheckBox>

// The base takes layout.templateId before m_layout is moved from layout, as bases are initialised
// before members.
CKeyedMessageDlg::CKeyedMessageDlg(Layout layout, const QString& message, const char* key, QWidget* parent,
                                   CLiveOption* settings)
    : CVadroDlg(layout.templateId, parent), m_layout(std::move(layout)), m_message(message),
      m_key(key && settings ? key : ""), m_settings(settings)
{
    Bind();
}

CKeyedMessageDlg::CKeyedMessageDlg(Layout layout, const QString& message, const char* key, QWidget* parent,
                                   CLiveOption* settings, unsigned bannerTextId, int bannerBitmapId)
    : CVadroDlg(layout.templateId, parent, bannerTextId, bannerBitmapId), m_layout(std::move(layout)),
      m_message(message), m_key(key && settings ? key : ""), m_settings(settings)
{
    Bind();
}

void CKeyedMessageDlg::Bind()
{
    for (const int button : m_layout.buttons)
        OnCommandId(button, [this, button] { Answer(button); });
}

bool CKeyedMessageDlg::IsChecked() const
{
    // A checkId that names no QCheckBox counts as unticked.
    const auto* check = m_layout.checkId != 0 ? qobject_cast<QCheckBox*>(GetDlgItem(*this, m_layout.checkId)) : nullptr;
    return check && check->isChecked();
}

bool CKeyedMessageDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    int dx = 0;
    int dy = 0;
    FitDlgItemText(m_message, IDC_DIALOG_TEXT, dx, dy);
    if (QWidget* line = GetDlgItem(*this, IDC_DIALOG_SEPARATOR))
        line->setGeometry(line->geometry().translated(0, dy).adjusted(0, 0, dx, 0));
    std::vector<int> moved = m_layout.buttons;
    if (m_layout.checkId != 0)
        moved.push_back(m_layout.checkId);
    // If the text grows by 60 across and 20 down, the buttons and the box move 30 right and 20
    // down.
    for (const int id : moved)
        OffsetDlgItem(id, dx / 2, dy);
    if (m_layout.checkId != 0) {
        if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(*this, m_layout.checkId)))
            check->setChecked(m_initiallyChecked && !m_key.empty());
        ShowDlgItem(m_layout.checkId, !m_key.empty());
        EnableDlgItem(m_layout.checkId, !m_key.empty());
    }
    return true;
}

void CKeyedMessageDlg::Answer(int result)
{
    if (!m_key.empty()) {
        if (m_layout.keyUse == KeyUse::Information && result == IDOK && IsChecked())
            m_settings->SetDWORD(m_key, 0, false);
        else if (m_layout.keyUse == KeyUse::Confirmation && (result == IDYES || result == IDNO)) {
            // A ticked box answered No keeps the key: 0 would answer the next
            // question Yes (a deletion) without asking.
            if (!IsChecked())
                m_settings->SetDWORD(m_key, 1, false);
            else if (result == IDYES)
                m_settings->SetDWORD(m_key, 0, false);
        }
    }
    // The box is read and the option written before this call, which ends the dialog.
    done(result);
}
