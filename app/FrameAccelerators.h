#pragma once

#include <QKeyCombination>
#include <QObject>

class ICommandTarget;
class QWidget;

// The main window's accelerator keys (CFrameMenuTable::Accelerators). They
// come before every other key handling of the window, the menu bar's
// mnemonics included: a key of the table whose command the target would
// carry out now sends it to the target and goes no further. A key whose
// command is disabled or has no handler goes on as if it were no
// accelerator, so that edit fields keep their copy and paste keys; a text
// field with the focus keeps the keys of the editing commands (select all,
// copy, cut, paste, undo) whatever their state, and leaves the rest of the
// table to the window. Keys pressed in other windows
// (dialogs included) are not looked at.
class CFrameAccelerators : public QObject {
public:
    // Watches the application's key events for the window, as a child of it.
    CFrameAccelerators(QWidget& window, ICommandTarget& target);
    ~CFrameAccelerators() override;

    // The command of a key, 0 for a key not in the table.
    static int CommandForKey(QKeyCombination key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    ICommandTarget& m_target;
};
