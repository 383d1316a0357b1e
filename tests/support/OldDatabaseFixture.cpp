/*
 * Builds database folders in the old xBase layout for tests. One function turns a record class and
 * a list of rows into a table description, taking the columns from the record's own fields. The
 * other completes a set of such descriptions with an empty table for each required record that was
 * not given, then hands the tables and the index file names to the folder writer. Table names are
 * compared without regard to case.
 */
#include "tests/support/OldDatabaseFixture.h"

#include "database/tables/DBField.h"
#include "database/conversion/Tables15.h"

#include <algorithm>
#include <memory>

namespace tulk::test {
namespace {

// Changes ASCII letters only and ignores the locale, so other bytes pass through as they are.
std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

const char* const kIndexFiles[] = {"AlbToFile.cdx", "AlbumInfo.cdx", "DistribGrp.cdx", "GrpToCont.cdx",
                                   "FileInfo.cdx",  "LocalFile.cdx", "Twinspot.cdx",   "IgnoredPa.cdx",
                                   "KillCntct.cdx", "LocalPath.cdx", "WatchPath.cdx",  "CONTCTBAS.CDX"};

} // namespace

// A field that is neither integer nor blob becomes a character column of the field's own size.
XBaseTableContent OldTableContent(const CDBTable15& record, const std::vector<OldRow>& rows, const std::string& format)
{
    XBaseTableContent table;
    table.file = Upper(record.GetName()) + ".dbf";
    table.format = format;
    bool memo = false;
    for (int i = 0; i < record.GetFieldCount(); ++i) {
        const CDBField15* field = record.GetField(i);
        switch (field->GetKind()) {
        case FieldKind_Integer:
            // Eleven characters hold any 32-bit integer with its sign: -2147483648 is exactly
            // eleven long.
            table.fields.push_back({Upper(field->GetName()), 'N', 11});
            break;
        case FieldKind_Blob:
            table.fields.push_back({Upper(field->GetName()), 'M', 10});
            memo = true;
            break;
        default:
            table.fields.push_back({Upper(field->GetName()), 'C', field->GetSize()});
            break;
        }
    }
    // The memo file is named only when a blob column exists: .fpt for "foxpro", .dbt for any other
    // format.
    if (memo)
        table.memo = Upper(record.GetName()) + (format == "foxpro" ? ".fpt" : ".dbt");
    for (const OldRow& row : rows) {
        XBaseRow written;
        written.deleted = row.deleted;
        for (const XBaseField& field : table.fields) {
            // A column the row does not name keeps the default for its type: 0, no value for a
            // memo, or an empty string.
            XBaseValue value = field.type == 'N' ? XBaseValue(0LL)
                               : field.type == 'M' ? XBaseValue(std::monostate{})
                                                   : XBaseValue(std::string());
            // Names match in any case. The loop runs to the end, so the last of several values for
            // one column wins, and a name that matches no column is dropped without an error.
            for (const auto& [name, given] : row.values) {
                if (Upper(name) == field.name)
                    value = given;
            }
            written.values.push_back(std::move(value));
        }
        table.rows.push_back(std::move(written));
    }
    return table;
}

bool WriteOldDatabase(const std::filesystem::path& folder, std::vector<XBaseTableContent> tables, bool withProcAct)
{
    const std::unique_ptr<CDBTable15> required[] = {
        std::make_unique<CT_AlbumToFiles15>(),          std::make_unique<CT_AlbumInfo15>(),
        std::make_unique<CT_DistributionGroupList15>(), std::make_unique<CT_GroupToContainedContacts15>(),
        std::make_unique<CT_FileInfo15>(),              std::make_unique<CT_LocalFiles15>(),
        std::make_unique<CT_VuvuRarevSignatures15>(),   std::make_unique<CT_IgnoredLocaLFolderList15>(),
        std::make_unique<CT_BlockedContacts15>(),       std::make_unique<CT_LocalPaths15>(),
        std::make_unique<CT_WatchedLocalFolderList15>(), std::make_unique<CT_ContactBaseInfo15>(),
    };
    // The signature table's file has two names; a given one of either name
    // stands for it.
    const std::string signatures = Upper(CT_VuvuRarevSignatures15().GetName()) + ".dbf";
    // Both names of the signature table are mapped to one before comparing, so a given
    // "vuvurarev.dbf" keeps the empty one from being added.
    auto sameTable = [&](const std::string& a, const std::string& b) {
        auto name = [&](const std::string& file) { return Upper(file) == "VUVURAREV.DBF" ? Upper(signatures) : Upper(file); };
        return name(a) == name(b);
    };
    for (const auto& record : required) {
        XBaseTableContent empty = OldTableContent(*record, {});
        const bool given = std::any_of(tables.begin(), tables.end(),
                                       [&](const XBaseTableContent& t) { return sameTable(t.file, empty.file); });
        if (given)
            continue;
        // When no signature table was given, the empty one is written under the second name. Both
        // strings were built the same way, so a plain comparison is enough.
        if (empty.file == signatures)
            empty.file = "VUVURAREV.dbf";
        tables.push_back(std::move(empty));
    }
    // This table has one column and no rows.
    if (withProcAct) {
        XBaseTableContent procAct;
        procAct.file = "PROCACT.dbf";
        procAct.fields = {{"PA_ACTION", 'C', 32}};
        tables.push_back(std::move(procAct));
    }
    std::vector<std::string> files(std::begin(kIndexFiles), std::end(kIndexFiles));
    return WriteXBaseFolder(folder, tables, files);
}

} // namespace tulk::test
