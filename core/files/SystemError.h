#pragma once

#include <string>

// The system's message text for an error number, without trailing line
// breaks; "(Unknown)" when the system has no text for it.
std::string PPL_GetSystemErrorText(int error);
