/*
 * Passes each state change to the menu action, the control or both, whichever is set.
 */
#include "ui/controls/CmdUI.h"

#include <QAbstractButton>
#include <QAction>
#include <QWidget>

void CCmdUI::Enable(bool on)
{
    if (m_action != nullptr)
        m_action->setEnabled(on);
    if (m_control != nullptr)
        m_control->setEnabled(on);
}

// The action is made checkable first, because Qt ignores setChecked otherwise. A button is never
// made checkable here, so a plain push button stays as it is.
void CCmdUI::SetCheck(int check)
{
    if (m_action != nullptr) {
        m_action->setCheckable(true);
        m_action->setChecked(check != 0);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(m_control); button != nullptr && button->isCheckable())
        button->setChecked(check != 0);
}

void CCmdUI::SetText(const QString& text)
{
    if (m_action != nullptr)
        m_action->setText(text);
    if (auto* button = qobject_cast<QAbstractButton*>(m_control))
        button->setText(text);
}
