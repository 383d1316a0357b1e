#pragma once

#include "tests/support/XBaseFixture.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class CDBTable15;

namespace tulk::test {

// One row of an old table by column name; columns not named get their empty
// value (blank text, 0, no memo).
struct OldRow {
    std::vector<std::pair<std::string, XBaseValue>> values;
    bool deleted = false;
};

// The table file of an old table as the old product wrote it: the record's
// columns in order with upper-case names, text(n) as C(n), integers as N(11),
// binary values as memos (M) in a memo file of the given format.
XBaseTableContent OldTableContent(const CDBTable15& record, const std::vector<OldRow>& rows,
                            const std::string& format = "dbase4");

// A whole old database folder: the given tables, an empty table for every
// other table that must exist, the index files and, unless told otherwise,
// "PROCACT.dbf". An empty signature table is written as "VUVURAREV.dbf";
// a given one keeps the file name it has ("TWINSPOT.dbf" or "VUVURAREV.dbf").
[[nodiscard]] bool WriteOldDatabase(const std::filesystem::path& folder, std::vector<XBaseTableContent> tables,
                                    bool withProcAct = true);

} // namespace tulk::test
