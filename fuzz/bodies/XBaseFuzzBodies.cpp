/*
 * Reads old table files from fuzzed bytes in two ways. FuzzXBaseTable parses a table and its memo
 * file in memory and tries each reader on the fields of the first rows. FuzzOldDatabase writes the
 * bytes as files under the fuzz folder and runs one conversion step over them twice, each time
 * into a new database, expecting the same outcome. Input that is refused is no fault in either;
 * only a broken promise of the readers or a differing outcome is.
 */
#include "fuzz/bodies/FuzzBodies.h"

#include "database/conversion/DBCvter.h"
#include "database/conversion/LiveDB15.h"
#include "database/conversion/XBaseTable.h"
#include "database/tables/LiveDB.h"
#include "fuzz/bodies/modules/FuzzFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

// Rows and fields looked at per input: enough for every layout, bounded so a
// header that announces millions of rows does not stall the fuzzer.
constexpr std::uint32_t kMaxRows = 4096;

// Checks the shape of the sequences, not the code points they encode. For E2 82 AC the lead byte
// shifted right by 4 is 14, so the length is 3, and both following bytes must have the form
// 10xxxxxx.
bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80          ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
        // A stray continuation byte such as 80 matches no lead pattern and gets length 0. The end
        // is tested here as well, so the loop below cannot read past the text.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

std::string FuzzXBaseTable(const std::uint8_t* data, std::size_t size)
{
    // Input: one byte for the memo layout, four bytes (little-endian) for the
    // table file's length, the table file, then the memo file.
    if (size < 5)
        return {};
    const auto format = static_cast<XBaseTable::MemoFormat>(data[0] % 3);
    // The top byte is widened before its shift, since a value of 80 or more shifted by 24 would
    // not fit an int. Bytes 00 01 00 00 give 256.
    const std::size_t announced = data[1] | data[2] << 8 | data[3] << 16 | static_cast<std::size_t>(data[4]) << 24;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 5, size - 5);
    // A length beyond the input gives everything to the table and leaves the memo file empty.
    const std::size_t dbfLength = std::min(announced, rest.size());

    XBaseTable table;
    if (!table.Parse(std::string(rest.substr(0, dbfLength)), std::string(rest.substr(dbfLength)), format))
        return {};
    const std::uint32_t rows = std::min(table.GetRecordCount(), kMaxRows);
    const int fields = static_cast<int>(table.GetFields().size());
    for (std::uint32_t row = 0; row < rows; ++row) {
        const bool broken = table.GetRowState(row) == XBaseTable::RowState::Broken;
        for (int field = 0; field < fields; ++field) {
            std::string text;
            std::string memo;
            std::int32_t number = 0;
            bool null = false;
            // All three readers are tried on each field whatever its type, so a reader must also
            // cope with fields that are not its own.
            const bool textRead = table.ReadText(row, field, text);
            const bool numberRead = table.ReadInt(row, field, number);
            const bool memoRead = table.ReadMemo(row, field, memo, null);
            if (broken && (textRead || numberRead || memoRead))
                return "a value was read from a broken row";
            if (textRead && !IsUtf8(text))
                return "a text value is not UTF-8";
            // The null flag counts only when the memo was read; a failed read may leave either
            // value behind.
            if (memoRead && null && !memo.empty())
                return "a memo without value has bytes";
        }
    }
    return {};
}

namespace {

struct ConversionStep {
    const char* table;
    bool (CDBCvter::*copy)();
};

// Byte 0 modulo the 17 entries picks the step, so 20 picks entry 3, LocalFile. Reordering or
// inserting entries changes what a saved input exercises.
const ConversionStep kSteps[] = {
    {"AlbumInfo", &CDBCvter::ConvertAlbumInfo},
    {"AlbToFile", &CDBCvter::ConvertAlbumToFiles},
    {"FileInfo", &CDBCvter::ConvertFileInfo},
    {"LocalFile", &CDBCvter::ConvertLocalFiles},
    {"ContctBas", &CDBCvter::ConvertContactBaseInfo},
    {"KillCntct", &CDBCvter::ConvertBlockedContacts},
    {"Twinspot", &CDBCvter::ConvertVuvuRarevSignatures},
    {"DistribGrp", &CDBCvter::ConvertDistributionGroupList},
    {"GrpToCont", &CDBCvter::ConvertGroupToContainedContacts},
    {"IgnoredPa", &CDBCvter::ConvertIgnoredFolders},
    {"LocalPath", &CDBCvter::ConvertLocalPaths},
    {"WatchPath", &CDBCvter::ConvertWatchedFolders},
    {"Email", &CDBCvter::ConvertEmail},
    {"Msg", &CDBCvter::ConvertMsg},
    {"InvBatch", &CDBCvter::ConvertInviteBatch},
    {"InvRecord", &CDBCvter::ConvertInviteRecord},
    {"InBox", &CDBCvter::ConvertInBox},
};

bool WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a write that fails only at that point is
    // reported too.
    out.close();
    return out.good();
}

// The step over the old folder into a fresh main database in `work`.
bool Convert(const std::string& old, const std::filesystem::path& work, const ConversionStep& step)
{
    std::error_code ignored;
    // The folder is emptied so that the second conversion finds nothing of the first.
    std::filesystem::remove_all(work, ignored);
    std::filesystem::create_directories(work, ignored);
    CLiveDB15 source;
    source.SetFolder(old);
    CLiveDB target;
    target.SetFolder(work.string());
    // The order matters: the schema must exist before the database is opened for use, and the
    // transaction needs the open database. A refusal here counts as the same outcome as a failed
    // step.
    if (!source.Open() || !target.CreateSchema() || !target.OpenForUse() || !target.BeginTransaction())
        return false;
    CDBCvter converter(source, target);
    const bool copied = (converter.*step.copy)();
    target.Close();
    return copied;
}

} // namespace

std::string FuzzOldDatabase(const std::uint8_t* data, std::size_t size)
{
    // The header takes six bytes: step, memo kind and a four-byte table length. Without a fuzz
    // folder there is nowhere to put the files, so nothing runs.
    if (size < 6 || FuzzFolder().empty())
        return {};
    const ConversionStep& step = kSteps[data[0] % std::size(kSteps)];
    const std::size_t announced = data[2] | data[3] << 8 | data[4] << 16 | static_cast<std::size_t>(data[5]) << 24;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 6, size - 6);
    const std::size_t dbfLength = std::min(announced, rest.size());
    const std::filesystem::path old = std::filesystem::path(FuzzFolder()) / "old";
    std::error_code ignored;
    std::filesystem::remove_all(old, ignored);
    std::filesystem::create_directories(old, ignored);
    const std::string stem = (old / step.table).string();
    // 0 writes no memo file and drops the bytes after the table, 1 writes a .dbt and 2 an .fpt.
    const int memo = data[1] % 3;
    if (!WriteFile(stem + ".dbf", rest.substr(0, dbfLength))
        || (memo != 0 && !WriteFile(stem + (memo == 1 ? ".dbt" : ".fpt"), rest.substr(dbfLength))))
        return "the table's files cannot be written";
    const std::filesystem::path work = std::filesystem::path(FuzzFolder()) / "converted";
    // Both runs read the same old files and start from an empty target, so a difference must come
    // from state left in the process or from values that were never set.
    const bool first = Convert(old.string(), work, step);
    const bool second = Convert(old.string(), work, step);
    if (first != second)
        return "a table converted twice gave two outcomes";
    return {};
}
