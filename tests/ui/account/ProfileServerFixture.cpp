/*
 * Sets up and clears what the profile tests share: the options, the contact collection, and
 * requests over the base fixture's core. SetUp lets the base finish first, then registers the
 * options before a test sets them. AddContact writes to both the database and the collection,
 * StoredContact reads the database alone, and Exchange sends one request and hands back its
 * answer.
 */
#include "tests/ui/account/ProfileServerFixture.h"

#include "database/dispatch/DBFrontEnd.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/VadroNetCore.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/LiveJpegEncoder.h"
#include "protocol/CsmMessage.h"
#include "tests/support/CoreServerExchange.h"

#include <cstdint>

namespace tulk::test {

void ProfileServerFixture::SetUp()
{
    LoopbackCoreFixture::SetUp();
    // A fatal failure in the base only returns from the base's SetUp, so it has to be asked for
    // here.
    if (HasFatalFailure())
        return;
    for (const char* name : {"ClientGUID", "AvatarFileGUID", "AvatarMD5", "UserFullName", "UserCity", "UserCountry",
                             "UserBio", "UserEmail", "UserURL", "ScreenName", "EmailAddress", "Password", "IPAddress",
                             "PublicKey", "ISOLanguage", "ISOCountry"})
        m_settings.RegisterString(name, "Profile", "", false);
    m_settings.RegisterString("Version", "Network", "2.0.0.1", false);
    for (const char* name : {"UserGender", "ConnectionType", "ShowAdultContent", "ListenPort"})
        m_settings.RegisterDWORD(name, "Profile", 0, false);
    m_settings.Register("UserBirthday", "Profile", CLiveOption::OPTION_BINARY, 0);
    m_settings.SetString("ClientGUID", kOwn, true);
    ContactCollection = m_contacts.get();
}

void ProfileServerFixture::TearDown()
{
    // The collection lives until the fixture is destroyed, after TearDown, so the global pointer
    // is cleared first and does not outlast it.
    ContactCollection = nullptr;
    LoopbackCoreFixture::TearDown();
}

void ProfileServerFixture::AddContact(const std::string& guid, const std::string& username, const std::string& alias)
{
    auto record = std::make_unique<CT_ContactBaseInfo>();
    record->UserGUID.SetValue(guid);
    record->Username.SetValue(username);
    record->Alias.SetValue(alias);
    record->MeToThemTypeFlag.SetValue("0001");
    record->ThemToMeTypeFlag.SetValue("0002");
    // The row is written while the record is still owned here; the next line moves it into the
    // collection's object.
    ASSERT_TRUE(DB_AddContactInfoNow(record.get()));
    ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
}

std::unique_ptr<CT_ContactBaseInfo> ProfileServerFixture::StoredContact(const std::string& guid)
{
    auto stored = std::make_unique<CT_ContactBaseInfo>();
    EXPECT_TRUE(DB_GetContactInfo(guid, stored.get()));
    return stored;
}

std::unique_ptr<csm::message> ProfileServerFixture::Exchange(const csm::message& request)
{
    auto reply = std::make_unique<csm::message>();
    CoreServerExchange exchange(Core());
    EXPECT_EQ(exchange.Exchange(request, *reply), VNC_OK);
    return reply;
}

std::string ProfileServerFixture::Text(const char* option)
{
    std::string text;
    // The fallback text tells an option that cannot be read from one that is empty.
    return m_settings.GetStdString(option, text) != 0 ? text : "(unreadable)";
}

std::string FlatJpegBytes(int width, int height, int shade)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* const pixel = bitmap.Pixel(x, y);
            // Three equal bytes give a grey whatever their order. The cast keeps the low eight
            // bits, so a shade of 300 would be stored as 44.
            pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(shade);
            pixel[3] = 255;
        }
    }
    std::size_t size = 0;
    CLiveJpegEncoder encoder;
    const MallocBytes bytes = encoder.Encode(bitmap, size);
    EXPECT_TRUE(bytes);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), size) : std::string();
}

} // namespace tulk::test
