/*
 * Maps viewer input to actions through constant tables, with separate paths for the normal and the
 * full-screen view. In the normal view a command id or a virtual key is looked up directly. In
 * full screen a key press first becomes a command id through the accelerator table, and a second
 * table turns that id into an action, so keys and toolbar buttons share one route. The tables are
 * searched from the front and the first match wins, so the position of an entry matters if keys or
 * ids are ever repeated.
 */
#include "ui/account/viewers/ViewerKeyTables.h"

#include "ui/account/viewers/ViewerCommandIds.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using A = ViewerAction;
namespace C = ViewerCmd;

// Windows virtual-key codes.
constexpr int kVkBack = 0x08;
constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkEscape = 0x1B;
constexpr int kVkPrior = 0x21;
constexpr int kVkNext = 0x22;
constexpr int kVkEnd = 0x23;
constexpr int kVkHome = 0x24;
constexpr int kVkLeft = 0x25;
constexpr int kVkRight = 0x27;
constexpr int kVkF4 = 0x73;
constexpr int kVkAdd = 107;
constexpr int kVkSubtract = 109;
constexpr int kVkOemPlus = 187;
constexpr int kVkOemMinus = 189;
constexpr int kVkOemSemicolon = 186;

// Several ids may lead to one action: kExitFullScreen and kFullScreenExit both give
// ExitFullScreen. The ids from kFirstEditor upwards have no entry here, so they give None and the
// caller has to resolve them against its editor list.
constexpr std::array kCommands{
    std::pair{C::kContextMenu, A::ContextMenu},
    std::pair{C::kChatWithOwner, A::Chat},
    std::pair{C::kViewThumbnails, A::BackToThumbnails},
    std::pair{C::kBackToThumbnails, A::BackToThumbnails},
    std::pair{C::kProperties, A::Properties},
    std::pair{C::kDownload, A::Download},
    std::pair{C::kFindAlike, A::FindAlike},
    std::pair{C::kComment, A::Comment},
    std::pair{C::kEdit, A::Edit},
    std::pair{C::kFrameFullScreen, A::FullScreen},
    std::pair{C::kExitFullScreen, A::ExitFullScreen},
    std::pair{C::kFullScreenExit, A::ExitFullScreen},
    std::pair{C::kFullScreen, A::FullScreen},
    std::pair{C::kPlay, A::Play},
    std::pair{C::kFirst, A::First},
    std::pair{C::kPrevious, A::Previous},
    std::pair{C::kNext, A::Next},
    std::pair{C::kLast, A::Last},
    std::pair{C::kActualSize, A::ActualSize},
    std::pair{C::kBestFit, A::BestFit},
    std::pair{C::kZoomIn, A::ZoomIn},
    std::pair{C::kZoomOut, A::ZoomOut},
    std::pair{C::kRotateLeft, A::RotateLeft},
    std::pair{C::kRotateRight, A::RotateRight},
    std::pair{C::kToggleWatermark, A::ToggleWatermark},
};

// The element type is deduced, so every pair must have the same type. That is why the letters are
// written int{'F'}: a plain 'F' would make a pair of char, and the deduction would fail. Tab is
// left out because its action depends on Shift, which this table cannot express.
constexpr std::array kKeys{
    std::pair{kVkBack, A::Previous},
    std::pair{kVkPrior, A::Previous},
    std::pair{kVkNext, A::Next},
    // The arrows step as the page keys do, in both views.
    std::pair{kVkLeft, A::Previous},
    std::pair{kVkRight, A::Next},
    std::pair{kVkHome, A::First},
    std::pair{kVkEnd, A::Last},
    std::pair{kVkReturn, A::Properties},
    std::pair{kVkEscape, A::Escape},
    std::pair{int{'1'}, A::ActualSize},
    std::pair{int{'F'}, A::BestFit},
    std::pair{61, A::ZoomIn},
    std::pair{kVkAdd, A::ZoomIn},
    std::pair{kVkOemPlus, A::ZoomIn},
    std::pair{251, A::ZoomIn},
    std::pair{95, A::ZoomOut},
    std::pair{kVkSubtract, A::ZoomOut},
    std::pair{kVkOemMinus, A::ZoomOut},
    std::pair{59, A::ToggleResampleQuality},
    std::pair{kVkOemSemicolon, A::ToggleResampleQuality},
    std::pair{int{'A'}, A::FindAlike},
    std::pair{int{'L'}, A::RotateLeft},
    std::pair{int{'R'}, A::RotateRight},
    std::pair{int{'P'}, A::Play},
    std::pair{int{'W'}, A::ToggleWatermark},
};

// The initialiser is positional (key, character, shift, alt, control, command). If the members of
// ViewerAccelerator are reordered, the flags land in the wrong fields without an error. The false
// in second place marks a virtual key.
constexpr ViewerAccelerator Key(int key, int command, bool shift = false, bool alt = false, bool control = false)
{
    return {key, false, shift, alt, control, command};
}
// Matched against the typed character, so the modifier flags stay false and are not compared.
constexpr ViewerAccelerator Char(char character, int command)
{
    return {character, true, false, false, false, command};
}

