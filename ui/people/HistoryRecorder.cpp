/*
 * Builds the peer notices that tell other members of views, downloads and added contacts, and
 * holds back repeats of the first two. The free Record functions at the end supply the type and
 * action codes and go through Instance() to RecordUserAction, which picks the target, asks
 * IsNoticeAlreadySent and then calls SendUserAction. SendContactAction takes its own path without
 * a repeat check. Both paths end in m_send, the network core unless the creator passed another
 * Sender. The lock covers the map of reported actions and is released before a message is built or
 * sent.
 */
#include "ui/people/HistoryRecorder.h"

#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/threads/Clock.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/shared/NetworkApplication.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerChatMessages.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

namespace {

constexpr const char* kAnonymousClient = "00000000000000000000000000000000";
constexpr int kNoticeTimeoutSeconds = 60;

// Read again for each notice, so a changed option counts from the next one. Without settings the 0
// stands and the user is not anonymous.
bool BrowsingAnonymously()
{
    std::uint32_t anonymous = 0;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD("BrowsingBeAnon", anonymous);
    return anonymous != 0;
}

std::string ProfileText(const char* name)
{
    std::string value;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetStdString(name, value);
    return value;
}

// GUIDs name the same member or content whatever their letter case.
std::string GuidKeyText(const std::string& guid)
{
    std::string key = guid.substr(0, 32);
    // The characters pass as unsigned char because toupper is undefined for the negative values a
    // signed char can hold.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

void SendThroughCore(std::unique_ptr<ccm::message> message, const std::string& peerId)
{
    // An owner who does not answer in time gets the notice through the
    // server, at his next sign-in if he is away.
    (void)SendClientMessage(std::move(message), peerId, GetClientResponseEvent(), true, kNoticeTimeoutSeconds);
}

} // namespace

CHistoryRecorder::CHistoryRecorder(Clock& clock) : CHistoryRecorder(&SendThroughCore, clock) {}

CHistoryRecorder::CHistoryRecorder(Sender send, Clock& clock) : m_send(std::move(send)), m_clock(clock) {}

CHistoryRecorder& CHistoryRecorder::Instance()
{
    // Asked on each call, so a recorder made current later takes over from the static one. The
    // static is built at the first call that finds none, and the language makes that safe when
    // several threads arrive together.
    if (CHistoryRecorder* const current = CurrentInstance<CHistoryRecorder>::Get())
        return *current;
    static CHistoryRecorder recorder(Clock::Real());
    return recorder;
}

void CHistoryRecorder::RecordUserAction(const std::string& contentType, const std::string& action,
                                        const std::string& contentGuid, const std::string& ownerGuid)
{
    const std::string target = BrowsingAnonymously() ? std::string(kAnonymousClient) : ownerGuid;
    // Remembered before the send and whoever the target is, so that the
    // rest of this visit is not reported again.
    if (IsNoticeAlreadySent(action, contentGuid) == 0)
        SendUserAction(contentType, action, contentGuid, target);
}

int CHistoryRecorder::IsNoticeAlreadySent(const std::string& action, const std::string& contentGuid)
{
    // 1 means "do not send" to RecordUserAction, so an empty text stops the report and never
    // becomes a key.
    if (action.empty() || contentGuid.empty())
        return 1;
    const Clock::TimePoint now = m_clock.Now();
    const std::lock_guard lock(m_mutex);
    // One lookup both tests and inserts: try_emplace leaves the time of an existing entry
    // untouched, which the comparison below needs.
    const auto [entry, fresh] = m_sent.try_emplace(GuidKeyText(contentGuid) + action, now);
    // A quiet ask does not move the stored time. With asks every 10 seconds from 0, those at 10 to
    // 50 are held back and the one at 60 is reported, as 60 is no longer below the period.
    if (!fresh && now - entry->second < kQuietPeriod)
        return 1;
    entry->second = now;
    return 0;
}

void CHistoryRecorder::SendUserAction(const std::string& contentType, const std::string& action,
                                      const std::string& contentGuid, const std::string& target)
{
    if (contentType.empty() || action.empty() || contentGuid.empty() || target.empty())
        return;
    auto message = std::make_unique<ccm::message>();
    message->request = std::make_unique<ccm::request>();
    auto item = std::make_unique<ccm::UserAction>();
    item->ContentType = contentType;
    item->ContentGUID = contentGuid;
    item->ActionCode = action;
    item->UserName = ProfileText("Username");
    item->Alias = ProfileText("ScreenName");
    message->request->Add<ccm::NotifyUserAction>().UserActions.push_back(std::move(item));
    m_send(std::move(message), target.substr(0, 32));
}

void CHistoryRecorder::SendContactAction(const std::string& contactGuid)
{
    if (contactGuid.empty())
        return;
    auto message = std::make_unique<ccm::message>();
    message->request = std::make_unique<ccm::request>();
    auto item = std::make_unique<ccm::ContactAction>();
    item->ActionType = "0001";
    // Anonymous browsing hides the names here but keeps the real contact as target, unlike
    // RecordUserAction, which swaps the target and leaves the names.
    if (BrowsingAnonymously()) {
        item->UserName = LoadStringResource(IDS_ANONYMOUS).value_or(std::string());
        item->Alias = item->UserName;
    } else {
        item->UserName = ProfileText("Username");
        item->Alias = ProfileText("ScreenName");
    }
    message->request->Add<ccm::NotifyContactAction>().ContactActions.push_back(std::move(item));
    m_send(std::move(message), contactGuid.substr(0, 32));
}

void RecordAlbumViewHistory(const std::string& albumGuid, const std::string& ownerGuid)
{
    CHistoryRecorder::Instance().RecordUserAction("0009", "0001", albumGuid, ownerGuid);
}

void RecordImageViewHistory(const std::string& fileGuid, const std::string& ownerGuid)
{
    CHistoryRecorder::Instance().RecordUserAction("0001", "0001", fileGuid, ownerGuid);
}

void RecordFileDownloadHistory(const std::string& fileGuid, const std::string& ownerGuid)
{
    // The action code is part of the key, so a download is reported even right after a view of the
    // same file.
    CHistoryRecorder::Instance().RecordUserAction("0001", "0002", fileGuid, ownerGuid);
}

void SendContactAction(const std::string& contactGuid)
{
    CHistoryRecorder::Instance().SendContactAction(contactGuid);
}
