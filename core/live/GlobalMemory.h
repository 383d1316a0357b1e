#pragma once

#include <cstddef>
#include <string_view>

class CMapStringToPtr;

// Fixed, zero-filled memory blocks of records with a set byte layout (permission
// entries, selection entries, e-mail entries) that maps carry and any holder can
// free without knowing the record type. Null when memory runs out.
void* GlobalAlloc(std::size_t bytes);
void GlobalFree(void* block);

// Frees every non-null value of a map of such blocks. The map keeps its keys,
// now with dangling values: its owner empties or deletes it right after.
void GlobalFreeMapValues(CMapStringToPtr& map);

// Copies text into a fixed field of capacity bytes: at most capacity - 1 bytes,
// never a partial UTF-8 character, then zeros to the end of the field. False when
// the text was cut.
[[nodiscard]] bool CopyFixedText(char* field, std::size_t capacity, std::string_view text);

template <std::size_t N>
[[nodiscard]] bool CopyFixedText(char (&field)[N], std::string_view text)
{
    return CopyFixedText(field, N, text);
}

// The text of a fixed field up to its first zero, or the whole field when it has none.
std::string_view FixedTextView(const char* field, std::size_t capacity);

template <std::size_t N>
std::string_view FixedTextView(const char (&field)[N])
{
    return FixedTextView(field, N);
}
