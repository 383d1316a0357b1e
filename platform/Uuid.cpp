#include "platform/Uuid.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <sys/random.h>

namespace platform {

namespace {

void FillRandom(uint8_t* bytes, size_t size)
{
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    if (filled == size)
        return;
    // getrandom is missing only on very old kernels; the library's device
    // source reads the same kernel pool another way.
    std::random_device device;
    for (; filled < size; ++filled)
        bytes[filled] = static_cast<uint8_t>(device());
}

} // namespace

GUID UuidCreate()
{
    uint8_t bytes[16];
    FillRandom(bytes, sizeof bytes);
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    GUID guid;
    guid.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    guid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, sizeof guid.Data4);
    return guid;
}

} // namespace platform
