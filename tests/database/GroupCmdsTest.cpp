/*
 * Runs the commands that fetch, change and delete contact groups and their memberships, and
 * compares the tables and the filled maps with what was put in. Groups are stored as rows first,
 * and memberships then join a group's GUID to a user's GUID. The DB_ calls here answer 1 once the
 * command ran, even if it refused its input. Where a refusal matters, the tests therefore call
 * Execute on the live database themselves and read the command's own 0 or 1.
 */
#include "core/live/CacheStringToPtr.h"
#include "core/live/Object.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/people/GroupCmds.h"
#include "database/people/GroupFrontEnd.h"
#include "database/people/GroupMemberEntry.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/database/RunNow.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tulk::test;

namespace group_cmds_test {

const std::string kFamily = "F0000000000000000000000000000001";
const std::string kFriends = "F0000000000000000000000000000002";
const std::string kAnn = "A0000000000000000000000000000001";
const std::string kBob = "B0000000000000000000000000000002";

class GroupCmdsTest : public DispatchFixture {
protected:
    // Stores the group and hands the same record back, so that a test can change it and pass it to
    // later commands. It uses EXPECT_EQ because a fatal ASSERT_EQ cannot stand in a function that
    // returns a value.
    static std::unique_ptr<CT_DistributionGroupList> Group(const std::string& guid, const std::string& name)
    {
        auto record = std::make_unique<CT_DistributionGroupList>();
        record->GroupGUID.SetValue(guid);
        record->GroupName.SetValue(name);
        record->GroupDescription.SetValue("about " + name);
        EXPECT_EQ(DB_AddRecord(record.get()), 1);
        return record;
    }

    // Makes a record in memory and adds no row: the membership commands are given the user's GUID
    // through it.
    static std::unique_ptr<CT_ContactBaseInfo> Contact(const std::string& guid)
    {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        return record;
    }

    // Counts rows, not distinct users: a member added twice counts as 2.
    static int Members(const std::string& group)
    {
        const CT_GroupToContainedContacts table;
        return DB_CountDBMatches(&table, &table.GroupGUID, group);
    }

