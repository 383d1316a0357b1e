#include "core/text/Guid.h"
#include "tests/ui/people/GroupsFixture.h"
#include "ui/albums/AlbumAccess.h"
#include "ui/people/GroupManagerSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tulk::test;

namespace {

class GroupManagerSessionTest : public GroupsFixture {
protected:
    static std::vector<std::string> Guids(const std::vector<GroupContact>& contacts)
    {
        std::vector<std::string> guids;
        for (const GroupContact& contact : contacts)
            guids.push_back(contact.userGuid);
        return guids;
    }
    // The group's membership rows of the contact on the database.
    static int MembershipRows(const std::string& group, const std::string& user)
    {
        // The test's own GUID texts: nothing outside reaches this statement.
        const std::string sql = "SELECT COUNT(*) FROM GroupToContainedContacts WHERE GroupGUID = '" + group +
                                "' AND UserGUID = '" + user + "'";
        return DB_Call([&sql](CLiveDB& database) { return database.NewQuery()->QueryInt(sql); }).value_or(-1);
    }
};

// Only confirmed contacts may join; members who are no contacts any more are
// not listed; a contact joins once however often it is added, and leaves.
TEST_F(GroupManagerSessionTest, ConfirmedContactsJoinOnceAndLeave)
{
    CGroupManagerSession session;
    ASSERT_TRUE(session.Load());
    ASSERT_EQ(session.Groups().size(), 1U);
    EXPECT_EQ(session.Groups()[0].name, "Family");
    EXPECT_EQ(Guids(CGroupManagerSession::ConfirmedContacts()), (std::vector<std::string>{kContact1, kContact2}))
        << "the casual contact is not offered";
    const std::string gone(32, '7');
    CT_GroupToContainedContacts former;
    former.GroupGUID.SetValue(kGroup);
    former.UserGUID.SetValue(gone);
    ASSERT_EQ(DB_AddRecord(&former), 1);
    EXPECT_EQ(Guids(CGroupManagerSession::Members(kGroup)), std::vector<std::string>{kContact2});

    EXPECT_TRUE(CGroupManagerSession::AddMember(kGroup, kContact1));
    EXPECT_FALSE(CGroupManagerSession::AddMember(kGroup, kContact1)) << "a member already";
    EXPECT_FALSE(CGroupManagerSession::AddMember(std::string(), kContact1));
    EXPECT_EQ(MembershipRows(kGroup, kContact1), 1);
    EXPECT_TRUE(CanContactAccessAlbum(kContact1, kPrivateTop, false, true)) << "now through the group";

    EXPECT_TRUE(CGroupManagerSession::RemoveMember(kGroup, kContact2));
    EXPECT_EQ(MembershipRows(kGroup, kContact2), 0);
    EXPECT_EQ(Guids(CGroupManagerSession::Members(kGroup)), std::vector<std::string>{kContact1});
}

// Deleting a group takes its memberships and its permissions with it: a
// contact who saw an album only through the group sees it no more.
TEST_F(GroupManagerSessionTest, ADeletedGroupTakesItsMembersAndPermissions)
{
    CGroupManagerSession session;
    ASSERT_TRUE(session.Load());
    ASSERT_TRUE(CanContactAccessAlbum(kContact2, kPrivateTop, true, true));
    EXPECT_TRUE(session.Delete(session.Groups()[0].guid)) << "the caller's text is the entry that goes";
    EXPECT_TRUE(session.Groups().empty());
    EXPECT_FALSE(session.Delete(kGroup)) << "no longer listed";

    CGroupManagerSession reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_TRUE(reread.Groups().empty());
    EXPECT_EQ(MembershipRows(kGroup, kContact2), 0);
    EXPECT_EQ(PermitRows(), std::vector<std::string>{"B:1:C"});
    EXPECT_FALSE(CanContactAccessAlbum(kContact2, kPrivateTop, true, true));
}

// A group created and renamed is stored so; closing the manager refreshes
// the contact pane and tells the online contacts.
TEST_F(GroupManagerSessionTest, GroupsAreCreatedAndRenamedOnTheDatabase)
{
    ContactGroup friends{std::string(), "Friends", "from school"};
    ASSERT_TRUE(CGroupManagerSession::CreateGroup(friends));
    EXPECT_TRUE(IsValidGuidString(friends.guid));
    friends.name = "Old friends";
    ASSERT_TRUE(CGroupManagerSession::UpdateGroup(friends));
    EXPECT_FALSE(CGroupManagerSession::UpdateGroup({std::string(), "Nameless", ""}));

    CGroupManagerSession session;
    ASSERT_TRUE(session.Load());
    const ContactGroup* const stored = session.Find(friends.guid);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->name, "Old friends");
    EXPECT_EQ(stored->description, "from school");
    EXPECT_EQ(session.Groups().size(), 2U);

    CGroupManagerSession::Finish();
    EXPECT_EQ(m_groupsView.refreshes, 1);
    EXPECT_EQ(m_notifier.notices, 1);
}

} // namespace
