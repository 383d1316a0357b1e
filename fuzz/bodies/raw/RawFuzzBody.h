#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A camera RAW file through the RAW plug-in's decoder, as the host asks it
// for a picture: identified, sized, then decoded at the half size a
// thumbnail asks for where the sensor allows it. A decode either fails or
// fills every pixel of the size the geometry gave.
std::string FuzzRawDecoder(const std::uint8_t* data, std::size_t size);
