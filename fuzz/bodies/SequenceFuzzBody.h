#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The receiving end of the relay's reliable sequences, fed packets in any
// order over a logged-in connection to a Switchboard. Input: records of a
// kind byte (bits 0-1: SEQI, SDTA, AKWN, SCLS; bit 2: sequence "T" instead
// of "S"; bit 3: numbers near the top of the int range; bits 4-7: body
// length) and a number byte (signed), then the body. Every packet handed
// on in order is one that was sent with that sequence, number and body;
// for a sequence without SEQI or SCLS they are exactly those a receiver
// that waits for gaps within its window hands on; the receiver keeps no
// more than its window. The body lives beside the relay tests, whose
// helpers it uses.
std::string FuzzSequenceSink(const std::uint8_t* data, std::size_t size);
