#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The update library's checks of what it downloads. Input: four texts
// separated by zero bytes: the update feed; the installation, one
// "installed,state,version[,locale]" line per product of the feed's version
// list; a public key and a signature for the feed's bytes; the bytes of a
// licence text. The feed reads or is refused with the library's own
// exceptions; every offer decided is one of the feed's, made for a product
// of its version list; a signature over the feed holds only with the
// feed's own key; a licence text converts to no more units than it had
// bytes, or is refused.
std::string FuzzUpdateFeed(const std::uint8_t* data, std::size_t size);

// The licence texts of a list of one or two offers fetched from a server
// whose reply is the input after byte 0, as sent (byte 0 bit 0: two offers).
// The fetch answers 0 with a text of no more units than the replies had
// bytes, each text followed by two line feeds, or 3 without a text.
std::string FuzzLicenseAgreement(const std::uint8_t* data, std::size_t size);
