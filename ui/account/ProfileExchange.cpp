/*
 * Translates between the member's option store and the server's profile messages, in both
 * directions. The builders fill a new request from the settings and the senders pass it to the
 * network core. A received profile becomes a map of field names to values, which goes to the
 * settings when the GUID is the member's own, and otherwise to the contact's live record, then its
 * database row, then a change notice. Server names such as "Website" and option names such as
 * "UserURL" are paired by hand in each direction, so a changed pair must be changed in both.
 */
#include "ui/account/ProfileExchange.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/text/TextFormat.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/SendFunctions.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerLookupMessages.h"
#include "protocol/ProfileMessages.h"
#include "ui/people/ProfileFields.h"

#include <cstdint>
#include <optional>

namespace {

// The inner request is created here because the builders call Add on it straight away.
std::unique_ptr<csm::message> NewRequest()
{
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    return message;
}

// Null entries are skipped, so a list with gaps is accepted.
ProfileMap MapOf(const ProfileValues& values)
{
    ProfileMap map;
    for (const auto& value : values) {
        if (value)
            map[value->Field] = value->Value; // a later entry replaces an earlier one
    }
    return map;
}

// A failed read gives 0 whatever the call left in `value`; a stored 0 and a missing option look
// the same to the caller.
std::uint32_t Number(CLiveOption& settings, const char* name)
{
    std::uint32_t value = 0;
    return settings.GetDWORD(name, value) != 0 ? value : 0;
}

// The size is asked first, so that stored data of another length is refused instead of filling the
// structure in part. The empty result lets the request tell a missing birthday from a formatted
// one.
std::optional<std::string> BirthdateValue(CLiveOption& settings)
{
    SystemTime time;
    std::uint32_t length = 0;
    if (settings.GetBinarySize("UserBirthday", length) == 0 || length != sizeof time
        || settings.GetBinary("UserBirthday", &time, sizeof time) == 0)
        return std::nullopt;
    return FormatSystemTime(time);
}

std::optional<std::string> GenderValue(CLiveOption& settings)
{
    std::uint32_t gender = 0;
    if (settings.GetDWORD("UserGender", gender) == 0)
        return std::nullopt;
    // 1 goes out as "F", 2 as "M" and any other stored number as one space, while a missing option
    // gives no value at all. ApplyOwnProfile holds the reverse mapping and must stay in step.
    return gender == 1 ? "F" : gender == 2 ? "M" : " ";
}

} // namespace

std::unique_ptr<csm::message> BuildSetProfileRequest(CLiveOption& settings)
{
    auto message = NewRequest();
    // A reference into the request that `message` owns; the entries are sent in the order they are
    // pushed.
    auto& values = message->request->Add<csm::SetProfile>().Values;
    values.push_back(NewProfileValueFromOption(settings, "UserFullName", "Name"));
    values.push_back(NewProfileValueFromOption(settings, "UserCity", "City"));
    values.push_back(NewProfileValueFromOption(settings, "UserCountry", "Country"));
    values.push_back(NewProfileValueFromOption(settings, "UserBio", "Bio"));
    values.push_back(NewProfileValueFromOption(settings, "UserEmail", "Email"));
    values.push_back(NewProfileValueFromOption(settings, "UserURL", "Website"));
    values.push_back(NewProfileValue("Birthdate", BirthdateValue(settings)));
    values.push_back(NewProfileValue("Gender", GenderValue(settings)));
    return message;
}

