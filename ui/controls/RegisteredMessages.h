#pragma once

#include "platform/WindowMessages.h"

#include <cstdint>

// The control notification messages that the program's own controls send
// their owners. Each name is registered with the window system once per
// process; equal names give equal numbers, so these constants agree with any
// unit that registers the same name itself.
inline const std::uint32_t WM_BITMAPTABCTRL_TABCLICKED = platform::RegisterWindowMessage("BitmapTabCtrlTabClicked");
inline const std::uint32_t WM_TITLESTATIC_PAINTBKGND = platform::RegisterWindowMessage("TitleStaticPaintBkgnd");
inline const std::uint32_t WM_HEADERINFO_LINKCLICKED = platform::RegisterWindowMessage("HeaderInfoCtrlLinkClicked");
inline const std::uint32_t WM_TREECTRL_FOCUSRECEIVED = platform::RegisterWindowMessage("VadroTreeCtrlFocusReceived");
inline const std::uint32_t WM_TREECTRL_ICONBTNCLICK = platform::RegisterWindowMessage("VadroTreeCtrlIconBtnClick");
inline const std::uint32_t WM_IPC_CTRLMSG = platform::RegisterWindowMessage("ipc_CtrlMsg");
inline const std::uint32_t WM_DRAGLISTMSG = platform::RegisterWindowMessage("commctrl_DragListMsg");
inline const std::uint32_t WM_TASKBARCREATED = platform::RegisterWindowMessage("TaskbarCreated");
inline const std::uint32_t WM_WINMGR = platform::RegisterWindowMessage("WM_WINMGR");
