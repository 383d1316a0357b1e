#pragma once

struct LayoutNotify;
class QWidget;

// A window that takes part in layouts by answering the layout manager's
// messages (the registered message "WM_WINMGR"): size queries for its own
// control id or for children it speaks for, and splitter moves from its bars.
class IWinMgrClient {
public:
    virtual ~IWinMgrClient() = default;
    // id is the control id concerned; true when the record was handled.
    virtual bool OnWinMgr(int id, LayoutNotify& notify) = 0;
};

// Sends the layout message to a window: false when it does not take part or
// did not handle it.
[[nodiscard]] bool SendWinMgr(QWidget& window, int id, LayoutNotify& notify);
