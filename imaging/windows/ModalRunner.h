#pragma once

class CVadroDlg;

// Runs a dialog modally. The watermark dialogs open one another (album
// dialog, manager, editor, font dialog, questions) through this seam so that
// a test can stand in for the user at every level.
class IModalRunner {
public:
    virtual ~IModalRunner() = default;
    // The dialog's result (IDOK, IDCANCEL, ...).
    virtual int RunModal(CVadroDlg& dialog) = 0;
};

// Runs the dialog through the current runner, or with exec() when there is
// none.
int RunModal(CVadroDlg& dialog);
