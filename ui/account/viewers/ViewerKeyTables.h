#pragma once

#include "ui/account/viewers/ViewerAction.h"

#include <span>

// The viewers' commands and keys as data: what a command id does, the
// normal view's keys (Windows virtual-key codes) and the full-screen view's
// accelerator table 15028.

// The action of a command of the toolbar, the context menus or the frame;
// None for an id the viewer does not serve ("Edit With" entries included).
ViewerAction ViewerCommandAction(int command);

// The normal view's key handling: the action of a virtual key.
ViewerAction ViewerKeyAction(int virtualKey, bool shift);

// One entry of an accelerator table: a virtual key with its exact Shift, Alt
// and Ctrl state, or a typed character (whatever keys gave it).
struct ViewerAccelerator {
    int key = 0; // virtual key, or the character
    bool character = false;
    bool shift = false;
    bool alt = false;
    bool control = false;
    int command = 0;
};

inline constexpr int kFullScreenAcceleratorTable = 15028;
std::span<const ViewerAccelerator> FullScreenAccelerators();
// The command of a key press in full screen: the virtual key with its
// modifiers, and the character it typed (0 for none); 0 when no entry matches.
int FullScreenAcceleratorCommand(int virtualKey, char character, bool shift, bool alt, bool control);
// What a full-screen command does; None for the ones without a handler.
ViewerAction FullScreenCommandAction(int command);
