#pragma once

#include "platform/WindowMessages.h"

#include <cstdint>

// The main window's own messages: what workers and its sign-in post to it.
inline constexpr std::uint32_t UI_TRAY_NOTIFY = platform::WM_USER + 301;      // 1325
inline constexpr std::uint32_t UI_AUTO_LOGIN = platform::WM_USER + 303;       // 1327
inline constexpr std::uint32_t UI_CLOSE_APP = platform::WM_USER + 304;        // 1328
inline constexpr std::uint32_t UI_SET_STATUS_PANE = platform::WM_USER + 305;  // 1329
inline constexpr std::uint32_t UI_LOGIN_INVALID = platform::WM_USER + 306;    // 1330
inline constexpr std::uint32_t UI_LOGIN_ELSEWHERE = platform::WM_USER + 307;  // 1331
// A frame timer is due: WPARAM its id.
inline constexpr std::uint32_t UI_FRAME_TIMER = 0x0113;
// The sign-in's reports, carried from its thread: a state (WPARAM), a
// refusal code (WPARAM), an error text or fatal message (payload), the end
// of the run, an offered update (payload with the answer to give).
inline constexpr std::uint32_t UI_LOGIN_STATE = platform::WM_APP + 1;
inline constexpr std::uint32_t UI_LOGIN_REJECTED = platform::WM_APP + 2;
inline constexpr std::uint32_t UI_LOGIN_ERROR = platform::WM_APP + 3;
inline constexpr std::uint32_t UI_LOGIN_FINISHED = platform::WM_APP + 4;
inline constexpr std::uint32_t UI_LOGIN_FATAL = platform::WM_APP + 5;
inline constexpr std::uint32_t UI_LOGIN_UPDATE = platform::WM_APP + 6;
