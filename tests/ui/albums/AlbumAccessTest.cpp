/*
 * Checks who may see the own albums, through an entry of their own or through a group, and which
 * contacts are to be told when access is given. The fixture adds four contacts, two groups and a
 * public sub-album to the albums of OwnAlbumsFixture. The tests then call the access functions and
 * compare forests, yes or no answers and GUID lists. The last tests turn to the selection itself:
 * how entries are cut, loaded from an album's list and copied. The contacts are reached through
 * the global ContactCollection, which SetUp points at the fixture's own collection and TearDown
 * clears.
 */
#include "core/threads/ThreadRole.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/AlbumPermits.h"
#include "ui/albums/AlbumAccess.h"
#include "ui/albums/AlbumHierarchy.h"
#include "ui/albums/PrivateAccessSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kContact3(32, '4');
const std::string kContact4(32, '5');
const std::string kGroup2(32, '6');
const std::string kPublicSub(32, 'E'); // below the public top

// Contacts 1 (listed on the private top) and 2 (a member of the listed
// group), and a sub-album of the public top.
class AlbumAccessTest : public OwnAlbumsFixture {
protected:
    // The base runs first, since the rows added here build on its albums and groups.
    void SetUp() override
    {
        OwnAlbumsFixture::SetUp();
        // The global only borrows the collection; m_contacts stays its owner.
        ContactCollection.store(m_contacts.get());
        for (const std::string& guid : {kContact1, kContact2, kContact3, kContact4}) {
            auto record = std::make_unique<CT_ContactBaseInfo>();
            record->UserGUID.SetValue(guid);
            ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
        }
        Member(kGroup, kContact2);
        // Group 2 stands on no album's list, so contacts 3 and 4 start with nothing but the public
        // albums.
        Member(kGroup2, kContact3);
        Member(kGroup2, kContact4);
        AddAlbum(kPublicSub, kPublicTop, "0002", "0001");
    }

    // The global is cleared while m_contacts still exists; otherwise it would point at a destroyed
    // collection once the fixture is gone.
    void TearDown() override
    {
        ContactCollection.store(nullptr);
        OwnAlbumsFixture::TearDown();
    }

    // A failed ASSERT leaves only this helper. SetUp would go on, with the failure recorded.
    static void Member(const std::string& group, const std::string& contact)
    {
        CT_GroupToContainedContacts row;
        row.GroupGUID.SetValue(group);
        row.UserGUID.SetValue(contact);
        ASSERT_EQ(DB_AddRecord(&row), 1);
    }

    // The forest's top-level GUIDs, sorted.
    static std::vector<std::string> Tops(const AlbumForest& forest)
    {
        std::vector<std::string> tops;
        for (const AlbumNode& node : forest)
            tops.push_back(node.guid);
        // The order of a forest is not under test. Sorting lets whole lists be compared, so
        // expected lists must name their GUIDs in ascending order.
        std::sort(tops.begin(), tops.end());
        return tops;
    }

    const std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create("Contacts")};
};

