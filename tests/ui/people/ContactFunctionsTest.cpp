/*
 * Checks what removing a contact does to the database and to the session's collection, and which
 * client a file is addressed to. The fixture stores every contact twice, as a row and as a live
 * object, because the functions under test have to keep both in step. The removal tests count the
 * rows that name the contact before and after the call and then look the contact up in the
 * collection again.
 */
#include "core/live/BaseCollection.h"
#include "core/threads/ThreadRole.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "tests/support/DispatchFixture.h"
#include "ui/people/ContactFunctions.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace tulk::test;

namespace contact_functions_test {

// GUIDs of one repeated letter; that letter also goes into the alias and into the keys of the rows
// made for the contact.
const std::string kAnn(32, 'A');
const std::string kBob(32, 'B');
const std::string kCid(32, 'C');
const std::string kMachine(32, 'E');

// Contacts on a real main database, mirrored in the session's collection.
class ContactFunctionsTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        ContactCollection.store(m_contacts.get());
    }

    void TearDown() override
    {
        // Withdrawn before the base fixture is torn down and before m_contacts is destroyed, so
        // the global pointer never outlives the collection.
        ContactCollection.store(nullptr);
        DispatchFixture::TearDown();
    }

    void AddContact(const std::string& guid, const std::string& meToThem, const std::string& status,
                    const std::string& machine = kMachine)
    {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        record->MachineGUID.SetValue(machine);
        record->Alias.SetValue("alias " + guid.substr(0, 1));
        record->MeToThemTypeFlag.SetValue(meToThem);
        record->ThemToMeTypeFlag.SetValue("0003");
        record->StatusFlag.SetValue(status);
        // The row is written before the collection takes the record: after the move the pointer is
        // empty and there is nothing left to store.
        ASSERT_EQ(DB_AddRecord(record.get()), 1);
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
    }

    // A row that refers to the contact in each of the six tables that do.
    static void AddRowsOf(const std::string& guid)
    {
        // Five rows are added here. The sixth is the contact's own row from AddContact, which has
        // to run first for RowsOf to reach 6.
        CT_BlockedContacts blocked;
        blocked.UserGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&blocked), 1);
        CT_InBox item;
        // The key ends in the contact's letter, 31 times F and then A for kAnn, so that the rows
        // of two contacts do not collide. The album below does the same.
        item.UniGuid.SetValue(std::string(31, 'F') + guid.substr(0, 1));
        item.SenderClientGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&item), 1);
        CT_GroupToContainedContacts membership;
        membership.GroupGUID.SetValue(std::string(32, '9'));
        membership.UserGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&membership), 1);
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(std::string(31, '8') + guid.substr(0, 1));
        album.AlbumUserGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&album), 1);
        CT_APermit permit;
        permit.AlbumGUID.SetValue(std::string(32, '7'));
        permit.PermitGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&permit), 1);
    }

    // Rows naming the contact in the six tables.
    static int RowsOf(const std::string& guid)
    {
        // Blank records that only name a table; the address of a field in one picks the column to
        // be matched.
        const CT_ContactBaseInfo contacts;
        const CT_BlockedContacts blocked;
        const CT_InBox inbox;
        const CT_GroupToContainedContacts memberships;
        const CT_AlbumInfo albums;
        const CT_APermit permits;
        return DB_CountDBMatches(&contacts, &contacts.UserGUID, guid) +
               DB_CountDBMatches(&blocked, &blocked.UserGUID, guid) +
               DB_CountDBMatches(&inbox, &inbox.SenderClientGUID, guid) +
               DB_CountDBMatches(&memberships, &memberships.UserGUID, guid) +
               DB_CountDBMatches(&albums, &albums.AlbumUserGUID, guid) +
               DB_CountDBMatches(&permits, &permits.PermitGUID, guid);
    }

    // Gives the record held by the collection, or null when the contact is not in it. The pointer
    // is good only while the collection keeps the object, so the tests look it up again after a
    // removal.
    CT_ContactBaseInfo* Record(const std::string& guid)
    {
        CLiveObject* object = nullptr;
        if (!m_contacts->GetObjectByKey(guid.c_str(), &object))
            return nullptr;
        auto* record = dynamic_cast<CLiveContactObject*>(object)->GetTableRecord();
        object->Release(); // the collection keeps its own reference
        return record;
    }

    const std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create("Contacts")};
};

TEST_F(ContactFunctionsTest, RemovingAnUnrelatedContactDeletesItWithItsRowsInSixTables)
{
    // The "0001" in the flag from this user to the contact makes the removal a real deletion; the
    // next test uses "0003" and the contact is kept.
    AddContact(kAnn, "0001", "0000");
    AddContact(kBob, "0001", "0000");
    AddRowsOf(kAnn);
    AddRowsOf(kBob);
    ASSERT_EQ(RowsOf(kAnn), 6);

    {
        const ThreadRoleScope ui(ThreadRole::Ui); // as the contact pane calls it: one command, no queue wait
        EXPECT_EQ(RemoveContact(Record(kAnn)), 1);
    }

    EXPECT_EQ(RowsOf(kAnn), 0);
    EXPECT_EQ(Record(kAnn), nullptr) << "gone from the collection";
    EXPECT_EQ(RowsOf(kBob), 6) << "another contact's rows are left alone";
    EXPECT_NE(Record(kBob), nullptr);
}

TEST_F(ContactFunctionsTest, AContactThisUserStillRelatesToIsKeptWithoutItsRelation)
{
    AddContact(kAnn, "0003", "0001");
    AddRowsOf(kAnn);

    {
        const ThreadRoleScope ui(ThreadRole::Ui);
        EXPECT_EQ(RemoveContact(Record(kAnn)), 1);
    }

    ASSERT_NE(Record(kAnn), nullptr);
    // Only the flag from the contact to this user changes, from the "0003" set by AddContact to
    // "0001"; the other one stays "0003".
    EXPECT_EQ(Record(kAnn)->ThemToMeTypeFlag.GetValue(), "0001");
    const CT_ContactBaseInfo table;
    EXPECT_EQ(RowsOf(kAnn), 6) << "nothing is deleted";
    // Matches GUID and both flags in one row, so the change is proved in the database as well as
    // in the live record.
    EXPECT_EQ(DB_CountDBMatches3(&table, &table.UserGUID, &table.ThemToMeTypeFlag, &table.MeToThemTypeFlag, kAnn,
                                 "0001", "0003"),
              1)
        << "the new flag is stored";
}

TEST_F(ContactFunctionsTest, AFileIsAddressedToTheOnlineContactOfItsMachine)
{
    // Ann is offline and Bob online on the same machine, so a file of Ann's goes to Bob. Cid is
    // online too, but on another machine, and must not be picked.
    AddContact(kAnn, "0003", "0000");
    AddContact(kBob, "0003", "0002");
    AddContact(kCid, "0003", "0001", std::string(32, 'D'));
    CT_FileInfo file;
    file.OwnerClientGUID.SetValue(kAnn);
    file.OwnerMachineGUID.SetValue(kMachine);
    EXPECT_EQ(ResolveFileOwnerClient(file), kBob) << "the online one of the two on that machine";

    file.OwnerMachineGUID.SetValue(std::string(32, '6'));
    // With no contact on the machine the owner is used even though Ann is offline.
    EXPECT_EQ(ResolveFileOwnerClient(file), kAnn) << "nobody on that machine: the owner";
    file.OwnerMachineGUID.SetValue("");
    EXPECT_EQ(ResolveFileOwnerClient(file), kAnn);
}

} // namespace contact_functions_test
