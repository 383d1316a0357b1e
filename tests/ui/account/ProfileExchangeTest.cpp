/*
 * Checks the profile traffic in both directions against the loopback server. Going out, options
 * are set first, a request is built from them and sent, and the server's record of it is compared
 * as one line of text. Coming in, the server is given a profile with "profile_set" commands,
 * AskProfile fetches it, and ApplyReceivedProfile puts it into a contact's row or, for the own
 * GUID, into the options. Two requests are also built from a store with nothing registered, to fix
 * what an unreadable option turns into.
 */
#include "core/text/TextFormat.h"
#include "database/tables/Tables.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerLookupMessages.h"
#include "protocol/ProfileMessages.h"
#include "netcore/requests/ProfileRequests.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/WaitFor.h"
#include "tests/ui/account/ProfileServerFixture.h"
#include "ui/account/ProfileExchange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tulk::test;

namespace {

class ProfileExchangeTest : public ProfileServerFixture {
protected:
    // The member's profile as the server answers "GetPeerProfile".
    ProfileValues AskProfile(const std::string& guid)
    {
        csm::message request;
        request.request = std::make_unique<csm::request>();
        request.request->Add<csm::GetPeerProfile>().PeerGUID = guid;
        const auto reply = Exchange(request);
        const auto* profile = reply->response ? reply->response->Get<csm::GetPeerProfileResponse>() : nullptr;
        EXPECT_NE(profile, nullptr);
        // Field and Value are copied into new objects because the reply owns the profile and ends
        // with this function. Without a response the check above is recorded as failed, the loop
        // is skipped and the list stays empty.
        ProfileValues values;
        for (std::size_t i = 0; profile && i < profile->Values.size(); ++i) {
            values.push_back(std::make_unique<csm::ProfileValue>());
            values.back()->Field = profile->Values[i]->Field;
            values.back()->Value = profile->Values[i]->Value;
        }
        return values;
    }

    void SetBirthday(std::uint16_t year, std::uint16_t month, std::uint16_t day)
    {
        // The whole structure is stored as bytes, and the last test reads it back with the same
        // size. Only the date is set here; the time of day comes out as 00:00:00 in the expected
        // texts.
        SystemTime time;
        time.wYear = year;
        time.wMonth = month;
        time.wDay = day;
        m_settings.SetBinary("UserBirthday", &time, sizeof time, true);
    }
};

} // namespace

// The server receives the eight fields in its order: an empty option sends
// no Value at all, the birthday its text and the gender its letter.
TEST_F(ProfileExchangeTest, SetProfileReachesTheServerInItsOrderAndForms)
{
    // UserCity and UserEmail keep their registered empty default, so City and Email appear in the
    // record as bare names without "=".
    m_settings.SetString("UserFullName", "Ann Lee", true);
    m_settings.SetString("UserCountry", "UK", true);
    m_settings.SetString("UserBio", "Photos & hills", true);
    m_settings.SetString("UserURL", "https://ann.example/", true);
    // 3 has no letter, so the field goes out as a single blank and the recorded line ends in
    // "Gender= ".
    m_settings.SetDWORD("UserGender", 3, true);
    SetBirthday(1999, 7, 4);
    (void)Exchange(*BuildSetProfileRequest(m_settings));
    EXPECT_EQ(Recorded("SetProfile", "values"), "Name=Ann Lee|City|Country=UK|Bio=Photos & hills|Email|"
                                                 "Website=https://ann.example/|Birthdate=19990704 00:00:00|Gender= ");

    const std::vector<std::pair<std::uint32_t, std::string>> genders{{1, "F"}, {2, "M"}, {0, " "}, {7, " "}};
    for (const auto& [stored, sent] : genders) {
        m_settings.SetDWORD("UserGender", stored, true);
        const auto request = BuildSetProfileRequest(m_settings);
        const auto& values = request->request->Get<csm::SetProfile>()->Values;
        ASSERT_EQ(values.size(), 8u);
        EXPECT_EQ(values[7]->Field, "Gender");
        EXPECT_EQ(values[7]->Value, std::optional<std::string>(sent)) << stored;
    }
    CLiveOption bare; // no gender, no birthday to read: neither has a Value
    const auto request = BuildSetProfileRequest(bare);
    const auto& values = request->request->Get<csm::SetProfile>()->Values;
    ASSERT_EQ(values.size(), 8u);
    // Index 6 is Birthdate and 7 is Gender, as in the recorded line above. A missing option leaves
    // Value out, while a stored 0 sent a blank.
    EXPECT_FALSE(values[6]->Value.has_value());
    EXPECT_FALSE(values[7]->Value.has_value());
}

