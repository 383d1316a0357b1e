#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The check of the network reader's packet loop: a media stream's bytes
// arrive in pieces of every size from 1 to the whole, the stream closes, and
// the reader reads its set-up and then its packets until the end. Every
// piece size gives the same set-up, no more pins than the reader serves, and
// the reader always ends.
std::string FuzzNetReader(const std::uint8_t* data, std::size_t size);
