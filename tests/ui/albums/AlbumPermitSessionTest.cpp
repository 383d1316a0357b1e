/*
 * Checks how the people and groups allowed to see a private album are chosen and stored. The first
 * test uses the selection session alone; the others use the permit session, which holds such a
 * selection and also the album's visibility. A permit session is loaded, changed and then
 * committed, and the results are read from the database rows, the live album and the fixture's
 * record of who was told.
 */
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "ui/albums/AccessSelectionSession.h"
#include "ui/albums/AlbumPermitSession.h"
#include "ui/albums/OwnAlbum.h"
#include "ui/albums/PrivateAccessSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kRequest(32, '4');  // asked to be a contact, not confirmed
const std::string kNewcomer(32, '5'); // a confirmed contact without access

class AlbumPermitSessionTest : public AlbumDialogFixture {
protected:
    void SetUp() override
    {
        AlbumDialogFixture::SetUp();
        // Both contacts differ only in the kind: 0003 is a confirmed contact and 0004 one that has
        // merely asked.
        for (const auto& [guid, kind] : {std::pair{kRequest, "0004"}, std::pair{kNewcomer, "0003"}}) {
            auto record = std::make_unique<CT_ContactBaseInfo>();
            record->UserGUID.SetValue(guid);
            // The alias ends in the first character of the GUID, so kNewcomer becomes "alias5".
            record->Alias.SetValue("alias" + guid.substr(0, 1));
            record->ThemToMeTypeFlag.SetValue(kind);
            record->StatusFlag.SetValue("0001");
            ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
        }
    }

    // Keeps the order of the members, so a comparison with its result also checks how a list is
    // sorted.
    static std::vector<std::string> Guids(const std::vector<AccessMember>& members)
    {
        std::vector<std::string> guids;
        for (const AccessMember& member : members)
            guids.push_back(member.guid);
        return guids;
    }
};

TEST_F(AlbumPermitSessionTest, TheListsOfferConfirmedContactsAndGroupsAndDropTheRest)
{
    CPrivateAccessSelection current;
    current.Add({"gone", std::string(32, '7'), false}); // no contact any more
    current.Add({"asked", kRequest, false});
    // The name is left empty, so the "Family" found below can only have been looked up from the
    // group.
    current.Add({"", kGroup, true});
    CAccessSelectionSession access;
    access.Load(current);
    EXPECT_EQ(Guids(access.Contacts()), (std::vector<std::string>{kContact1, kContact2, kNewcomer}));
    EXPECT_EQ(Guids(access.Groups()), std::vector<std::string>{kGroup});
    EXPECT_TRUE(access.ChosenContacts().empty()) << "neither a former nor an asking contact stays chosen";
    EXPECT_EQ(Guids(access.ChosenGroups()), std::vector<std::string>{kGroup});
    EXPECT_EQ(access.ChosenGroups()[0].name, "Family") << "named by the group itself";
    EXPECT_TRUE(access.Contacts()[2].online);

    EXPECT_TRUE(access.Add(kNewcomer));
    EXPECT_FALSE(access.Add(kNewcomer)) << "chosen once";
    EXPECT_FALSE(access.Add(kRequest));
    EXPECT_TRUE(access.Add(kContact1));
    const CPrivateAccessSelection result = access.Result();
    // The three are kNewcomer, kContact1 and the group. Chosen contacts keep the order in which
    // they were added, although kContact1 comes first in the offered list.
    ASSERT_EQ(result.Entries().size(), 3U);
    EXPECT_EQ(result.Entries()[0].memberGuid, kNewcomer);
    EXPECT_EQ(result.Entries()[0].name, "alias5");
    EXPECT_EQ(result.Entries()[2].memberGuid, kGroup) << "contacts first, then groups";
    EXPECT_TRUE(result.Entries()[2].isGroup);
    // Remove() takes a group's GUID as it does a contact's, and answers false once the member is
    // no longer chosen.
    EXPECT_TRUE(access.Remove(kGroup));
    EXPECT_FALSE(access.Remove(kGroup));
    EXPECT_TRUE(access.ChosenGroups().empty());
}

TEST_F(AlbumPermitSessionTest, AddingOneContactTellsOnlyThatContact)
{
    CAlbumPermitSession session(kPrivateTop);
    ASSERT_TRUE(session.Load());
    EXPECT_EQ(session.AlbumName(), "album B");
    EXPECT_EQ(session.Visibility(), AlbumVisibility::Private);
    EXPECT_EQ(Guids(session.Access().ChosenContacts()), std::vector<std::string>{kContact1});
    ASSERT_TRUE(session.Access().Add(kNewcomer));
    ASSERT_TRUE(session.Commit());

    // An entry reads "member@album". kContact1 had access before and is not told again.
    EXPECT_EQ(m_shares.told, std::vector<std::string>{kNewcomer + "@" + kPrivateTop});
    // The album starts with two permits, and the newcomer makes it three.
    EXPECT_EQ(Permits(kPrivateTop), 3) << "the rows are rewritten for everyone";
    EXPECT_EQ(m_notifier.notices, 0) << "no AlbumUpdate from this dialog";
}

TEST_F(AlbumPermitSessionTest, PrivateMadePublicDropsTheRowsAndTellsNobody)
{
    // Read before the commit, as the commit has to replace this date.
    const std::string before = Row(kPrivateTop)->AlbumLastUpdateDate.GetValue();
    CAlbumPermitSession session(kPrivateTop);
    ASSERT_TRUE(session.Load());
    // Someone is added before the album turns public, to show that a pending choice is neither
    // stored nor announced then.
    ASSERT_TRUE(session.Access().Add(kNewcomer));
    session.SetVisibility(AlbumVisibility::Public);
    ASSERT_TRUE(session.Commit());

    EXPECT_EQ(Kind(kPrivateTop), "0002");
    EXPECT_NE(Row(kPrivateTop)->AlbumLastUpdateDate.GetValue(), before);
    EXPECT_EQ(COwnAlbum(kPrivateTop).record()->AlbumTypeFlag.GetValue(), "0002");
    EXPECT_EQ(Permits(kPrivateTop), 0);
    EXPECT_TRUE(m_shares.told.empty());
}

TEST_F(AlbumPermitSessionTest, AFailedWriteKeepsTheKindAndTheList)
{
    // Makes the update of the album's row fail. Load() still succeeds, so the failure first shows
    // in Commit().
    Refuse("UPDATE", "AlbumInfo");
    CAlbumPermitSession session(kPrivateTop);
    ASSERT_TRUE(session.Load());
    session.SetVisibility(AlbumVisibility::Offline);
    EXPECT_FALSE(session.Commit());
    // The live record has to keep the old kind together with the row; otherwise the program would
    // show an offline album that is still stored as private.
    EXPECT_EQ(COwnAlbum(kPrivateTop).record()->AlbumTypeFlag.GetValue(), "0003");
    EXPECT_EQ(Kind(kPrivateTop), "0003");
    EXPECT_EQ(Permits(kPrivateTop), 2);
    // No album has this GUID, so there is nothing to load.
    EXPECT_FALSE(CAlbumPermitSession(std::string(32, 'Z')).Load());
}

} // namespace
