#pragma once

#include "database/tables/ProfileDatabases.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class CLiveCmd;
class CT_FileInfo;

namespace tulk::test {

// The three database files of a profile in a temporary folder and the
// database dispatcher running on them.
class DispatchFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Parks the database worker inside a command; Release lets it go on.
    void Hold();
    void Release();

    // Runs the command on the database worker, as the program's immediate
    // calls do: what its Execute answered, or -1 (and a failed check) when it
    // could not be run.
    static int RunForResult(CLiveCmd& command);

    // A top-level album of the user's: "0002" public, "0003" private.
    static void AddTopLevelAlbum(const std::string& albumGuid, const std::string& name, const std::string& typeFlag);
    // A file's record and its local-files row, named by the record's path,
    // name and GUID.
    static void AddLocalFile(const CT_FileInfo& info);

    // Temporary files (TMPDIR) and the media file cache inside the profile's
    // folder until TearDown; the temporary folder.
    std::filesystem::path UseMediaCache();

    std::string MainPath() const;
    // Rows of a table as another connection sees them: committed rows only.
    // Only while the dispatcher is idle: the dispatcher's connection has no
    // busy handler, so a reader holding the file would make its writes fail.
    int CommittedRows(const std::string& table) const;

    TempHome m_home{false};
    CProfileDatabases m_databases;
    HoldCmd m_hold;

private:
    bool m_mediaCache = false;
};

} // namespace tulk::test
