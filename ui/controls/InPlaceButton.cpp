/*
 * Reports clicks, Escape and a loss of focus to the owner as CtrlMsgInfo messages, and hides the
 * button when the owner answers a focus loss with nonzero.
 */
#include "ui/controls/InPlaceButton.h"

#include "ui/controls/CtrlMsgInfo.h"

#include <QApplication>
#include <QKeyEvent>

CInPlaceButton::CInPlaceButton(const UiTheme& theme, ICtrlMsgTarget& owner, int controlId, QWidget* parent)
    : CVadroButton(theme, 1, parent), m_owner(owner), m_controlId(controlId)
{
    setText(QStringLiteral("..."));
    hide();
    connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(); });
}

void CInPlaceButton::OnClicked()
{
    // OnCtlMsg may run a dialog before it returns, and the focus lost to it must not be reported
    // by focusOutEvent, or the owner could end the edit.
    m_clicking = true;
    CtrlMsgInfo info;
    info.code = CtrlMsgInfo::ButtonClicked;
    info.controlId = m_controlId;
    (void)m_owner.OnCtlMsg(info);  // the button stays either way
    m_clicking = false;
}

void CInPlaceButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        CVadroButton::keyPressEvent(event);
        return;
    }
    CtrlMsgInfo info;
    info.sender = this;
    info.code = CtrlMsgInfo::Key;
    info.key = Qt::Key_Escape;
    (void)m_owner.OnCtlMsg(info);  // the list hides both controls itself
}

void CInPlaceButton::focusOutEvent(QFocusEvent* event)
{
    // A button hidden before the focus moves reports nothing.
    if (isVisible() && !m_clicking) {
        CtrlMsgInfo info;
        info.code = CtrlMsgInfo::FocusLost;
        info.newFocus = QApplication::focusWidget();
        if (m_owner.OnCtlMsg(info) != 0)
            hide();
    }
    CVadroButton::focusOutEvent(event);
}
