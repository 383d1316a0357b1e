#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Defined beside the package tests (tests/app/packages), as it stands on the
// application's package layer.
//
// A package file of any bytes: Read answers 0 or -4, and a package it reads
// has every part inside the file; loading its parts reads nothing else.
// The same bytes as a script token stream: a stream that loads saves to a
// text that loads again and saves to the same text.
std::string FuzzPackageFile(const std::uint8_t* data, std::size_t size);
// An icon part of any bytes in a package: ExtractIcon finds it and gives an
// icon or a bitmap, never both, whole, and large exactly above 24 pixels.
std::string FuzzPackageIcon(const std::uint8_t* data, std::size_t size);

// A payload as a package names it, extracted into a root folder that holds
// a link to a folder beside it: the input is the folder text, a zero byte,
// the name text, a zero byte, then the payload. An extracted payload lies
// inside the root, whole, and never behind the link; a refused one leaves
// nothing behind.
std::string FuzzPackageExtract(const std::uint8_t* data, std::size_t size);
// An INI file of a package read as the profile-string functions read one:
// the section list fits its 1,024 bytes, and a value is cut to the length
// asked, as the start of the whole value.
std::string FuzzProfileFile(const std::uint8_t* data, std::size_t size);
