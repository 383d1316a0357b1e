#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CT_InviteBatch;
class CT_InviteRecord;

// One row of the invitation history as the window shows it.
struct InviteHistoryRow {
    std::string guid; // the BatchGUID of a batch row, the InviteGUID of a recipient's
    std::string date;
    int image = 0;
    std::string name;
    std::string status; // a link starts with ":://", a visited one with "//::"
    std::string account;
    // A batch's stored date as a number (yyyymmddhhmmss), so that the date
    // column sorts by time; 0 for a recipient.
    std::int64_t sortKey = 0;
};

// A change to one shown row that an invitation notice brought.
struct InviteHistoryChange {
    bool batch = false;
    std::string guid;
    std::string status;
    std::optional<std::string> date; // a recipient's new date, when it has one
};

// The invitation history without its window: the batches the member sent
// and the recipients of those the window opened, read in one command each,
// the texts of their rows, and what each "INVITE_UPDATE_NOTIFICATION"
// changes. Runs on the UI thread; every read waits for its own command only.
class CInviteHistorySession {
public:
    // Row images, in the order of the window's image list.
    enum Image { kMemberOnline, kMemberOffline, kUnused, kEmail, kPrivateBatch, kPublicBatch, kPlaceholder };

    CInviteHistorySession();
    ~CInviteHistorySession();
    CInviteHistorySession(const CInviteHistorySession&) = delete;
    CInviteHistorySession& operator=(const CInviteHistorySession&) = delete;

    // Every batch, the latest first (empty when the read failed).
    std::vector<InviteHistoryRow> LoadBatches();
    bool HasBatches() const { return !m_batches.empty(); }
    // The batch's recipients in InviteGUID order, kept for the notices.
    std::vector<InviteHistoryRow> LoadRecipients(const std::string& batchGuid);
    // The batch's album when that is in the local database (else empty,
    // with an empty message) and its personal message.
    struct Details {
        std::string albumGuid;
        std::string message;
    };
    Details BatchDetails(const std::string& batchGuid) const;

    // A click on a batch's status: a published batch becomes visited, in
    // the database and in its row; the web album to open, if any.
    std::optional<std::string> ClickStatus(const std::string& batchGuid, std::string& status);
    // The web album of a published batch, or of the batch of a recipient.
    std::optional<std::string> WebAlbum(const std::string& guid) const;

    // The rows a notice changes: its texts as fired.
    std::vector<InviteHistoryChange> OnNotice(const std::vector<std::string>& texts);

    // Asks, then deletes every recipient and batch row; false when the
    // member said no or there was nothing to clear.
    bool Clear();

    static std::string BatchStatusText(const std::string& status, bool withLink);
    static std::string RecipientStatusText(const CT_InviteRecord& record);
    static std::string RecipientName(const CT_InviteRecord& record);

private:
    InviteHistoryRow BatchRow(const CT_InviteBatch& batch) const;
    InviteHistoryRow RecipientRow(const CT_InviteRecord& record) const;
    std::optional<InviteHistoryChange> RefreshRecipient(const std::string& inviteGuid, const std::string& time);
    std::optional<InviteHistoryChange> RefreshBatch(const std::string& batchGuid);
    std::vector<InviteHistoryChange> MarkRecipientsNotSent(const std::string& batchGuid);

    std::map<std::string, std::unique_ptr<CT_InviteBatch>> m_batches;
    std::map<std::string, std::unique_ptr<CT_InviteRecord>> m_recipients;
};
