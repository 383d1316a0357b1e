/*
 * Reports Return, Escape and a loss of focus to the owner, and on a nonzero answer hides the edit
 * and gives its parent the focus.
 */
#include "ui/controls/InPlaceEdit.h"

#include "ui/controls/CtrlMsgInfo.h"

#include <QApplication>
#include <QKeyEvent>

CInPlaceEdit::CInPlaceEdit(ICtrlMsgTarget& owner, QWidget* parent) : QLineEdit(parent), m_owner(owner)
{
    hide();
}

void CInPlaceEdit::HideToOwner()
{
    hide();
    if (parentWidget() != nullptr)
        parentWidget()->setFocus();
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    CtrlMsgInfo info;
    info.sender = this;
    info.code = CtrlMsgInfo::Key;
    // Both Enter keys arrive as Key_Return, so the owner has one code to test.
    info.key = key == Qt::Key_Escape ? Qt::Key_Escape : Qt::Key_Return;
    if (m_owner.OnCtlMsg(info) != 0)
        HideToOwner();
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    if (isVisible()) {
        CtrlMsgInfo info;
        info.sender = this;
        info.code = CtrlMsgInfo::FocusLost;
        info.newFocus = QApplication::focusWidget();
        // The owner may have hidden the edit during the call; the focus then stays where the owner
        // put it.
        if (m_owner.OnCtlMsg(info) != 0 && isVisible())
            HideToOwner();
    }
    QLineEdit::focusOutEvent(event);
}
