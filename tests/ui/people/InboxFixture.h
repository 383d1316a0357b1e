#pragma once

#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "core/threads/PPL_Event.h"
#include "database/dispatch/GenericCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "netcore/NetworkApplication.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/NullNetworkApplication.h"
#include "ui/controls/NamedUiEvent.h"
#include "ui/people/InboxIndicator.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDBField;
class CDBTable;

namespace tulk::test {

// The application as the inbox and history code sees it: the per-user
// options it reads (registered with their defaults) and nothing else.
class InboxTestApplication : public NullNetworkApplication {
public:
    InboxTestApplication();

    CLiveOption* UserSettings() override { return &m_user; }

private:
    CLiveOption m_user;
};

// The contact pane's header and the sound, as counts.
class RecordingInboxIndicator : public IInboxIndicator {
public:
    void ShowUnreadCount(int unread) override { lastUnread = unread; }
    void PlayInboxSound() override { ++sounds; }

    std::atomic<int> lastUnread {-1};
    std::atomic<int> sounds {0};
};

// Every firing of a named event, each as its owned texts (or owned keys).
class FiredTexts {
public:
    enum class Owned { Texts, Keys };
    explicit FiredTexts(const NamedUiEvent& event, Owned owned = Owned::Texts);
    ~FiredTexts();
    FiredTexts(const FiredTexts&) = delete;
    FiredTexts& operator=(const FiredTexts&) = delete;

    // What was fired since the last call (handlers fire before they return).
    std::vector<std::vector<std::string>> Take();

private:
    const NamedUiEvent& m_event;
    const Owned m_owned;
    std::unique_ptr<PPL_Event> m_signal {PPL_CreateEvent(false, false)};
    std::uint32_t m_cookie;
};

// A profile's real main database, the fake application and indicator made
// current, and the session's contact collection.
class InboxFixture : public DispatchFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    CLiveOption& Settings() { return *m_app.UserSettings(); }
    std::uint32_t Option(const char* name);
    // The first row whose key column holds the value; false when none.
    static bool ReadRow(CDBTable& row, const CDBField& key, const std::string& value);
    static int Rows(const CDBTable& table);
    // A contact mirrored in the collection.
    void AddContact(const std::string& guid, const std::string& meToThem);

    InboxTestApplication m_app;
    RecordingInboxIndicator m_indicator;
    std::optional<CurrentInstance<INetworkApplication>::Scope> m_appScope;
    std::optional<CurrentInstance<IInboxIndicator>::Scope> m_indicatorScope;
    const std::unique_ptr<CSelfManagedCollection> m_contacts {CSelfManagedCollection::Create("Contacts")};
};

} // namespace tulk::test
