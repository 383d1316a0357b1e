#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The viewer's retrieval of a picture for display, on the calling thread:
// byte 0 picks the size asked (bits 0-1: 96 x 96, 640 x 480, 1024 x 768,
// 2048 x 2048) and the road (bits 2-3: a local file decoded row by row, a
// local file decoded whole, a cached picture, a cached picture shown turned);
// the rest is the file or the cached bytes. The reports end with an error
// or with the finished picture; every picture reported has the size its
// start told, and no report calls more rows final than the picture has. The
// body lives beside the viewer's tests, whose report recorder it uses.
std::string FuzzImageRetrieval(const std::uint8_t* data, std::size_t size);
