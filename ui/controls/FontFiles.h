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

// The names of the old desktop versions by platform (1 Windows, 2 NT, 3 CE),
// version and build; "unknown Windows version" and code 0 for any other.
struct WindowsVersion {
    int code = 0;
    std::string name = "unknown Windows version";
};
WindowsVersion NameWindowsVersion(int platform, int major, int minor, int build);

// This system's version name. Linux reports none, so the answer is false
// with the unknown name and code 0.
[[nodiscard]] bool GetWindowsVersionName(int& code, std::string& text);
