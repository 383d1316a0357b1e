#pragma once

#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "core/threads/PPL_Event.h"
#include "database/dispatch/GenericCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "netcore/shared/NetworkApplication.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/NullNetworkApplication.h"
#include "tests/support/UserSettingsScope.h"
#include "ui/controls/NamedUiEvent.h"
#include "ui/people/InboxIndicator.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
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
    UserSettingsScope m_identity{m_user};
};

// The contact pane's header and the sound, as counts.
class RecordingInboxIndicator : public IInboxIndicator {
public:
    void ShowUnreadCount(int unread) override { lastUnread = unread; }
    void PlayInboxSound() override { ++sounds; }

    std::atomic<int> lastUnread {-1};
    std::atomic<int> sounds {0};
};

// Every firing of a named event that carries texts, each as its texts read
// through the event's declaration (a list of texts stands for its texts).
class FiredTexts {
public:
    template <class... Args>
    explicit FiredTexts(const UiEvent<EventArgs<Args...>>& event)
        : m_event(event),
          m_read([](const ArgList& args) {
              std::vector<std::string> texts;
              if (const auto values = EventArgs<Args...>::Read(args))
                  std::apply([&texts](const auto&... value) { (Append(texts, value), ...); }, *values);
              return texts;
          }),
          m_cookie(Subscribe())
    {
    }
    ~FiredTexts();
    FiredTexts(const FiredTexts&) = delete;
    FiredTexts& operator=(const FiredTexts&) = delete;

    // What was fired since the last call (handlers fire before they return).
    std::vector<std::vector<std::string>> Take();

private:
    static void Append(std::vector<std::string>& texts, const std::string& text) { texts.push_back(text); }
    static void Append(std::vector<std::string>& texts, const std::vector<std::string>& more)
    {
        texts.insert(texts.end(), more.begin(), more.end());
    }
    std::uint32_t Subscribe();

    const NamedUiEvent& m_event;
    const std::function<std::vector<std::string>(const ArgList&)> m_read;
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
