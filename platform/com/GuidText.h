#pragma once

#include "platform/com/ComTypes.h"

#include <string>
#include <string_view>

// The registry form of class ids: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// upper-case hexadecimal digits.
namespace platform {

std::string GuidToRegistryText(const GUID& guid);
// Reads the braced form; either case of digit is accepted. False (out
// untouched) for anything else.
[[nodiscard]] bool GuidFromRegistryText(std::string_view text, GUID& out);

} // namespace platform
