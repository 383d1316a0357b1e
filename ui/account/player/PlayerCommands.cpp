#include "ui/account/player/PlayerCommands.h"

namespace player {

unsigned CommandForKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Keypad keys count as their plain keys.
    modifiers &= ~Qt::KeypadModifier;
    for (const Accelerator& accelerator : Accelerators()) {
        if (accelerator.key == key && accelerator.modifiers == modifiers)
            return accelerator.command;
    }
    return 0;
}

} // namespace player
