/*
 * Checks how contacts are added, read, updated, stored, fetched and deleted, and how a group is
 * read by its GUID. Commands are reached in two ways: through the DB_ functions and RunNow, whose
 * success does not mean that a row was found or written, and through Execute on the live database,
 * which gives the command's own 1 or 0. Tests therefore pair a call with a row count, a read or a
 * direct Execute. After calls that may still be at work they wait for the database to go idle
 * before looking at the outcome.
 */
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/EventDelivery.h"
#include "core/live/LiveEvent.h"
#include "database/people/ContactCmds.h"
#include "database/people/ContactFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/DispatchFixture.h"
#include "tests/database/RunNow.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace contact_cmds_test {

// All three must be well-formed GUID texts, as an add checks both the user and the machine. The
// contacts share one machine, so only the user tells them apart.
const std::string kAnn = "A0000000000000000000000000000001";
const std::string kBob = "B0000000000000000000000000000002";
const std::string kMachine = "C0000000000000000000000000000003";

using Lists = tulk::test::ChangeLists;

class ContactCmdsTest : public DispatchFixture {
protected:
    static std::unique_ptr<CT_ContactBaseInfo> Contact(const std::string& user, const std::string& name)
    {
        // Both relationship flags are filled because a read counts a contact as found only when
        // neither is empty. They differ so that a mix-up of the two columns would show. Tests
        // change single fields of the returned record before storing it.
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(user);
        record->MachineGUID.SetValue(kMachine);
        record->Username.SetValue(name);
        record->ThemToMeTypeFlag.SetValue("0001");
        record->MeToThemTypeFlag.SetValue("0002");
        return record;
    }

    static void Add(const CT_ContactBaseInfo& record)
    {
        ASSERT_TRUE(DB_AddContactInfoNow(&record));
        // The wait makes sure that the row is in the table before the test counts it or calls
        // Execute from its own thread.
        ASSERT_TRUE(WaitForDatabaseIdle());
    }

    static int Contacts(const std::string& user)
    {
        const CT_ContactBaseInfo table;
        // Counts by user alone, so a second row for the same user would show whatever its machine
        // is.
        return DB_CountDBMatches(&table, &table.UserGUID, user);
    }
};

TEST_F(ContactCmdsTest, AddedContactIsReadBackAndUpdated)
{
    const auto ann = Contact(kAnn, "ann");
    Add(*ann);

    CT_ContactBaseInfo read;
    ASSERT_TRUE(DB_GetContactInfo(kAnn, &read));
    EXPECT_EQ(read.Username.GetValue(), "ann");
    EXPECT_EQ(read.ThemToMeTypeFlag.GetValue(), "0001");
    EXPECT_EQ(read.MeToThemTypeFlag.GetValue(), "0002");

    ann->Username.SetValue("annie");
    // City was not set when the contact was added, so the update must also write columns that were
    // empty until now.
    ann->City.SetValue("Oslo");
    ASSERT_TRUE(DB_UpdateContactInfo(ann.get()));
    ASSERT_TRUE(WaitForDatabaseIdle());
    CT_ContactBaseInfo again;
    // No contact is named "unused", so the row can only have been found by its GUID.
    ASSERT_TRUE(tulk::test::RunNow<CGetContactInfoCmd>(kAnn, "unused", &again) == 1);
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(again.Username.GetValue(), "annie");
    EXPECT_EQ(again.City.GetValue(), "Oslo");
    EXPECT_EQ(Contacts(kAnn), 1);

    // The same user and machine again is refused by the table's unique index.
    CAddContactInfoCmd twice(ann.get());
    EXPECT_EQ(twice.Execute(*GetLiveDB()), 0);
    EXPECT_EQ(Contacts(kAnn), 1);

    // A null record makes the call itself answer false, whereas an unknown GUID still gives true,
    // as the next test shows.
    EXPECT_FALSE(DB_AddContactInfoNow(nullptr));
    EXPECT_FALSE(DB_UpdateContactInfo(nullptr));
    EXPECT_FALSE(DB_GetContactInfo(kAnn, nullptr));
}

