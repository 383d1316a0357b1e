#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// File helpers of the product-line libraries. Paths are wide texts, UTF-8 on
// disk (see wideToUtf8); no function changes the current folder.

// True when the path opens for reading and is no folder; false for "".
bool fileExists(std::u16string_view path);
bool isDirectory(std::u16string_view path);
// The size of a file that opens for reading; 0 when it does not (a folder
// included), -1 when the size does not fit in 31 bits.
std::int32_t fileSize(std::u16string_view path);
// The separator of folders in paths this library builds: "/".
std::u16string pathSeparator();
// The first `size` bytes of the file in a new buffer; null when the file
// cannot be opened or holds fewer bytes (or `size` is negative).
std::unique_ptr<char[]> readWholeFile(std::u16string_view path, std::int32_t size);
// Replaces the file with `length` bytes: written under a temporary name in
// the same folder and renamed over the path once every byte is on the disk.
// False when that failed; the file then keeps what it held.
bool writeWholeFile(std::u16string_view path, const char* bytes, std::int32_t length);
// 0 when the file was removed, -1 otherwise.
std::int32_t deleteFile(std::u16string_view path);
// Makes the last folder of the path; false when it exists or cannot be made.
bool createDirectory(std::u16string_view path);
// folder + "/" + name of every entry whose name ends in "." and one of the
// comma-separated extensions, compared ignoring case as the system's
// "*.jpg" patterns do; grouped by extension in the order given (a name that
// matches two is listed twice), and within one in the order the folder lists
// them. Names ending in "." are left out. Empty for a folder that is not there.
std::vector<std::u16string> listFiles(std::u16string_view folder, std::u16string_view extensions);
// The last part of the path (after "/" or "\") without its extension.
std::u16string fileTitle(std::u16string_view path);
