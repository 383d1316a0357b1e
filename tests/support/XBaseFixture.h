#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace tulk::test {

// count bytes of one value, for large memos.
struct XBaseFill {
    unsigned char byte = 0;
    std::size_t count = 0;
};

// A field's value: none (a memo without value), a text (UTF-8, written in
// code page 1252 into character fields; written as its bytes into memos), a
// number, or a run of one byte (memos).
using XBaseValue = std::variant<std::monostate, std::string, long long, XBaseFill>;

struct XBaseField {
    std::string name;
    char type = 'C';
    int width = 0;
};

struct XBaseRow {
    std::vector<XBaseValue> values;
    bool deleted = false;
};

struct XBaseTableContent {
    std::string file;
    // "dbase3", "dbase4" or "foxpro"
    std::string format = "dbase3";
    // The memo file's name; empty for none.
    std::string memo;
    std::vector<XBaseField> fields;
    std::vector<XBaseRow> rows;
    // Bytes cut off the end of the table file.
    int truncate = 0;
};

// Writes the tables and empty files into the folder with the Python writer
// of tests/support (written apart from the reader under test); false when it
// failed.
[[nodiscard]] bool WriteXBaseFolder(const std::filesystem::path& folder, const std::vector<XBaseTableContent>& tables,
                                    const std::vector<std::string>& emptyFiles = {});

} // namespace tulk::test
