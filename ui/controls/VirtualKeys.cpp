/*
 * Translates Qt key codes to Windows virtual key numbers: the event version settles the keys that
 * depend on modifiers or the keypad, then hands everything else to the plain table.
 */
#include "ui/controls/VirtualKeys.h"

#include <QKeyEvent>

int VirtualKeyOf(int key)
{
    // Qt numbers these keys by their upper-case ASCII codes, which are also the Windows values, so
    // A stays 65.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    // F1 is 0x70 and the rest follow in order, so F5 gives 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
    }
}

int VirtualKeyOfEvent(const QKeyEvent& event)
{
    const int key = event.key();
    const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    switch (key) {
    case Qt::Key_Backtab: return 0x09; // Shift+Tab
    // In the main block + and = share a key, so both give 187.
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    default: return VirtualKeyOf(key);
    }
}
