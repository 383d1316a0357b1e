#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A member's avatar picture as the server lists it and a web server sends
// it: the input is the picture, sent whole with its MD5 listed. The
// download takes it and decodes it within the avatar's cap, then finds no
// owner for it; a picture that does not decode there is refused as none.
// The body lives beside the avatar tests.
std::string FuzzAvatarDownload(const std::uint8_t* data, std::size_t size);