    static std::string Field(const CCacheStringToPtr& map, const std::string& key, bool name)
    {
        void* value = nullptr;
        if (!map.Map().Lookup(key, value))
            return "<none>";
        const auto* group = ObjectAs<const CT_DistributionGroupList>(value);
        return name ? group->GroupName.GetValue() : group->GroupDescription.GetValue();
    }
};

TEST_F(GroupCmdsTest, GroupsAreFetchedUpdatedAndDeletedWithTheirMembers)
{
    const auto family = Group(kFamily, "Family");
    const auto friends = Group(kFriends, "Friends");
    // Both users join both groups, which makes four rows. Deleting one group must take two of them
    // and leave two.
    for (const auto& user : {kAnn, kBob}) {
        ASSERT_EQ(tulk::test::RunNow<CAddGroupContactCmd>(Contact(user).get(), family.get()), 1);
        ASSERT_EQ(tulk::test::RunNow<CAddGroupContactCmd>(Contact(user).get(), friends.get()), 1);
    }
    EXPECT_EQ(Members(kFamily), 2);

    // The GroupGUID stays as it was, since the update needs it to find the row.
    family->GroupName.SetValue("Kin");
    family->GroupDescription.SetValue("renamed");
    ASSERT_EQ(DB_UpdateGroup(family.get()), 1);

    CCacheGroupGuidToListPtr groups;
    ASSERT_EQ(DB_FetchGroups(&groups), 1);
    EXPECT_EQ(groups.Map().GetCount(), 2U);
    EXPECT_EQ(Field(groups, kFamily, true), "Kin");
    EXPECT_EQ(Field(groups, kFamily, false), "renamed");
    EXPECT_EQ(Field(groups, kFriends, true), "Friends");

    // One call removes the group's row and its membership rows, so the group table goes from two
    // rows to one.
    ASSERT_EQ(DB_DeleteGroup(family.get()), 1);
    CT_DistributionGroupList table;
    EXPECT_EQ(DB_CountDBMatches(&table, &table.GroupGUID, kFamily), 0);
    EXPECT_EQ(Members(kFamily), 0);
    EXPECT_EQ(Members(kFriends), 2) << "the other group's members stay";
    EXPECT_EQ(DB_CountAllRows(&table), 1);
}

TEST_F(GroupCmdsTest, CommandsRefuseMissingRecordsAndEmptyGroupGuids)
{
    const auto friends = Group(kFriends, "Friends");
    ASSERT_EQ(tulk::test::RunNow<CAddGroupContactCmd>(Contact(kAnn).get(), friends.get()), 1);
    // A membership without a group: an empty GroupGUID must not reach it.
    CT_GroupToContainedContacts orphan;
    orphan.UserGUID.SetValue(kBob);
    ASSERT_EQ(DB_AddRecord(&orphan), 1);

    // A group with a name but no GUID has no key to act on.
    CT_DistributionGroupList blank;
    blank.GroupName.SetValue("nameless");
    EXPECT_EQ(DB_UpdateGroup(&blank), 1); // ran, and refused
    EXPECT_EQ(DB_DeleteGroup(&blank), 1);
    // Run directly, the same update and delete show the 0 that the calls above do not pass on.
    CUpdateGroupCmd update(&blank);
    EXPECT_EQ(update.Execute(*GetLiveDB()), 0);
    CDeleteGroupCmd remove(&blank);
    EXPECT_EQ(remove.Execute(*GetLiveDB()), 0);
    // The orphan row has an empty GroupGUID, so a delete keyed by the blank group's GUID would
    // have removed it.
    EXPECT_EQ(Members(""), 1);

    const CT_GroupToContainedContacts members;
    // The row count before the refused additions; it must be the same after them.
    const int rows = DB_CountAllRows(&members);
    // The command holds the records, not copies: they live until it ran.
    const auto ann = Contact(kAnn);
    // Ann's GUID with a small a: the command takes capital hex digits only, so this contact is
    // refused although the group is good.
    const auto lowerCase = Contact("a0000000000000000000000000000001");
    CAddGroupContactCmd noGroup(ann.get(), &blank);
    EXPECT_EQ(noGroup.Execute(*GetLiveDB()), 0);
    CAddGroupContactCmd badUser(lowerCase.get(), friends.get());
    EXPECT_EQ(badUser.Execute(*GetLiveDB()), 0);
    CAddGroupContactCmd nullContact(nullptr, friends.get());
    EXPECT_EQ(nullContact.Execute(*GetLiveDB()), 0);
    EXPECT_EQ(DB_CountAllRows(&members), rows);

    // The call answers 1 even without a map, while the command run directly answers 0.
    EXPECT_EQ(DB_FetchGroups(nullptr), 1);
    CFetchGroupsCmd noMap(nullptr);
    EXPECT_EQ(noMap.Execute(*GetLiveDB()), 0);
    CFetchContainedContactsCmd noMembers(kFriends, nullptr);
    EXPECT_EQ(noMembers.Execute(*GetLiveDB()), 0);
    CDeleteGroupCmd nullGroup(nullptr);
    EXPECT_EQ(nullGroup.Execute(*GetLiveDB()), 0);
}

TEST_F(GroupCmdsTest, MemberFetchKeysByUserWithOneEntryForATwiceAddedMember)
{
    const auto family = Group(kFamily, "Family");
    const auto friends = Group(kFriends, "Friends");

    // The same map serves both fetches, so the first one must leave it empty for the later count
    // to mean anything.
    CCacheGroupGuidToListPtr members;
    ASSERT_EQ(DB_FetchContainedContacts(kFamily, &members), 1);
    EXPECT_EQ(members.Map().GetCount(), 0U) << "a group without members leaves the map as it was";

    const auto ann = Contact(kAnn);
    ASSERT_EQ(tulk::test::RunNow<CAddGroupContactCmd>(ann.get(), family.get()), 1);
    ASSERT_EQ(tulk::test::RunNow<CAddGroupContactCmd>(ann.get(), family.get()), 1); // no unique index: a second row
    ASSERT_EQ(tulk::test::RunNow<CAddGroupContactCmd>(Contact(kBob).get(), friends.get()), 1);
    EXPECT_EQ(Members(kFamily), 2);

    ASSERT_EQ(DB_FetchContainedContacts(kFamily, &members), 1);
    // Two rows for Ann share one UserGUID and so one key: the table counts 2, the map 1.
    EXPECT_EQ(members.Map().GetCount(), 1U);
    void* value = nullptr;
    ASSERT_TRUE(members.Map().Lookup(kAnn, value));
    const auto* row = ObjectAs<const CT_GroupToContainedContacts>(value);
    EXPECT_EQ(row->GroupGUID.GetValue(), kFamily);
    // Bob is a member of the other group only, so a fetch for this group must not bring him in.
    EXPECT_FALSE(members.Map().Lookup(kBob, value));
}

// A deletion needs a group GUID and a user GUID. A column left empty in the entry is filled from
// the record the entry points to, and a record that has no GUID itself makes the command refuse.
TEST_F(GroupCmdsTest, MembershipEntryIsCompletedFromItsRecords)
{
    const auto family = Group(kFamily, "Family");
    const auto ann = Contact(kAnn);
    const auto bob = Contact(kBob);
    const auto add = [&] {
        ASSERT_EQ(tulk::test::RunNow<CAddGroupContactCmd>(ann.get(), family.get()), 1);
        ASSERT_EQ(tulk::test::RunNow<CAddGroupContactCmd>(bob.get(), family.get()), 1);
    };
    // An empty record is not the same as no record: the first makes the command answer 0, while a
    // null pointer leaves the column empty and the command runs.
    const CT_DistributionGroupList emptyGroup;
    const auto emptyContact = Contact("");

    // The result is what Execute must return, and annLeft is the number of Ann's rows that remain
    // after it.
    struct Case {
        const char* what;
        std::string group;
        std::string user;
        const CT_DistributionGroupList* groupRecord;
        const CT_ContactBaseInfo* contactRecord;
        int result;
        int annLeft;
    };
    const Case cases[] = {
        {"both columns", kFamily, kAnn, nullptr, nullptr, 1, 0},
        {"group from its record", "", kAnn, family.get(), nullptr, 1, 0},
        {"user from its record", kFamily, "", nullptr, ann.get(), 1, 0},
        {"both from records", "", "", family.get(), ann.get(), 1, 0},
        {"group record without a GUID", "", kAnn, &emptyGroup, nullptr, 0, 1},
        {"contact record without a GUID", kFamily, "", nullptr, emptyContact.get(), 0, 1},
        {"nothing at all matches only empty rows", "", "", nullptr, nullptr, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CT_GroupToContainedContacts table;
        // The refused cases leave Ann's row behind. Without clearing the table, the next add would
        // give her two rows and annLeft would no longer fit.
        ASSERT_EQ(DB_DeleteAllRecordsIn(GetLiveDB(), &table), 1);
        add();
        CGroupMemberEntry entry;
        entry.Membership.GroupGUID.SetValue(c.group);
        entry.Membership.UserGUID.SetValue(c.user);
        entry.Group = c.groupRecord;
        entry.Contact = c.contactRecord;
        CDeleteContainedContactsCmd command(&entry);
        EXPECT_EQ(command.Execute(*GetLiveDB()), c.result);
        EXPECT_EQ(DB_CountDBMatches(&table, &table.UserGUID, kAnn), c.annLeft);
        // Bob is in the same group, so his row shows that the deletion matches the user as well as
        // the group.
        EXPECT_EQ(DB_CountDBMatches(&table, &table.UserGUID, kBob), 1);
    }

    CGroupMemberEntry entry;
    entry.Membership.GroupGUID.SetValue(kFamily);
    entry.Membership.UserGUID.SetValue(kBob);
    // The last case deleted nothing, so Ann and Bob are both still there and removing Bob leaves
    // one member.
    EXPECT_EQ(DB_DeleteContainedContact(&entry), 1);
    EXPECT_EQ(Members(kFamily), 1);
    CDeleteContainedContactsCmd none(nullptr);
    EXPECT_EQ(none.Execute(*GetLiveDB()), 0);
}

} // namespace group_cmds_test
