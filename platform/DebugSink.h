#pragma once

#include <string_view>

namespace platform {

// Stand-in for the debugger output: the text goes to standard error when
// PROJECTTULK_DEBUG is set and is dropped otherwise. Safe from any thread.
void OutputDebugString(std::string_view text);

} // namespace platform
