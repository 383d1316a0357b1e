#pragma once

class QIcon;

// The program's icon (100): the window icon of the account dialogs that show
// before the main window does.
QIcon ProgramIcon();
