#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The find-alike signature of a picture of the profile: byte 0 says whether
// the rest is a file of the user's own (bit 0 clear) or the stored
// thumbnail of a contact's file (bit 0 set). A signature computed is 176
// characters; asked again, the same one comes from the table. The body
// lives beside the search tests.
std::string FuzzFindAlike(const std::uint8_t* data, std::size_t size);
