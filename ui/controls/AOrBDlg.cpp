/*
 * Both answers' texts are loaded at construction and kept until OnInitDialog puts them on the
 * buttons. That method then fits the question and shifts the controls below it by the growth.
 */
#include "ui/controls/AOrBDlg.h"

#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ResourceText.h"

#include <QAbstractButton>

CAOrBDlg::CAOrBDlg(unsigned messageId, unsigned buttonAId, unsigned buttonBId, int templateId)
    : CVadroDlg(templateId, nullptr, 0u, 0), m_message(LoadResourceText(messageId)),
      m_buttonA(LoadResourceText(buttonAId)), m_buttonB(LoadResourceText(buttonBId))
{
    SetIdleUpdateUI(true);
    OnCommandId(IDC_AORB_BUTTON_A, [this] { done(IDYES); });
    OnCommandId(IDC_AORB_BUTTON_B, [this] { done(IDNO); });
}

bool CAOrBDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // The cast gives null for a missing control or one that is no button, and the template's text
    // then stays.
    if (auto* a = qobject_cast<QAbstractButton*>(GetDlgItem(*this, IDC_AORB_BUTTON_A)))
        a->setText(m_buttonA);
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(*this, IDC_AORB_BUTTON_B)))
        b->setText(m_buttonB);
    FitDlgItemText(m_message, IDC_DIALOG_TEXT, m_dx, m_dy);
    const QRect separator = GetDlgItemRect(IDC_DIALOG_SEPARATOR);
    // With a growth of 40 by 30, the separator moves 30 down and its right edge 40 out, while each
    // button moves 20 right and 30 down.
    MoveDlgItem(IDC_DIALOG_SEPARATOR, separator.translated(0, m_dy).adjusted(0, 0, m_dx, 0));
    OffsetDlgItem(IDC_AORB_BUTTON_A, m_dx / 2, m_dy);
    OffsetDlgItem(IDC_AORB_BUTTON_B, m_dx / 2, m_dy);
    return true;
}