TEST_F(AlbumAccessTest, ContactForestsCountDirectAndGroupPermissionsByMode)
{
    const std::vector<std::string> both{kPublicTop, kPrivateTop};
    const std::vector<std::string> publicOnly{kPublicTop};
    struct Case {
        const std::string& contact;
        ContactAccessMode mode;
        std::vector<std::string> tops;
    };
    // The public top is in every row; only the private one depends on the mode. Contact 1 has an
    // entry of its own and loses the private top under GroupsOnly. Contact 2 gets it through the
    // group alone and loses it under DirectOnly. Contact 3 has neither way in.
    const Case cases[] = {
        {kContact1, ContactAccessMode::DirectOrGroups, both},
        {kContact1, ContactAccessMode::DirectOnly, both},
        {kContact1, ContactAccessMode::GroupsOnly, publicOnly},
        {kContact2, ContactAccessMode::DirectOrGroups, both},
        {kContact2, ContactAccessMode::DirectOnly, publicOnly},
        {kContact2, ContactAccessMode::GroupsOnly, both},
        {kContact3, ContactAccessMode::DirectOrGroups, publicOnly},
    };
    for (const Case& c : cases) {
        // The first character of the GUID names the case, so contact 3, whose GUID is all 4s, is
        // traced as "4".
        SCOPED_TRACE(c.contact.substr(0, 1) + " mode " + std::to_string(static_cast<int>(c.mode)));
        // The forest starts with a node that belongs to no album: the call has to replace what it
        // finds, not add to it.
        AlbumForest forest{AlbumNode{"stale", {}}};
        GetContactAlbumForest(c.contact, forest, c.mode);
        EXPECT_EQ(Tops(forest), c.tops);
    }

    AlbumForest forest;
    GetContactAlbumForest(kContact1, forest, ContactAccessMode::DirectOnly);
    const auto privateTree = std::find_if(forest.begin(), forest.end(), [](const AlbumNode& n) { return n.guid == kPrivateTop; });
    ASSERT_NE(privateTree, forest.end());
    ASSERT_EQ(privateTree->children.size(), 1U) << "the tree comes along";
    // Two levels down: the private top, its one child, and that child's first child. at(0) throws
    // on an empty list, which fails the test instead of reading past the end.
    EXPECT_EQ(privateTree->children[0].children.at(0).guid, kSubSub);
}

TEST_F(AlbumAccessTest, GroupsSeeWhatTheListNamesThemFor)
{
    AlbumForest forest;
    GetGroupAlbumForest(kGroup, forest);
    EXPECT_EQ(Tops(forest), (std::vector<std::string>{kPublicTop, kPrivateTop}));
    // The same forest is used again, so a private top left over from the first call would show up
    // here.
    GetGroupAlbumForest(kGroup2, forest);
    EXPECT_EQ(Tops(forest), (std::vector<std::string>{kPublicTop}));

    EXPECT_TRUE(IsAlbumSharedWithGroup(kGroup, kSubSub)) << "a sub-album counts by its private top";
    EXPECT_FALSE(IsAlbumSharedWithGroup(kContact1, kPrivateTop)) << "a contact entry is no group entry";
    EXPECT_FALSE(IsAlbumSharedWithGroup(kGroup, std::string(32, 'F')));
}

// Permission is decided at the top of the tree. A row on a public sub-album opens nothing, while
// contact 1's entry on the private top reaches down to kSub, which has no row of its own in this
// test.
TEST_F(AlbumAccessTest, ASubAlbumOfAPublicTreeGrantsNobodyThroughALIst)
{
    Permit(kPublicSub, kContact1, 0); // a stray row on the sub-album counts for nothing
    EXPECT_FALSE(CanContactAccessAlbum(kContact1, kPublicSub, true, true));
    EXPECT_TRUE(CanContactAccessAlbum(kContact1, kSub, true, false));
    EXPECT_FALSE(CanContactAccessAlbum(std::string(32, 'F'), kSub, true, true)) << "an unknown contact";
}

TEST_F(AlbumAccessTest, OnlyContactsWithoutAccessAreToldAndNeverAGroup)
{
    CPrivateAccessSelection selection;
    selection.Add({"", kContact1, false}); // has a row
    selection.Add({"", kContact2, false}); // sees it through the listed group
    selection.Add({"", kGroup, true});     // listed already
    selection.Add({"", kContact3, false}); // new
    selection.Add({"", kGroup2, true});    // new: contacts 3 (told once) and 4
    // The order is checked too. Contact 3 comes from its own entry; group 2 then yields 3 again,
    // which is dropped, and 4. Neither group's own GUID appears in the result.
    EXPECT_EQ(ContactsToTellOfNewAccess(kPrivateTop, selection), (std::vector<std::string>{kContact3, kContact4}));

    CPrivateAccessSelection known;
    known.Add({"", kContact1, false});
    known.Add({"", kGroup, true});
    EXPECT_TRUE(ContactsToTellOfNewAccess(kPrivateTop, known).empty()) << "everyone has a row already";
    // The very selection that gave two contacts for the private top gives none here.
    EXPECT_TRUE(ContactsToTellOfNewAccess(kPublicTop, selection).empty()) << "a public album is nobody's news";
}