std::unique_ptr<csm::message> BuildUpdateNetworkIdentityRequest(CLiveOption& settings, const std::string& password)
{
    auto message = NewRequest();
    auto& identity = message->request->Add<csm::UpdateNetworkIdentity>();
    identity.Version = GetOptionText(settings, "Version");
    identity.Alias = GetOptionText(settings, "ScreenName");
    identity.Email = GetOptionText(settings, "EmailAddress");
    identity.Password = password;
    identity.IPAddress = GetOptionText(settings, "IPAddress");
    identity.PublicKey = GetOptionText(settings, "PublicKey");
    // Padded to four digits: a connection type of 2 is sent as "0002", an unreadable one as
    // "0000".
    identity.Speed = FormatString("%04d", static_cast<int>(Number(settings, "ConnectionType")));
    identity.ISOLanguage = GetOptionText(settings, "ISOLanguage");
    identity.ISOCountry = GetOptionText(settings, "ISOCountry");
    identity.AcceptsAdultMaterial = Number(settings, "ShowAdultContent") != 0;
    identity.ExternalPort = static_cast<std::int32_t>(Number(settings, "ListenPort"));
    // Both ports come from the one "ListenPort" option.
    identity.InternalPort = identity.ExternalPort;
    return message;
}

bool SendSetProfile(CLiveOption& settings, CLiveEvent* replyEvent)
{
    return SendServerMessage(BuildSetProfileRequest(settings), replyEvent);
}

bool SendUpdateNetworkIdentity(CLiveOption& settings, const std::string& password, CLiveEvent* replyEvent)
{
    return SendServerMessage(BuildUpdateNetworkIdentityRequest(settings, password), replyEvent);
}

void ApplyReceivedProfile(CLiveOption& settings, const std::string& peerGuid, const ProfileValues& values)
{
    // An exact comparison, so upper and lower case count as different.
    if (peerGuid == GetOptionText(settings, "ClientGUID")) {
        ApplyOwnProfile(settings, values);
        return;
    }
    CLiveObjectPtr<CLiveObject> contact;
    // Attach takes over the reference the lookup returned, and the pointer releases it on each way
    // out. `record` lies inside that object, so `contact` has to live until the row is written.
    contact.Attach(FindContactObject(peerGuid.c_str()));
    CT_ContactBaseInfo* const record = ContactRecord(contact.get());
    if (!record)
        return;
    const ProfileMap profile = MapOf(values);
    bool changed = false;
    UpdateFieldFromProfileMap(profile, "Name", record->FullName, changed);
    UpdateFieldFromProfileMap(profile, "City", record->City, changed);
    UpdateFieldFromProfileMap(profile, "Country", record->Country, changed);
    UpdateFieldFromProfileMap(profile, "Birthdate", record->Birthday, changed);
    UpdateFieldFromProfileMap(profile, "Gender", record->GenderFlag, changed);
    UpdateFieldFromProfileMap(profile, "Bio", record->Bio, changed);
    UpdateFieldFromProfileMap(profile, "Email", record->Email, changed);
    UpdateFieldFromProfileMap(profile, "Website", record->Website, changed);
    // The row and the windows hear of every answer, changed or not.
    (void)DB_UpdateContactInfoNow(record);
    // Comes after the write, so that a listener reading the row on this notice does not run ahead
    // of it. The write's result is not consulted.
    NotifyContactChanged(peerGuid);
}

void ApplyOwnProfile(CLiveOption& settings, const ProfileValues& values)
{
    const ProfileMap profile = MapOf(values);
    SetOptionFromProfileMap(profile, "Name", settings, "UserFullName");
    SetOptionFromProfileMap(profile, "City", settings, "UserCity");
    SetOptionFromProfileMap(profile, "Country", settings, "UserCountry");
    SetOptionFromProfileMap(profile, "Bio", settings, "UserBio");
    SetOptionFromProfileMap(profile, "Email", settings, "UserEmail");
    SetOptionFromProfileMap(profile, "Website", settings, "UserURL");
    // Looked up by hand, as the option holds a number and not the letter. A missing field, a space
    // or any other text is stored as 0, which GenderValue later sends as a space.
    const auto gender = profile.find("Gender");
    const std::string letter = gender != profile.end() ? gender->second : std::string();
    settings.SetDWORD("UserGender", letter == "M" ? 2u : letter == "F" ? 1u : 0u, false);
}
