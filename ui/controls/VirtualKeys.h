#pragma once

class QKeyEvent;

// The Windows virtual key of a Qt key, as key callbacks and key tables take
// it: letters, digits, function keys and the editing and moving keys; 0 for
// keys without one.
int VirtualKeyOf(int key);
// The same for a key press (Shift+Tab is Tab with Shift), also telling the keypad's + and - (107, 109)
// and the main block's +, - and ; keys (187, 189, 186) apart.
int VirtualKeyOfEvent(const QKeyEvent& event);
