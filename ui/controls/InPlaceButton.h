#pragma once

#include "ui/controls/VadroButton.h"

class ICtrlMsgTarget;

// The "..." button beside an in-place edit. Its own loss of focus is not
// reported while its click is handled, so a browse dialog keeps the edit.
class CInPlaceButton : public CVadroButton {
public:
    CInPlaceButton(const UiTheme& theme, ICtrlMsgTarget& owner, int controlId, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnClicked();

    ICtrlMsgTarget& m_owner;
    int m_controlId;
    bool m_clicking = false;
};
