#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A downloaded banner feed as the banner library reads it, for a host that
// has the products of the feed seeds installed in English: the read ends
// with a list or the reader's and parser's own exceptions (nothing else
// escapes), and every record is of a product of the host's list with its
// click areas in a chain that ends. The registry is read: the caller gives
// it a home of its own.
std::string FuzzBannerFeed(const std::uint8_t* data, std::size_t size);

// A downloaded banner picture as the banner library decodes it: either no
// pixels, or width * height * 3 bytes of a picture within the pixel cap.
std::string FuzzBannerJpeg(const std::uint8_t* data, std::size_t size);
