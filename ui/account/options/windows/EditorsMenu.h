#pragma once

#include <memory>

class QMenu;

// The command id of the editors menu's first item, as its callers use it.
inline constexpr int kEditorsFirstCommandId = 50000;

// A menu of the external editors in menu order (names descending), with the
// command ids first, first + 1, ... in the actions' data; null with no
// editor. LaunchEditorByCommand starts the chosen one.
std::unique_ptr<QMenu> BuildEditorsMenu(int firstCommandId);
