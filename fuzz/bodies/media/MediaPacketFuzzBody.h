#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The check of the media stream's packet readers, which stand on the media
// layer.

// A media stream's bytes, fed to the packet assembler in every piece size
// from 1 to the whole: each size yields the same packets, and every payload
// goes through the reader of its type, which stays inside the payload and
// never fills a sample beyond its buffer.
std::string FuzzMediaPackets(const std::uint8_t* data, std::size_t size);
