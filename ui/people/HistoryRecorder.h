#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ccm {
class message;
}

// Tells the owners of albums and files what this user did with them: one
// peer notice per content and action in a program run, to the owner, or to
// the all-zero client while the user browses anonymously ("BrowsingBeAnon").
// Called on the UI thread and the download threads alike: the memory of what
// was reported has its own lock.
class CHistoryRecorder {
public:
    // Hands one notice to the network for the member.
    using Sender = std::function<void(std::unique_ptr<ccm::message> message, const std::string& peerId)>;

    explicit CHistoryRecorder(Sender send);

    // The process's recorder, sending through the network core.
    static CHistoryRecorder& Instance();

    // Content type and action of the three reports: an album viewed
    // ("0009", "0001"), a file viewed ("0001", "0001"), a file downloaded
    // ("0001", "0002"). The owner is the content's owner's client GUID.
    void RecordUserAction(const std::string& contentType, const std::string& action, const std::string& contentGuid,
                          const std::string& ownerGuid);
    // 1 when either text is empty or the action on the content was reported
    // in this run; otherwise it is remembered as reported now and 0.
    int IsNoticeAlreadySent(const std::string& action, const std::string& contentGuid);
    // One NotifyUserAction to the target; nothing when any text is empty.
    void SendUserAction(const std::string& contentType, const std::string& action, const std::string& contentGuid,
                        const std::string& target);
    // One NotifyContactAction "0001" (added as a contact) to the contact;
    // anonymous browsing sends "Anonymous" for both names.
    void SendContactAction(const std::string& contactGuid);

private:
    Sender m_send;
    std::mutex m_mutex;
    // Content GUID (upper case) and action code to the UTC time of the first report.
    std::map<std::string, std::string> m_sent;
};

void RecordAlbumViewHistory(const std::string& albumGuid, const std::string& ownerGuid);
void RecordImageViewHistory(const std::string& fileGuid, const std::string& ownerGuid);
void RecordFileDownloadHistory(const std::string& fileGuid, const std::string& ownerGuid);
void SendContactAction(const std::string& contactGuid);
