/*
 * Describes tables as one JSON text, leaves it in a temporary file beside the target folder and
 * lets a Python script make the real files from it. The private helpers nest: values go into a
 * table's rows, tables into the list, and each returns finished JSON that its caller only joins
 * with commas. The script's exit status is the answer the caller gets.
 */
#include "tests/support/XBaseFixture.h"

#include "tests/support/BuildPaths.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tulk::test {
namespace {

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Memo bytes need not form valid UTF-8, which a JSON string would require, so they travel as two
// digits each: 0xE9 gives digits[14] and digits[9], "e9".
std::string JsonHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex = "{\"hex\": \"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex + "\"}";
}

std::string JsonValue(const XBaseValue& value, char type)
{
    if (std::holds_alternative<std::monostate>(value))
        return "null";
    if (const auto* number = std::get_if<long long>(&value))
        return std::to_string(*number);
    if (const auto* fill = std::get_if<XBaseFill>(&value))
        return "{\"fill\": [" + std::to_string(fill->byte) + ", " + std::to_string(fill->count) + "]}";
    // The returns above leave only the string alternative, so this get cannot throw. A new
    // alternative in XBaseValue needs its own branch before it.
    const std::string& text = std::get<std::string>(value);
    return type == 'M' ? JsonHex(text) : JsonText(text);
}

std::string JsonTable(const XBaseTableContent& table)
{
    std::string out = "{\"file\": " + JsonText(table.file) + ", \"format\": " + JsonText(table.format) +
                      ", \"truncate\": " + std::to_string(table.truncate);
    // A table without a memo gets no "memo" key at all, rather than an empty name.
    if (!table.memo.empty())
        out += ", \"memo\": " + JsonText(table.memo);
    out += ", \"fields\": [";
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        const XBaseField& field = table.fields[i];
        // The type character goes in unescaped, so it must be one that JSON takes as it is, such
        // as a letter.
        out += (i ? ", [" : "[") + JsonText(field.name) + ", \"" + field.type + "\", " +
               std::to_string(field.width) + "]";
    }
    out += "], \"rows\": [";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const XBaseRow& row = table.rows[r];
        out += r ? ", " : "";
        out += std::string("{\"deleted\": ") + (row.deleted ? "true" : "false") + ", \"values\": [";
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            // A row may hold more values than the table has fields; the surplus is written as text
            // instead of indexing past the fields.
            const char type = i < table.fields.size() ? table.fields[i].type : 'C';
            out += (i ? ", " : "") + JsonValue(row.values[i], type);
        }
        out += "]}";
    }
    return out + "]}";
}

} // namespace

bool WriteXBaseFolder(const std::filesystem::path& folder, const std::vector<XBaseTableContent>& tables,
                      const std::vector<std::string>& emptyFiles)
{
    std::string list = "{\"folder\": " + JsonText(folder.string()) + ", \"files\": [";
    for (std::size_t i = 0; i < emptyFiles.size(); ++i)
        list += (i ? ", " : "") + JsonText(emptyFiles[i]);
    list += "], \"tables\": [";
    for (std::size_t i = 0; i < tables.size(); ++i)
        list += (i ? ", " : "") + JsonTable(tables[i]);
    list += "]}";

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The list lies next to the folder, not in it, so the folder gets no extra file: "a/db" gives
    // "a/db.tables.json".
    const std::filesystem::path listPath = folder.parent_path() / (folder.filename().string() + ".tables.json");
    {
        // The block closes the stream, and so flushes it, before the script opens the file.
        std::ofstream out(listPath, std::ios::binary);
        out << list;
        if (!out)
            return false;
    }
    // The single quotes let both paths hold spaces; the paths themselves must not hold a single
    // quote.
    const std::string command = std::string("python3 '") + BuildPath("XBASE_WRITER") + "' '" + listPath.string() + "'";
    const int status = std::system(command.c_str());
    // Removed whether or not the script succeeded; a failure to remove is ignored and leaves the
    // answer alone.
    std::filesystem::remove(listPath, error);
    return status == 0;
}

} // namespace tulk::test
