#pragma once

#include <cstdint>

namespace tessera {

// Shows Tessera's properties, which it has none of yet: a small modal box
// owned by `owner` (the owning QWidget as a number, or 0) with the text
// "TODO", the caption "Properties" and an OK button. Nothing happens
// without a running application.
void ShowPropertiesDialog(std::uintptr_t owner);

} // namespace tessera
