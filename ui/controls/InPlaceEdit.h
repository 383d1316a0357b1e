#pragma once

#include <QLineEdit>

class ICtrlMsgTarget;

// The edit laid over a list item: Return and Escape, and losing the focus,
// are reported to the owner, which decides whether the edit hides.
class CInPlaceEdit : public QLineEdit {
public:
    CInPlaceEdit(ICtrlMsgTarget& owner, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void HideToOwner();

    ICtrlMsgTarget& m_owner;
};
