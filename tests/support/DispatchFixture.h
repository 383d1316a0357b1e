#pragma once

#include "database/tables/ProfileDatabases.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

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

    // A top-level album of the user's: "0002" public, "0003" private.
    static void AddTopLevelAlbum(const std::string& albumGuid, const std::string& name, const std::string& typeFlag);

    std::string MainPath() const;
    // Rows of a table as another connection sees them: committed rows only.
    // Only while the dispatcher is idle: the dispatcher's connection has no
    // busy handler, so a reader holding the file would make its writes fail.
    int CommittedRows(const std::string& table) const;

    TempHome m_home{false};
    CProfileDatabases m_databases;
    HoldCmd m_hold;
};

} // namespace tulk::test
