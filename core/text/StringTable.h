#pragma once

#include <optional>
#include <span>
#include <string>

// The program's string table: user-facing texts looked up by numeric id.
// Every text the program shows by id lives in the one table in
// StringTable.cpp; add a line there and name its id in StringIds.h to add a
// text (a format text also gets a line in the test of format arguments).

struct StringTableEntry {
    unsigned id;
    const char* text;
};

// The text of an id, or nothing when the table has no such id.
std::optional<std::string> LoadStringResource(unsigned id);
// The text of an id, or "" when the table has no such id.
std::string LoadStringText(unsigned id);

// Every entry in table order (for checks over the whole table).
std::span<const StringTableEntry> StringTableEntries();
