#pragma once

#include <string>

// The file name as lists show it: without its extension when the program is
// set so (the shipped setting), else as it is. The setting is read once.
std::string GetDisplayFileName(const std::string& fileName);
