#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Named files for the checks of roads that choose a reader by a file's
// extension: a folder of the process's own, made on first use and removed
// again at exit.
const std::string& FuzzFolder();

// Writes the bytes to a file of that name in the folder, replacing what it
// held; its path, empty when it could not be written.
std::string WriteFuzzFile(const std::string& name, const std::uint8_t* data, std::size_t size);
