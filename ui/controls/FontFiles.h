#pragma once

#include <string>

// Lookups about installed fonts and their files.

// Whether the file is a TrueType font (version 1.0) whose table directory
// lists a "DSIG" table, in any case. A file too short for its header or for
// a record is not.
[[nodiscard]] bool HasDigitalSignatureTable(const std::string& path);

// The first installed font whose family name begins with face, without
// regard to case: its display name ("<family> (<style>)") and its file.
// False for an empty face or when none matches.
[[nodiscard]] bool FindFontFile(const std::string& face, std::string& displayName, std::string& file);
