#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The check of the program's own picture road, which stands on the picture
// subsystem: the decoder that fits a picture into a box, and the JPEG made
// of a file for a contact.
//
// Byte 0 picks the box (bits 0-1: 96 x 96, 640 x 480, 2048 x 2048 or none)
// and the turn (bits 2-3: none, a quarter, a half, three quarters); the rest
// is the picture file. A picture the fitting decoder gives lies inside the
// box and is never larger than its header; the JPEG made for a contact fits
// the box once turned back, and its own header tells the size it was made
// at; the size the file's probe reads is the header's.
std::string FuzzPictureRoad(const std::uint8_t* data, std::size_t size);
