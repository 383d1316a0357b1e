#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The transcoder's process messages as one side reads them from the other:
// the bytes go down a socket into the local server channel, which gives
// whole messages no larger than its limit and stops at the first broken
// one; each payload is read by its kind's reader, and what a reader takes
// writes back to the very same bytes.
std::string FuzzTranscoderWire(const std::uint8_t* data, std::size_t size);
