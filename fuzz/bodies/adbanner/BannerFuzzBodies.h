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

// The banner library's HTTP client against a server whose reply is the
// input after byte 0, as sent (status line, headers and body). Byte 0 picks
// the job (bits 0-1: a GET into memory, a conditional GET, a size query, a
// download into a file). A body kept in memory is never longer than the
// limit or than the reply; a download that did not succeed leaves its file
// as it was; every status is one of the four.
std::string FuzzHttpTransfer(const std::uint8_t* data, std::size_t size);
