/*
 * Sets up what the inbox and invitation tests run against: per-user options with defaults, a
 * database with contacts, and a recorder of fired events. SetUp makes the fake application,
 * indicator and contact collection current for the code under test, and TearDown withdraws them in
 * reverse. The helpers then read or fill the database directly.
 */
#include "tests/ui/people/InboxFixture.h"

#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "core/text/Guid.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "tests/support/RecordFunctions.h"

namespace tulk::test {

InboxTestApplication::InboxTestApplication()
{
    for (const char* name : {"InboxSignalInvite", "InboxSignalComments", "InboxSignalShares"})
        m_user.RegisterDWORD(name, "Application", 1, false);
    for (const char* name : {"InboxSignalContact", "InboxSignalAlbum", "PrivateAlbumsUsed", "PublicAlbumsUsed",
                             "BrowsingBeAnon"})
        m_user.RegisterDWORD(name, "Application", 0, false);
    for (const char* name : {"PrivateAlbumsRemaining", "PublicAlbumsRemaining"})
        m_user.RegisterDWORD(name, "Application", 10, false);
    m_user.RegisterDWORD("ShowAdultContent", "Images", 0, false);
    m_user.RegisterString("Username", "Profile", "ann", false);
    m_user.RegisterString("ScreenName", "Profile", "Ann A.", false);
}

std::uint32_t FiredTexts::Subscribe()
{
    // Called from the constructor's initializer list, so m_event and m_signal must stay declared
    // before m_cookie.
    return m_event.Event()->SubscribeEvent(m_signal.get());
}

FiredTexts::~FiredTexts()
{
    (void)m_event.Event()->Unsubscribe(m_cookie);
}

std::vector<std::vector<std::string>> FiredTexts::Take()
{
    std::vector<std::vector<std::string>> fired;
    // Each popped list belongs to the caller. Its texts are copied out before Release, and the
    // loop ends when the queue gives null.
    while (ArgList* args = m_event.Event()->PopArgs(m_cookie)) {
        fired.push_back(m_read(*args));
        args->Release();
    }
    return fired;
}

void InboxFixture::SetUp()
{
    DispatchFixture::SetUp();
    m_appScope.emplace(m_app);
    m_indicatorScope.emplace(m_indicator);
    ContactCollection.store(m_contacts.get());
}

void InboxFixture::TearDown()
{
    // The global pointer does not own the collection, so it is cleared while m_contacts is still
    // alive.
    ContactCollection.store(nullptr);
    m_indicatorScope.reset();
    m_appScope.reset();
    DispatchFixture::TearDown();
}

std::uint32_t InboxFixture::Option(const char* name)
{
    std::uint32_t value = 0;
    EXPECT_EQ(Settings().GetDWORD(name, value), 1) << name;
    return value;
}

bool InboxFixture::ReadRow(CDBTable& row, const CDBField& key, const std::string& value)
{
    CSimpleSelectCmd read(&row, &key, value);
    // The key must be a text field of this same row: the read fills it, and comparing it
    // afterwards tells a found row from none.
    return RunDbCommandNow(read) && static_cast<const CTextField&>(key).GetValue() == value;
}

int InboxFixture::Rows(const CDBTable& table)
{
    return DB_CountAllRows(&table);
}

void InboxFixture::AddContact(const std::string& guid, const std::string& meToThem)
{
    auto record = std::make_unique<CT_ContactBaseInfo>();
    record->UserGUID.SetValue(guid);
    record->Username.SetValue("user " + guid.substr(0, 1));
    record->Alias.SetValue("alias " + guid.substr(0, 1));
    record->MeToThemTypeFlag.SetValue(meToThem);
    record->ThemToMeTypeFlag.SetValue("0003");
    record->StatusFlag.SetValue("0000");
    // The record is stored first, since the move below hands it to the collection and leaves the
    // pointer null.
    ASSERT_EQ(DB_AddRecord(record.get()), 1);
    ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
}

} // namespace tulk::test
