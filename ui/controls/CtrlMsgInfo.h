#pragma once

class QWidget;

// What an in-place control tells the list it edits for: a key (Return or
// Escape), a click of its button, or the focus leaving it.
struct CtrlMsgInfo {
    enum Code { Key = 1, ButtonClicked = 2, FocusLost = 3 };

    QWidget* sender = nullptr;  // null for the button's click and lost focus
    int code = 0;
    int key = 0;                  // Key: the Qt key
    int controlId = 0;            // ButtonClicked: the button's id
    QWidget* newFocus = nullptr;  // FocusLost: where the focus goes
};

// The receiver of in-place control messages; a non-zero answer tells the
// sender to hide itself.
class ICtrlMsgTarget {
public:
    virtual ~ICtrlMsgTarget() = default;
    virtual int OnCtlMsg(const CtrlMsgInfo& info) = 0;
};
