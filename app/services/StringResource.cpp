/*
 * Gives string-table text as a std::string, cut to 2047 bytes.
 */
#include "app/services/StringResource.h"

#include "core/text/StringTable.h"

bool LoadStringResource(std::string& out, unsigned id, const void* module)
{
    out = StringFromResource(id, module);
    return !out.empty();
}

std::string StringFromResource(unsigned id, const void*)
{
    // The 2048-byte buffer the callers were written for.
    std::string text = LoadStringResource(id).value_or("");
    // 2047 leaves the 2048-byte buffer one byte for the terminating null.
    if (text.size() > 2047)
        text.resize(2047);
    return text;
}
