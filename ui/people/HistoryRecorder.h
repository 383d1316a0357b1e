#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class Clock;
namespace ccm {
class message;
}

// Tells the owners of albums and files what this user did with them: one
// peer notice per content and action and visit, to the owner, or to the
// all-zero client while the user browses anonymously ("BrowsingBeAnon").
// The windows ask again and again while one picture, album or film is shown;
// what comes within a quiet period of the last report is the same visit and
// goes unreported, what comes later is a new view. Called on the UI thread
// and the download threads alike: the memory of what was reported has its
// own lock.
class CHistoryRecorder {
public:
    // Hands one notice to the network for the member.
    using Sender = std::function<void(std::unique_ptr<ccm::message> message, const std::string& peerId)>;

    // A report keeps the same action on the same content quiet this long.
    static constexpr std::chrono::seconds kQuietPeriod {60};

    // Sends through the network core.
    explicit CHistoryRecorder(Clock& clock);
    CHistoryRecorder(Sender send, Clock& clock);

    // The recorder made current (CurrentInstance), else the process's own,
    // sending through the network core on the real clock.
    static CHistoryRecorder& Instance();

    // Content type and action of the three reports: an album viewed
    // ("0009", "0001"), a file viewed ("0001", "0001"), a file downloaded
    // ("0001", "0002"). The owner is the content's owner's client GUID.
    void RecordUserAction(const std::string& contentType, const std::string& action, const std::string& contentGuid,
                          const std::string& ownerGuid);
    // 1 when either text is empty or the action on the content was reported
    // within the quiet period; otherwise it is remembered as reported now and 0.
    int IsNoticeAlreadySent(const std::string& action, const std::string& contentGuid);
    // One NotifyUserAction to the target; nothing when any text is empty.
    void SendUserAction(const std::string& contentType, const std::string& action, const std::string& contentGuid,
                        const std::string& target);
    // One NotifyContactAction "0001" (added as a contact) to the contact;
    // anonymous browsing sends "Anonymous" for both names.
    void SendContactAction(const std::string& contactGuid);

private:
    Sender m_send;
    Clock& m_clock;
    std::mutex m_mutex;
    // Content GUID (upper case) and action code to the time of the last report.
    std::map<std::string, std::chrono::steady_clock::time_point> m_sent;
};

void RecordAlbumViewHistory(const std::string& albumGuid, const std::string& ownerGuid);
void RecordImageViewHistory(const std::string& fileGuid, const std::string& ownerGuid);
void RecordFileDownloadHistory(const std::string& fileGuid, const std::string& ownerGuid);
void SendContactAction(const std::string& contactGuid);
