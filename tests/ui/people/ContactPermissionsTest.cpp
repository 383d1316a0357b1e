#include "tests/ui/people/GroupsFixture.h"
#include "ui/people/ContactPermissions.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tulk::test;

namespace {

class ContactPermissionsTest : public GroupsFixture {};

// The permissions dialog's OK for a contact or a group, each on the real
// main database: the permit's rows replaced, ShareNotify only for an album
// new to a contact, "AlbumUpdate" once per OK. At start contact 1 and the
// group may see the private top album B.
TEST_F(ContactPermissionsTest, TheRowsOfThePermitAreReplacedAndOnlyAContactHearsOfANewAlbum)
{
    struct Case {
        const char* what;
        std::string permit;
        bool isGroup;
        std::vector<std::string> albums;
        std::vector<std::string> rows;
        std::vector<std::string> told;
    };
    const std::vector<Case> cases = {
        {"a new album besides one granted before", kContact1, false, {kPrivateTop, kSecondTop},
         {"B:1:C", "B:3:G", "E:1:C"}, {kContact1 + "@" + kSecondTop}},
        {"a group is never told", kGroup, true, {kSecondTop}, {"B:1:C", "E:3:G"}, {}},
        {"every album removed", kContact1, false, {}, {"B:3:G"}, {}},
        {"an album listed twice is one row", kContact2, false, {kSecondTop, kSecondTop},
         {"B:1:C", "B:3:G", "E:2:C"}, {kContact2 + "@" + kSecondTop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case from the state at start.
        const CT_APermit permits;
        ASSERT_EQ(DB_DeleteRecordsIn(GetLiveDB(), &permits, &permits.PermitGUID, kContact1), 1);
        ASSERT_EQ(DB_DeleteRecordsIn(GetLiveDB(), &permits, &permits.PermitGUID, kContact2), 1);
        ASSERT_EQ(DB_DeleteRecordsIn(GetLiveDB(), &permits, &permits.PermitGUID, kGroup), 1);
        Permit(kPrivateTop, kContact1, 0);
        Permit(kPrivateTop, kGroup, 1);
        m_shares.told.clear();
        m_notifier.notices = 0;

        EXPECT_TRUE(CommitContactPermissions(c.permit, c.isGroup, c.albums));
        EXPECT_EQ(PermitRows(), c.rows);
        EXPECT_EQ(m_shares.told, c.told);
        EXPECT_EQ(m_notifier.notices, 1) << "AlbumUpdate to the online contacts";
    }
}

TEST_F(ContactPermissionsTest, NoPermissionIsStoredForAPermitThatIsNoGuid)
{
    for (const std::string& permit : {std::string(), std::string(32, 'b'), std::string(31, 'B')}) {
        EXPECT_FALSE(CommitContactPermissions(permit, false, {kSecondTop})) << permit;
        EXPECT_FALSE(CommitContactPermissions(permit, true, {})) << permit;
    }
    EXPECT_EQ(PermitRows(), (std::vector<std::string>{"B:1:C", "B:3:G"}));
    EXPECT_TRUE(m_shares.told.empty());
    EXPECT_EQ(m_notifier.notices, 0);
}

} // namespace