TEST_F(ContactCmdsTest, ReadOfAnUnknownContactLeavesTheFlagsEmpty)
{
    Add(*Contact(kAnn, "ann"));
    CT_ContactBaseInfo missing;
    // True only says that the read ran; that Bob is unknown shows in the two flags, which stay
    // empty.
    EXPECT_TRUE(DB_GetContactInfo(kBob, &missing));
    EXPECT_EQ(missing.ThemToMeTypeFlag.GetValue(), "");
    EXPECT_EQ(missing.MeToThemTypeFlag.GetValue(), "");

    CGetContactInfoCmd notFound(kBob, {}, &missing);
    EXPECT_EQ(notFound.Execute(*GetLiveDB()), 0);
    CT_ContactBaseInfo found;
    CGetContactInfoCmd byGuid(kAnn, {}, &found);
    EXPECT_EQ(byGuid.Execute(*GetLiveDB()), 1);
    // The record still holds Ann from the read before, yet the answer is 0: it depends on this
    // lookup and not on what the record already contains.
    CGetContactInfoCmd noGuid("", {}, &found);
    EXPECT_EQ(noGuid.Execute(*GetLiveDB()), 0);

    // A row that lacks one of the relationship flags is not a found contact.
    const auto half = Contact(kBob, "bob");
    half->MeToThemTypeFlag.SetValue("");
    Add(*half);
    CT_ContactBaseInfo bob;
    CGetContactInfoCmd halfFound(kBob, {}, &bob);
    EXPECT_EQ(halfFound.Execute(*GetLiveDB()), 0);
    // The row's fields are copied even though the answer is 0, so a 0 does not mean that the
    // record was left alone.
    EXPECT_EQ(bob.Username.GetValue(), "bob");
}

// A store writes over the row of the UserGUID, whatever flags it holds, and
// makes one where there is none: never a second row, never nothing.
TEST_F(ContactCmdsTest, AStoreUpdatesTheRowOrMakesTheMissingOne)
{
    const auto ann = Contact(kAnn, "ann");
    // With an empty flag a read answers 0 for this row. A store that took that answer for
    // "missing" would try to insert a second row instead of updating this one.
    ann->ThemToMeTypeFlag.SetValue("");
    Add(*ann);
    ann->Alias.SetValue("Annie");
    ASSERT_TRUE(DB_StoreContactInfoNow(ann.get()));
    CT_ContactBaseInfo read;
    ASSERT_TRUE(DB_GetContactInfo(kAnn, &read));
    EXPECT_EQ(read.Alias.GetValue(), "Annie");
    EXPECT_EQ(Contacts(kAnn), 1);

    const auto bob = Contact(kBob, "bob");
    // The first store finds no row for Bob and makes one; the second finds it and writes over it,
    // so the count stays at 1.
    ASSERT_TRUE(DB_StoreContactInfoNow(bob.get()));
    EXPECT_EQ(Contacts(kBob), 1) << "known until now for the session alone";
    ASSERT_TRUE(DB_StoreContactInfoNow(bob.get()));
    EXPECT_EQ(Contacts(kBob), 1);

    const auto malformed = Contact("not a guid", "eve");
    // The missing row is made only for a well-formed GUID; otherwise the store answers 0.
    CStoreContactInfoCmd refused(malformed.get());
    EXPECT_EQ(refused.Execute(*GetLiveDB()), 0);
    EXPECT_FALSE(DB_StoreContactInfoNow(nullptr));
}

