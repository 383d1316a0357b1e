#include "core/live/GlobalMemory.h"

#include "core/live/MapStringToPtr.h"

#include <cstdlib>
#include <cstring>

void* GlobalAlloc(std::size_t bytes)
{
    return std::calloc(1, bytes);
}

void GlobalFree(void* block)
{
    std::free(block);
}

void GlobalFreeMapValues(CMapStringToPtr& map)
{
    for (const auto& [key, value] : map) {
        if (value)
            GlobalFree(value);
    }
}

bool CopyFixedText(char* field, std::size_t capacity, std::string_view text)
{
    if (capacity == 0)
        return text.empty();
    std::size_t n = text.size();
    const bool fits = n < capacity;
    if (!fits) {
        n = capacity - 1;
        // Back up over continuation bytes to the start of the cut character.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    // An empty view may hold no pointer at all, which memcpy must not get.
    if (n > 0)
        std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, capacity - n);
    return fits;
}

std::string_view FixedTextView(const char* field, std::size_t capacity)
{
    const void* zero = std::memchr(field, 0, capacity);
    return {field, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : capacity};
}
