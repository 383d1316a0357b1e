/*
 * Expands a run-length stream one control byte at a time, cutting the last packet to the room left
 * so that no write passes the end of the output.
 */
#include "platform/image/PackBits.h"

#include <algorithm>

bool UnpackBits(ByteReader& in, std::span<std::uint8_t> out)
{
    std::size_t at = 0;
    while (at < out.size()) {
        const auto control = static_cast<std::int8_t>(in.U8());
        if (in.Overran())
            return false;
        if (control >= 0) {
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(control) + 1, out.size() - at);
            const auto literal = in.Take(count);
            if (in.Overran())
                return false;
            std::copy(literal.begin(), literal.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
            at += count;
        } else if (control != -128) {
            const std::uint8_t value = in.U8();
            // A control of -2 repeats the next byte 1 - (-2) = 3 times.
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(1 - control), out.size() - at);
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), count, value);
            at += count;
        }
    }
    // Catches a final run whose value byte was missing.
    return !in.Overran();
}