// Contact GUIDs come from peers: only well-formed GUID texts become keys.
TEST_F(ContactCmdsTest, MalformedContactGuidsWriteNothing)
{
    // The first five cases break the user GUID and keep a good machine; the last does the reverse,
    // so each of the two checks is tested by itself.
    const struct {
        const char* user;
        const char* machine;
    } cases[] = {
        {"", kMachine.c_str()},
        {"a0000000000000000000000000000001", kMachine.c_str()}, // lower case
        {"A000000000000000000000000000001", kMachine.c_str()},  // 31 digits
        {"A000000000000000000000000000001' OR '1'='1", kMachine.c_str()},
        {"G0000000000000000000000000000001", kMachine.c_str()},
        {kAnn.c_str(), "not a machine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + c.machine);
        const auto record = Contact(c.user, "x");
        record->MachineGUID.SetValue(c.machine);
        // The command is executed directly because its own result is needed to see the refusal;
        // the row count after the loop confirms that nothing was written.
        CAddContactInfoCmd add(record.get());
        EXPECT_EQ(add.Execute(*GetLiveDB()), 0);
    }
    const CT_ContactBaseInfo table;
    EXPECT_EQ(DB_CountAllRows(&table), 0);

    // An update of a record without a usable UserGUID writes nothing either.
    const auto ann = Contact(kAnn, "ann");
    Add(*ann);
    // Only the user GUID is blank; the machine is valid and the same as Ann's, so an update that
    // matched by machine would overwrite her row.
    const auto blank = Contact("", "blank");
    // The call answers true although nothing is written, so the same update is executed directly
    // below to see its 0.
    ASSERT_TRUE(DB_UpdateContactInfo(blank.get()));
    ASSERT_TRUE(WaitForDatabaseIdle());
    CUpdateContactInfoCmd update(blank.get());
    EXPECT_EQ(update.Execute(*GetLiveDB()), 0);
    CT_ContactBaseInfo read;
    ASSERT_TRUE(DB_GetContactInfo(kAnn, &read));
    EXPECT_EQ(read.Username.GetValue(), "ann");
    EXPECT_EQ(DB_CountAllRows(&table), 1);
}

TEST_F(ContactCmdsTest, FetchAddsEveryContactAsALiveObject)
{
    std::unique_ptr<CSelfManagedCollection> contacts(CSelfManagedCollection::Create("contacts"));
    // Attached before the first fetch so that it sees every event, and declared after the
    // collection so that it is destroyed first.
    ChangeRecorder recorder(*contacts);
    ASSERT_TRUE(DB_FetchContactsNow(contacts.get()));
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(contacts->GetCount(), 0);
    // Notification must be on again even when the fetch found no rows.
    EXPECT_TRUE(contacts->GetNotify());
    EXPECT_EQ(recorder.Take(), Lists{}) << "an empty table fires no added event";

    Add(*Contact(kAnn, "ann"));
    Add(*Contact(kBob, "bob"));
    ASSERT_TRUE(DB_FetchContactsNow(contacts.get()));
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(contacts->GetCount(), 2);
    EXPECT_TRUE(contacts->GetNotify()) << "notification is on again after the fetch";
    std::vector<int> ids;
    contacts->GetIds(ids);
    ASSERT_EQ(ids.size(), 2U);
    // The ids are widened to the type in which the recorder keeps event arguments, so that the
    // lists can be compared.
    const auto first = static_cast<std::uintptr_t>(ids[0]);
    const auto second = static_cast<std::uintptr_t>(ids[1]);
    // The event carries the count 2 and then both ids in the order GetIds gave them. Contacts
    // announced one by one would have left two events here.
    EXPECT_EQ(recorder.Take(), (Lists{{0, 2, first, second}})) << "one added event for the whole fetch";

    CLiveObject* found = nullptr;
    // A fetched contact is keyed by its UserGUID. The assertion ends the test if the lookup fails,
    // so the cast below never works on a null pointer.
    ASSERT_TRUE(contacts->GetObjectByKey(kBob.c_str(), &found));
    CLiveObjectPtr<CLiveContactObject> bob;
    bob.Attach(static_cast<CLiveContactObject*>(found));
    ASSERT_NE(bob->GetTableRecord(), nullptr);
    EXPECT_EQ(bob->GetTableRecord()->Username.GetValue(), "bob");

    EXPECT_FALSE(DB_FetchContactsNow(nullptr));
    CFetchContactsCmd none(nullptr);
    EXPECT_EQ(none.Execute(*GetLiveDB()), 0);
}

// Deleting a contact clears its rows in every table that refers to it and
// leaves those of other contacts, and the albums' files, alone.
TEST_F(ContactCmdsTest, DeleteClearsTheContactsRowsInEveryTable)
{
    // Pairs a way to add one row for a contact with a way to count them, so that the same loops
    // cover every table. A further table that the delete has to clear needs an entry here as well.
    struct Table {
        const char* name;
        std::function<void(const std::string& guid, int n)> add;
        std::function<int(const std::string& guid)> count;
    };
    // These records hold no values and only name table and column. The counting lambdas refer to
    // them, so they must live as long as the list does.
    const CT_BlockedContacts blocked;
    const CT_InBox inbox;
    const CT_GroupToContainedContacts membership;
    const CT_AlbumInfo album;
    const CT_APermit permit;
    const Table tables[] = {
        {"ContactBaseInfo", [](const std::string& guid, int) { Add(*Contact(guid, "x")); },
         [](const std::string& guid) { return Contacts(guid); }},
        {"BlockedContacts",
         [](const std::string& guid, int) {
             CT_BlockedContacts row;
             row.UserGUID.SetValue(guid);
             ASSERT_EQ(DB_AddRecord(&row), 1);
         },
         [&](const std::string& guid) { return DB_CountDBMatches(&blocked, &blocked.UserGUID, guid); }},
        {"InBox",
         [](const std::string& guid, int n) {
             CT_InBox row;
             // The number keeps the keys of the two contacts apart: 1 gives the ending 11 and 2
             // gives 12, always two digits, so the length stays the same.
             row.UniGuid.SetValue("E00000000000000000000000000000" + std::to_string(10 + n));
             row.SenderClientGUID.SetValue(guid);
             ASSERT_EQ(DB_AddRecord(&row), 1);
         },
         [&](const std::string& guid) { return DB_CountDBMatches(&inbox, &inbox.SenderClientGUID, guid); }},
        {"GroupToContainedContacts",
         [](const std::string& guid, int) {
             CT_GroupToContainedContacts row;
             // Both contacts join the same group, so a delete that went by group would also remove
             // Bob's row.
             row.GroupGUID.SetValue("F0000000000000000000000000000001");
             row.UserGUID.SetValue(guid);
             ASSERT_EQ(DB_AddRecord(&row), 1);
         },
         [&](const std::string& guid) { return DB_CountDBMatches(&membership, &membership.UserGUID, guid); }},
        {"AlbumInfo",
         [](const std::string& guid, int n) {
             CT_AlbumInfo row;
             row.AlbumGUID.SetValue("D00000000000000000000000000000" + std::to_string(10 + n));
             row.AlbumUserGUID.SetValue(guid);
             ASSERT_EQ(DB_AddRecord(&row), 1);
         },
         [&](const std::string& guid) { return DB_CountDBMatches(&album, &album.AlbumUserGUID, guid); }},
        {"APermit",
         [](const std::string& guid, int) {
             CT_APermit row;
             // Both permits belong to one album that has no row of its own, so Ann's permit can
             // only be found through PermitGUID.
             row.AlbumGUID.SetValue("D0000000000000000000000000000099");
             row.PermitGUID.SetValue(guid);
             ASSERT_EQ(DB_AddRecord(&row), 1);
         },
         [&](const std::string& guid) { return DB_CountDBMatches(&permit, &permit.PermitGUID, guid); }},
    };
    for (const Table& table : tables) {
        // Ann and Bob get one row each in every table, so the counts of 0 and 1 after the delete
        // show that only Ann's rows went.
        table.add(kAnn, 1);
        table.add(kBob, 2);
    }
    CT_AlbumToFiles file;
    // This is the album added for Ann above, whose number 1 gives the ending 11. The album row
    // goes with her, but this link has to stay.
    file.AlbumGUID.SetValue("D0000000000000000000000000000011");
    file.FileGUID.SetValue("F00000000000000000000000000000FF");
    ASSERT_EQ(DB_AddRecord(&file), 1);

    ASSERT_TRUE(DB_DeleteContact(kAnn));
    for (const Table& table : tables) {
        SCOPED_TRACE(table.name);
        EXPECT_EQ(table.count(kAnn), 0);
        EXPECT_EQ(table.count(kBob), 1);
    }
    EXPECT_EQ(DB_CountAllRows(&file), 1) << "the contact's album links are not touched";

    // Bob is deleted by direct execution, which shows the command's own result: 1 when all steps
    // succeeded.
    CDeleteContactCmd command(kBob);
    EXPECT_EQ(command.Execute(*GetLiveDB()), 1);
    for (const Table& table : tables) {
        SCOPED_TRACE(table.name);
        EXPECT_EQ(table.count(kBob), 0);
    }
}

// An empty or malformed GUID deletes nothing: the empty text would otherwise
// match local albums and other rows that carry no user GUID.
TEST_F(ContactCmdsTest, DeleteRefusesMalformedGuids)
{
    CT_AlbumInfo local;
    local.AlbumGUID.SetValue("D0000000000000000000000000000001");
    ASSERT_EQ(DB_AddRecord(&local), 1);
    Add(*Contact(kAnn, "ann"));

    // The last text begins with Ann's real GUID, so a check of the first 32 characters alone would
    // let it through.
    for (const std::string& guid : {std::string(), std::string("a0000000000000000000000000000001"),
                                   kAnn + "' OR '1'='1"}) {
        SCOPED_TRACE(guid);
        ASSERT_TRUE(DB_DeleteContact(guid)); // ran, and refused
        CDeleteContactCmd command(guid);
        EXPECT_EQ(command.Execute(*GetLiveDB()), 0);
    }
    EXPECT_EQ(DB_CountAllRows(&local), 1);
    EXPECT_EQ(Contacts(kAnn), 1);
}

// A failing step stops the sequence; the rows deleted before it stay deleted.
TEST_F(ContactCmdsTest, DeleteStopsAtTheFirstFailingStep)
{
    Add(*Contact(kAnn, "ann"));
    CT_GroupToContainedContacts membership;
    membership.GroupGUID.SetValue("F0000000000000000000000000000001");
    membership.UserGUID.SetValue(kAnn);
    ASSERT_EQ(DB_AddRecord(&membership), 1);
    // Breaks one step in the middle of the sequence: the contact's own row is deleted before the
    // inbox step, the group membership after it.
    ASSERT_TRUE(GetLiveDB()->ExecSQL("DROP TABLE InBox"));

    CDeleteContactCmd command(kAnn);
    EXPECT_EQ(command.Execute(*GetLiveDB()), 0);
    // Nothing is rolled back, so a failed delete can leave a contact half removed. These two
    // checks also depend on the order of the steps and change if the inbox step is moved.
    EXPECT_EQ(Contacts(kAnn), 0);
    EXPECT_EQ(DB_CountDBMatches(&membership, &membership.UserGUID, kAnn), 1);
}

TEST_F(ContactCmdsTest, GroupIsReadByItsGuid)
{
    CT_DistributionGroupList group;
    group.GroupGUID.SetValue("F0000000000000000000000000000001");
    group.GroupName.SetValue("Family");
    ASSERT_EQ(DB_AddRecord(&group), 1);

    CT_DistributionGroupList read;
    ASSERT_TRUE(tulk::test::RunNow<CGetGroupFromGuidCmd>("F0000000000000000000000000000001", &read) == 1);
    EXPECT_EQ(read.GroupName.GetValue(), "Family");

    CT_DistributionGroupList untouched;
    untouched.GroupName.SetValue("kept");
    // RunNow gives 1 for an empty and for an unknown GUID too, so callers must look at the record
    // to learn whether a group was found.
    ASSERT_TRUE(tulk::test::RunNow<CGetGroupFromGuidCmd>("", &untouched) == 1);
    ASSERT_TRUE(tulk::test::RunNow<CGetGroupFromGuidCmd>("F0000000000000000000000000000002", &untouched) == 1);
    // The GUID asked for is not written into the record either, so an empty GroupGUID marks a
    // group that was not found.
    EXPECT_EQ(untouched.GroupGUID.GetValue(), "");
    EXPECT_EQ(untouched.GroupName.GetValue(), "kept");
    CGetGroupFromGuidCmd empty("", &untouched);
    EXPECT_EQ(empty.Execute(*GetLiveDB()), 0);
}

} // namespace contact_cmds_test
