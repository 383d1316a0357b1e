#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An invitation file opened with the program, into the inbox of a real
// profile database: a file is read whole or refused, no more invitations
// are announced than the file holds, and each announced one adds exactly
// one inbox row. The body lives beside the people tests.
std::string FuzzInviteFile(const std::uint8_t* data, std::size_t size);