TEST_F(ProfileExchangeTest, IdentityGoesWithEveryElementInItsOrder)
{
    m_settings.SetString("ScreenName", "Ann", true);
    m_settings.SetString("EmailAddress", "ann@example.org", true);
    m_settings.SetString("IPAddress", "127.0.0.2", true);
    m_settings.SetString("PublicKey", "KEY", true);
    m_settings.SetString("ISOLanguage", "en", true);
    m_settings.SetString("ISOCountry", "GB", true);
    m_settings.SetDWORD("ConnectionType", 2, true);
    m_settings.SetDWORD("ShowAdultContent", 1, true);
    // This one port fills both ExternalPort and InternalPort. Version comes from the default the
    // fixture registers, and Password from the second argument below, not from the "Password"
    // option.
    m_settings.SetDWORD("ListenPort", 4100, true);
    (void)Exchange(*BuildUpdateNetworkIdentityRequest(m_settings, "pw"));
    EXPECT_EQ(Recorded("UpdateNetworkIdentity", "identity"),
              "Version=2.0.0.1|Alias=Ann|Email=ann@example.org|Password=pw|IPAddress=127.0.0.2|PublicKey=KEY|"
              "Speed=0002|ISOLanguage=en|ISOCountry=GB|AcceptsAdultMaterial=true|ExternalPort=4100|"
              "InternalPort=4100");

    CLiveOption bare; // nothing readable: empty texts and zeros
    const auto request = BuildUpdateNetworkIdentityRequest(bare, "");
    const auto* identity = request->request->Get<csm::UpdateNetworkIdentity>();
    EXPECT_EQ(identity->Speed, "0000");
    EXPECT_EQ(identity->Alias, "");
    EXPECT_FALSE(identity->AcceptsAdultMaterial);
    EXPECT_EQ(identity->InternalPort, 0);
}

// A contact's answer fills its columns (stored and reported), an empty
// answer clears them, and an answer for no contact is dropped.
TEST_F(ProfileExchangeTest, AContactsProfileIsStoredAndAnEmptyOneClearsIt)
{
    AddContact(kAnn, "ann", "Ann");
    // Made after the contact was added, so that adding is not among the changes it takes.
    ChangeRecorder changes(*m_contacts);
    for (const char* line : {"profile_set %s Name Ann Lee", "profile_set %s City Leeds", "profile_set %s Gender F",
                             "profile_set %s Birthdate 19990704 00:00:00", "profile_set %s Website https://a.example/"})
        Command(FormatString(line, kAnn));
    ApplyReceivedProfile(m_settings, kAnn, AskProfile(kAnn));
    auto stored = StoredContact(kAnn);
    EXPECT_EQ(stored->FullName.GetValue(), "Ann Lee");
    EXPECT_EQ(stored->City.GetValue(), "Leeds");
    EXPECT_EQ(stored->GenderFlag.GetValue(), "F");
    EXPECT_EQ(stored->Birthday.GetValue(), "19990704 00:00:00");
    EXPECT_EQ(stored->Website.GetValue(), "https://a.example/");
    EXPECT_EQ(stored->Bio.GetValue(), "");
    // Take empties the recorder: the check after "profile_clear" then sees only the changes of the
    // second answer.
    EXPECT_FALSE(changes.Take().empty()) << "the contact's windows hear of it";

    Command(FormatString("profile_clear %s", kAnn));
    ApplyReceivedProfile(m_settings, kAnn, AskProfile(kAnn));
    stored = StoredContact(kAnn);
    for (const CTextField* column : std::vector<const CTextField*>{&stored->FullName, &stored->City, &stored->GenderFlag, &stored->Birthday,
                                     &stored->Website})
        EXPECT_EQ(column->GetValue(), "");
    EXPECT_FALSE(changes.Take().empty());

    // The profile is asked in the server's field order.
    RequestPeerProfile(kAnn);
    // The call above does not wait for the request, so the server's record is polled until the
    // field list shows up.
    EXPECT_TRUE(WaitFor([] {
        return Recorded("GetPeerProfile", "fields") == "Name,City,Country,Birthdate,Gender,Bio,Email,Website";
    }));

    const std::string stranger = "0A000000000000000000000000000009";
    // The server does hold a profile for this GUID, so the answer has a City and is dropped for
    // want of a contact, not for being empty.
    Command("profile_set " + stranger + " City Oslo");
    ApplyReceivedProfile(m_settings, stranger, AskProfile(stranger));
    // StoredContact expects the read to succeed even without a row, so a missing row shows as an
    // empty UserGUID.
    EXPECT_EQ(StoredContact(stranger)->UserGUID.GetValue(), "") << "no row is made for a stranger";
    EXPECT_TRUE(changes.Take().empty());
}

// The own answer goes to the settings: the gender only as "M" or "F", a
// missing field empties its option, and the birthday stays the member's.
TEST_F(ProfileExchangeTest, TheOwnProfileKeepsTheBirthdayAndReadsTheGenderExactly)
{
    SetBirthday(1980, 1, 2);
    // Oslo and 2 are there to be replaced: the server is given no City and a gender that is not
    // accepted.
    m_settings.SetString("UserCity", "Oslo", true);
    m_settings.SetDWORD("UserGender", 2, true);
    for (const char* line : {"profile_set %s Name Own Name", "profile_set %s Gender f",
                             "profile_set %s Birthdate 20011111 00:00:00", "profile_set %s Bio hi"})
        Command(FormatString(line, kOwn));
    ApplyReceivedProfile(m_settings, kOwn, AskProfile(kOwn));
    EXPECT_EQ(Text("UserFullName"), "Own Name");
    EXPECT_EQ(Text("UserBio"), "hi");
    EXPECT_EQ(Text("UserCity"), "");
    // Starts at 9, a value no step here stores, so the 0 below must have been read from the
    // option.
    std::uint32_t gender = 9;
    ASSERT_EQ(m_settings.GetDWORD("UserGender", gender), 1);
    EXPECT_EQ(gender, 0u) << "a lower-case letter is no gender";
    SystemTime birthday;
    ASSERT_EQ(m_settings.GetBinary("UserBirthday", &birthday, sizeof birthday), 1);
    EXPECT_EQ(FormatSystemTime(birthday), "19800102 00:00:00");
}
