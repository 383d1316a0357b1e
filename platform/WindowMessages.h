#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The first private message of a window class, and of an application.
inline constexpr std::uint32_t WM_USER = 0x0400;
inline constexpr std::uint32_t WM_APP = 0x8000;

// The process-wide id of a named message, as RegisterWindowMessage gives
// it: the same name (ignoring case) always gives the same id, ids run from
// 0xC000 to 0xFFFF, and 0 answers an empty name or an exhausted range.
// Safe from any thread.
std::uint32_t RegisterWindowMessage(std::string_view name);

} // namespace platform
