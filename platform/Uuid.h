#pragma once

#include <cstdint>

namespace platform {

// A 128-bit unique id in its usual field layout.
struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};

// A new random (version 4) id from the kernel's random source.
GUID UuidCreate();

} // namespace platform
