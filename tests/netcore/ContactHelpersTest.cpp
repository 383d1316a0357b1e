/*
 * Exercises the contact helpers on two stores at once: the live records in m_contacts, reached
 * through Record, and the database rows, read back with ContactField. A test gives a helper a
 * GUID, then compares the return value, the record or the row with what it expects. Status changes
 * are also checked by the events they fire, in order. The user's own GUID is in the settings
 * before a test body runs, because the helpers refuse it as a contact.
 */
#include "tests/netcore/SignInFixture.h"

#include "core/live/BaseCollection.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"

#include <algorithm>
#include <memory>
#include <cctype>
#include <string>
#include <vector>

namespace tulk::test {
namespace {

const std::string kOwn = "A11CE000000000000000000000000001";
const std::string kBob = "B0B00000000000000000000000000002";
const std::string kCarol = "CA201000000000000000000000000004";

// Contacts on the real main database and the session's collection, with the
// fake application's events; signed out until a test signs in.
class ContactHelpersTest : public SignInTest {
protected:
    // A fatal assertion in the base SetUp returns from that function alone, so the failure is
    // asked for here before m_app is used.
    void SetUp() override
    {
        SignInTest::SetUp();
        if (HasFatalFailure())
            return;
        m_app->UserSettings()->SetString("ClientGUID", kOwn, true);
    }

    // The CONTACT_NS_STATUS_CHANGE firings so far, as "key cameOnline".
    std::vector<std::string> StatusEvents()
    {
        (void)m_app->Fired(NetEvent::ContactNsStatusChange);
        std::vector<std::string> events;
        const std::string prefix = "CONTACT_NS_STATUS_CHANGE ";
        for (const std::string& call : m_app->Calls())
            if (call.rfind(prefix, 0) == 0)
                events.push_back(call.substr(prefix.size()));
        return events;
    }

    // Gives a borrowed pointer, or null when the collection has no such key. It stays usable as
    // long as the collection holds the object, so don't release it or keep it past the contact's
    // removal.
    CT_ContactBaseInfo* Record(const std::string& guid)
    {
        CLiveObject* object = nullptr;
        if (!m_contacts->GetObjectByKey(guid.c_str(), &object))
            return nullptr;
        CT_ContactBaseInfo* const record = ContactRecord(object);
        object->Release(); // the collection keeps its own reference
        return record;
    }
};

TEST_F(ContactHelpersTest, EveryStatusCallFiresAndASignedOutClientStoresOffline)
{
    AddContact(kBob, "0003", "0000");
    SetContactStatus(kBob, "0002");
    EXPECT_EQ(ContactField(kBob, "StatusFlag"), "0000") << "signed out: whatever was passed";

    // With this setting the client counts as signed in, and from here the status passed is the one
    // stored.
    m_app->UserSettings()->SetString("OnlineStatus", "0001", true);
    SetContactStatus(kBob, "0004");
    EXPECT_EQ(ContactField(kBob, "StatusFlag"), "0004");
    SetContactStatus(kBob, "0004");
    SetContactStatus(kBob, "0000");
    EXPECT_EQ(ContactField(kBob, "StatusFlag"), "0000");
    SetContactStatus(kCarol, "0001"); // no contact: nothing fired or stored
    EXPECT_EQ(ContactField(kCarol, "StatusFlag"), std::nullopt);

    // The last digit is 1 only for the step from 0000 to 0004. The signed-out call stored 0000,
    // the second 0004 changed nothing and the last call went offline, so these three give 0.
    EXPECT_EQ(StatusEvents(), (std::vector<std::string>{kBob + " 0", kBob + " 1", kBob + " 0", kBob + " 0"}))
        << "one firing a call, also when nothing changed";
}

TEST_F(ContactHelpersTest, TheOwnGuidInAnyCaseIsRefusedAndAKnownContactKeepsItsNames)
{
    std::string lower = kOwn;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(AddOrUpdateContact(lower, "me", "me", std::nullopt, std::string("0003")), 0);
    EXPECT_EQ(AddOrUpdateContact(kOwn, "me", "me", std::nullopt, std::nullopt), 0);
    EXPECT_EQ(Record(kOwn), nullptr);
    EXPECT_EQ(ContactField(kOwn, "Username"), std::nullopt);

    EXPECT_EQ(AddInvitationContact(kCarol, "carol", "Carol"), 1);
    ASSERT_NE(Record(kCarol), nullptr);
    EXPECT_EQ(ContactField(kCarol, "ThemToMeTypeFlag"), "0003");
    // The fourth argument sets the me-to-them flag and the fifth the them-to-me flag; std::nullopt
    // leaves a flag as it is. So 0002 is taken over here while 0003 from the invitation remains.
    EXPECT_EQ(AddOrUpdateContact(kCarol, "renamed", "Renamed", std::string("0002"), std::nullopt), 1);
    EXPECT_EQ(ContactField(kCarol, "Username"), "carol") << "the names stay";
    EXPECT_EQ(ContactField(kCarol, "ThemToMeTypeFlag"), "0003") << "a flag not given stays";
    EXPECT_TRUE(IsMeToThemType0002(*Record(kCarol)));
}

// A member met in search results is known for the session alone, in memory.
// Made a contact, or given names, the member is stored, and the next session
// still lists the contact.
TEST_F(ContactHelpersTest, AMemberKnownForTheSessionAloneIsStoredOnceMadeAContact)
{
    // The record goes straight into the collection past the contact helpers, so ContactField,
    // which reads the database, finds nothing.
    const auto meetInSearch = [this](const std::string& guid, const std::string& username) {
        auto met = std::make_unique<CT_ContactBaseInfo>();
        met->UserGUID.SetValue(guid);
        met->Username.SetValue(username);
        met->ThemToMeTypeFlag.SetValue("0001");
        met->MeToThemTypeFlag.SetValue("0001");
        met->StatusFlag.SetValue("0001");
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(met)), 0);
        ASSERT_EQ(ContactField(guid, "Username"), std::nullopt) << "nothing stored yet";
    };
    meetInSearch(kCarol, "carol");
    EXPECT_EQ(AddInvitationContact(kCarol, "carol", "Carol"), 1);
    EXPECT_EQ(ContactField(kCarol, "ThemToMeTypeFlag"), "0003");
    EXPECT_EQ(ContactField(kCarol, "Username"), "carol");

    meetInSearch(kBob, "bob");
    // Unlike AddOrUpdateContact on a known contact, this call replaces the names: "bob" in memory
    // becomes "bobby" in the row.
    EXPECT_EQ(AddOrUpdateContactNames(kBob, "bobby", "Bobby"), 1);
    EXPECT_EQ(ContactField(kBob, "Username"), "bobby");
}

TEST_F(ContactHelpersTest, TheDisplayNameIsTheLocalAliasElseTheAliasElseTheUsername)
{
    AddContact(kBob, "0003", "0000");
    CT_ContactBaseInfo* const bob = Record(kBob);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(GetContactDisplayName(kBob), "user-B0B0");
    // Setting the field on the live record is enough: the next lookup sees it without a helper
    // call or a reload.
    bob->Alias.SetValue("Bobby");
    EXPECT_EQ(GetContactDisplayName(kBob), "Bobby");
    bob->LocalAlias.SetValue("Uncle Bob");
    EXPECT_EQ(GetContactDisplayName(kBob), "Uncle Bob");
    EXPECT_EQ(GetContactDisplayName(kCarol), "(Unknown Contact)");
}

} // namespace
} // namespace tulk::test
