#include "core/files/SystemError.h"

#include <cstring>

std::string PPL_GetSystemErrorText(int error)
{
    // strerrordesc_np answers null for numbers the system has no text for,
    // where strerror would make up "Unknown error N".
    const char* text = strerrordesc_np(error);
    if (!text)
        return "(Unknown)";
    std::string result(text);
    while (!result.empty() && result.back() == '\n')
        result.pop_back();
    while (!result.empty() && result.back() == '\r')
        result.pop_back();
    return result;
}