// Key entries need the exact modifier state, Char entries the exact character. Key('W') therefore
// answers W without Shift, while Char('f') answers a typed f but not F. The trailing flags of Key
// are Shift, Alt, Ctrl: F4 with (false, true) is Alt+F4, and L with (false, false, true) is
// Ctrl+L.
constexpr std::array kFullScreenTable{
    Key(kVkEscape, C::kFsClose),
    Key(kVkF4, C::kFsClose, false, true),
    Key(kVkPrior, C::kFsPageUp),
    Key(kVkBack, C::kFsBackspace),
    Key(kVkTab, C::kFsShiftTab, true),
    Key(kVkNext, C::kFsPageDown),
    Key(kVkTab, C::kFsTab),
    Key(kVkHome, C::kFsHome),
    Key(kVkEnd, C::kFsEnd),
    Key(kVkReturn, C::kFsProperties),
    Key(kVkAdd, C::kFsZoomInNumpad),
    Key(kVkOemPlus, C::kFsZoomInPlus),
    Key(kVkOemPlus, C::kFsZoomInPlusShift, true),
    Key(251, C::kFsZoomIn251),
    Key(kVkSubtract, C::kFsZoomOutNumpad),
    Key(kVkOemMinus, C::kFsZoomOutMinus),
    Key(kVkOemMinus, C::kFsZoomOutMinusShift, true),
    Char('1', C::kFsActualSize),
    Char('f', C::kFsBestFit),
    Char('a', C::kFsFindAlike),
    Char('l', C::kFsRotateLeft),
    Char('r', C::kFsRotateRight),
    Char(';', C::kFsToggleResample),
    Key('W', C::kFsToggleWatermark),
    // What the window view answers too: the arrows step, and the main
    // window's Ctrl+L and Ctrl+R turn the picture.
    Key(kVkLeft, C::kFsPageUp),
    Key(kVkRight, C::kFsPageDown),
    Key('L', C::kFsRotateLeft, false, false, true),
    Key('R', C::kFsRotateRight, false, false, true),
};

// Holds the ids of the accelerators and also those of the full-screen toolbar (kFirst, kPrevious,
// kNext, kLast, kFullScreenExit), since both arrive through FullScreenCommandAction. A new button
// or accelerator needs an entry here, or its command ends as None.
constexpr std::array kFullScreenCommands{
    std::pair{C::kFsClose, A::CloseFullScreen},
    std::pair{C::kFullScreenExit, A::CloseFullScreen},
    std::pair{C::kFsPageUp, A::Previous},
    std::pair{C::kFsBackspace, A::Previous},
    std::pair{C::kFsShiftTab, A::Previous},
    std::pair{C::kPrevious, A::Previous},
    std::pair{C::kFsPageDown, A::Next},
    std::pair{C::kFsTab, A::Next},
    std::pair{C::kNext, A::Next},
    std::pair{C::kFsHome, A::First},
    std::pair{C::kFirst, A::First},
    std::pair{C::kFsEnd, A::Last},
    std::pair{C::kLast, A::Last},
    std::pair{C::kFsProperties, A::Properties},
    std::pair{C::kFsZoomInNumpad, A::ZoomIn},
    std::pair{C::kFsZoomInPlus, A::ZoomIn},
    std::pair{C::kFsZoomInPlusShift, A::ZoomIn},
    std::pair{C::kFsZoomIn251, A::ZoomIn},
    std::pair{C::kFsZoomOutNumpad, A::ZoomOut},
    std::pair{C::kFsZoomOutMinus, A::ZoomOut},
    std::pair{C::kFsZoomOutMinusShift, A::ZoomOut},
    std::pair{C::kFsActualSize, A::ActualSize},
    std::pair{C::kFsBestFit, A::BestFit},
    // No window served this command; here it searches as A does in the
    // normal view.
    std::pair{C::kFsFindAlike, A::FindAlike},
    std::pair{C::kFsRotateLeft, A::RotateLeft},
    std::pair{C::kFsRotateRight, A::RotateRight},
    std::pair{C::kFsToggleResample, A::ToggleResampleQuality},
    std::pair{C::kFsToggleWatermark, A::ToggleWatermark},
};

// A template because each table is a std::array of its own length. The search is linear and an
// unknown key gives None.
template <class Table>
ViewerAction Lookup(const Table& table, int key)
{
    const auto found =
        std::find_if(table.begin(), table.end(), [key](const auto& entry) { return entry.first == key; });
    return found != table.end() ? found->second : A::None;
}

} // namespace

ViewerAction ViewerCommandAction(int command)
{
    return Lookup(kCommands, command);
}

// Shift counts for Tab alone: Shift+Tab gives Previous and Tab gives Next. For the other keys it
// is ignored, so R and Shift+R both rotate right.
ViewerAction ViewerKeyAction(int virtualKey, bool shift)
{
    if (virtualKey == kVkTab)
        return shift ? A::Previous : A::Next;
    return Lookup(kKeys, virtualKey);
}

// The span refers to a constant with static lifetime, so callers may keep it.
std::span<const ViewerAccelerator> FullScreenAccelerators()
{
    return kFullScreenTable;
}

int FullScreenAcceleratorCommand(int virtualKey, char character, bool shift, bool alt, bool control)
{
    for (const ViewerAccelerator& entry : kFullScreenTable) {
        // A character of 0 means that the press typed nothing usable and matches no character
        // entry. Shift+Tab, for example, passes over the plain Tab entry because its shift flag
        // differs, and returns kFsShiftTab.
        const bool match = entry.character ? character != 0 && entry.key == character
                                           : entry.key == virtualKey && entry.shift == shift && entry.alt == alt
                                                 && entry.control == control;
        if (match)
            return entry.command;
    }
    return 0;
}

ViewerAction FullScreenCommandAction(int command)
{
    return Lookup(kFullScreenCommands, command);
}
