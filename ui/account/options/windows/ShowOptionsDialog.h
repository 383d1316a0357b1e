#pragma once

class QWidget;
class VadroNetCore;

// Runs the options dialog (COptsDlg) over the user's settings and carries
// out what the changes need: contacts' album trees told of a changed adult
// setting, the birthday marked as set, and, while signed in, the profile,
// identity and avatar uploaded (a new password is sent with the identity
// and kept only once the server took it; a failed upload keeps the old
// one) and a local discovery started on `core`, the running network core
// (null while none runs), when it was switched on. 1 after OK, 2 after
// Cancel or without a user session.
int ShowOptionsDialog(unsigned startPage, unsigned pageMask, VadroNetCore* core, QWidget* parent = nullptr);
// The "Extended Bio" pages, opening on "More About Me"; true after OK.
bool ShowProfileOptions(QWidget* parent = nullptr);
