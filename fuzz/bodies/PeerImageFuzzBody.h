#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A picture of the profile served to a contact who asks for it at a size:
// byte 0 picks the size asked (bits 0-1: 96 x 96, 640 x 480, 2048 x 1536,
// 8000 x 8000); the rest is the stored file. The JPEG served fits the size
// it is served at and its header tells its size; asked again, the same
// JPEG comes from where it was kept. The body lives beside the transfer
// tests.
std::string FuzzPeerImage(const std::uint8_t* data, std::size_t size);