TEST_F(AlbumAccessTest, ASelectionCutsItsEntriesToTheirColumns)
{
    CPrivateAccessSelection selection;
    // The name is longer than its column, and the GUID carries a tail of 8 characters, of which 2
    // survive the cut.
    selection.Add({std::string(300, 'n'), kContact1 + "TRAILING", false});
    EXPECT_EQ(selection.Entries()[0].name.size(), CPrivateAccessSelection::kNameLength);
    EXPECT_EQ(selection.Entries()[0].memberGuid, kContact1 + "TR") << "cut to the column";
    // The stored GUID still has two characters too many, so Contains must match without counting
    // them.
    EXPECT_TRUE(selection.Contains(kContact1));
}

TEST_F(AlbumAccessTest, ALoadedListNamesItsGroupsAndContactsAndACopyKeepsOneEntryAMember)
{
    CT_DistributionGroupList group;
    group.GroupGUID.SetValue(kGroup);
    group.GroupName.SetValue("Family");
    ASSERT_EQ(DB_AddRecord(&group), 1);
    CLiveObject* const contact = FindContactObject(kContact1.c_str());
    ASSERT_NE(contact, nullptr);
    // The cast holds because SetUp puts nothing but CLiveContactObject into the collection.
    // FindContactObject returned a reference, which is given back on the next line.
    static_cast<CLiveContactObject*>(contact)->GetTableRecord()->Alias.SetValue("Ann");
    contact->Release();
    // Neither a contact nor a group has this GUID, so its entry must load without a name.
    const std::string stranger(32, '9');
    Permit(kPrivateTop, stranger, 0);

    CPrivateAccessSelection loaded;
    {
        const ThreadRoleScope ui(ThreadRole::Ui); // the album dialogs load it: one command
        ASSERT_TRUE(LoadAlbumPermits(kPrivateTop, loaded));
    }
    std::vector<std::string> names;
    // Each member is looked up by GUID, so the order in which the list loads does not matter; the
    // names come out in the order of this loop.
    for (const std::string& member : {kContact1, kGroup, stranger}) {
        const auto& entries = loaded.Entries();
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const PrivateAccessEntry& e) { return e.memberGuid == member; });
        ASSERT_NE(entry, entries.end()) << member;
        // The suffix lets one comparison check both the name and the group flag.
        names.push_back(entry->name + (entry->isGroup ? "/group" : ""));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Family/group", ""})) << "a member not found keeps no name";
    CPrivateAccessSelection none;
    // An album without entries loads successfully and leaves the selection empty; false is not the
    // sign for "no entries".
    EXPECT_TRUE(LoadAlbumPermits(kPublicTop, none));
    EXPECT_TRUE(none.IsEmpty());

    CPrivateAccessSelection target;
    target.Add({"old", stranger, false});
    target.Add({"mine", kContact4, false});
    CPrivateAccessSelection source;
    source.Add({"new", std::string(32, 'a'), false});
    source.Add({"Ann", kContact1, false});
    CopyPrivateAccessSelection(source, target);
    // The second copy must find each member already there: 2 entries plus 2 new ones stay 4
    // instead of growing to 6. New ones go to the end in the source's order, which puts "Ann" at
    // index 3.
    CopyPrivateAccessSelection(source, target);
    ASSERT_EQ(target.Entries().size(), 4U) << "copied twice, each member once";
    EXPECT_EQ(target.Entries()[1].name, "mine") << "entries the source lacks stay";
    EXPECT_EQ(target.Entries()[3].name, "Ann");
    EXPECT_EQ(source.Entries().size(), 2U);
}

} // namespace
