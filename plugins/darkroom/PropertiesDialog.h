#pragma once

#include <cstdint>

namespace darkroom {

// Shows Darkroom's settings dialog modally, owned by `owner` (the owning
// QWidget as a number, or 0). With OK, stores the check box in `fastDecode`
// (1 or 0) and answers true; with Cancel, or without a running application,
// changes nothing and answers false.
bool ShowPropertiesDialog(std::uintptr_t owner, std::uint8_t& fastDecode);

} // namespace darkroom
