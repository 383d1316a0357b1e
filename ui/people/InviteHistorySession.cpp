/*
 * Loads invitation batches and their recipients as history rows, keeps copies of the records in
 * memory by GUID, and turns update events into changes of single rows. A batch has to be loaded
 * before its details, a click or a notice can find it; recipients are added batch by batch.
 * Fetched database objects do not leave the command that read them, only copies do. Where a
 * decision must be current, such as opening the web album, the batch is read again rather than
 * taken from memory.
 */
#include "ui/people/InviteHistorySession.h"

#include "core/live/CacheStringToPtr.h"
#include "core/live/Object.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/AsciiText.h"
#include "core/text/HistoryStringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/inbox/InvitationCmds.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/OnlineStatus.h"
#include "ui/people/BatchGuidToContainedPtrs.h"

#include <algorithm>
#include <utility>

namespace {

// Marks that BatchStatusText puts before the text of a published batch: the first while the album
// is unvisited, the second once it has been visited.
constexpr const char* kLinkPrefix = ":://";
constexpr const char* kVisitedPrefix = "//::";
constexpr const char* kPublished = "0002";
constexpr const char* kVisited = "1002";
constexpr const char* kMemberType = "0002";
constexpr const char* kEmailType = "0001";
// ApplyRecipientStatus stores -99 and MarkRecipientsNotSent stores -98 in the field that otherwise
// counts deliveries, so both must stay below zero.
constexpr int kDeliveryFailed = -99;
constexpr int kNotSent = -98;

// The batches of one read, owned until they are copied out.
class BatchReadPtrs : public CCacheStringToPtr {
public:
    // The objects must be freed in this destructor: once it has run, a virtual call from the base
    // no longer reaches this RemoveAll.
    ~BatchReadPtrs() override { BatchReadPtrs::RemoveAll(); }
    void RemoveAll() override { DeleteObjects(); }
};

template <class Record>
std::unique_ptr<Record> CopyOf(const Record& record)
{
    // The copy belongs to the caller and outlives the map that owns the original.
    auto copy = std::make_unique<Record>();
    (void)record.CopyTo(*copy);
    return copy;
}

// The stored batch; null when there is none. Runs inside a command.
std::unique_ptr<CT_InviteBatch> ReadBatchIn(CLiveDB& database, const std::string& batchGuid)
{
    auto batch = std::make_unique<CT_InviteBatch>();
    CGetBatchInviteCmd read(batchGuid, batch.get());
    // A successful Execute is not enough, the GUID must match as well. For an empty GUID the read
    // is not even tried.
    if (batchGuid.empty() || read.Execute(database) == 0 || batch->BatchGUID.GetValue() != batchGuid)
        return nullptr;
    return batch;
}

bool IsPublished(const std::string& status)
{
    // A visited album is still published, so both statuses lead to its web page.
    return status == kPublished || status == kVisited;
}

std::string Arg(const std::vector<std::string>& texts, std::size_t index)
{
    // Events differ in length: the expiry event has three texts, so index 3 gives an empty text
    // instead of reading past the end.
    return index < texts.size() ? texts[index] : std::string();
}

} // namespace

CInviteHistorySession::CInviteHistorySession() = default;
CInviteHistorySession::~CInviteHistorySession() = default;

std::vector<InviteHistoryRow> CInviteHistorySession::LoadBatches()
{
    m_batches.clear();
    const auto readAll = [](CLiveDB& database) {
        // Freed together with its records when the lambda returns, which is why copies are handed
        // out.
        BatchReadPtrs batches;
        CFetchAllBatchesCmd fetch(&batches);
        (void)fetch.Execute(database);
        std::vector<std::unique_ptr<CT_InviteBatch>> copies;
        for (const auto& [guid, value] : batches.Map())
            if (const auto* record = ObjectAs<const CT_InviteBatch>(value))
                copies.push_back(CopyOf(*record));
        return copies;
    };
    std::vector<std::unique_ptr<CT_InviteBatch>> read =
        DB_Call(readAll).value_or(std::vector<std::unique_ptr<CT_InviteBatch>>());
    // The latest first: the stored dates sort as text.
    std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) {
        // The greater date goes first; batches with equal dates keep the order in which they were
        // read.
        return a->BatchDate.GetValue() > b->BatchDate.GetValue();
    });
    std::vector<InviteHistoryRow> rows;
    rows.reserve(read.size());
    for (auto& batch : read) {
        // The row and the GUID are taken first, as the move below leaves batch null.
        rows.push_back(BatchRow(*batch));
        const std::string guid = batch->BatchGUID.GetValue();
        m_batches[guid] = std::move(batch);
    }
    return rows;
}

// Adds to m_recipients without clearing it, so the recipients of several opened batches are known
// at once. Loading a batch again replaces the records that have the same GUIDs.
std::vector<InviteHistoryRow> CInviteHistorySession::LoadRecipients(const std::string& batchGuid)
{
    std::vector<std::unique_ptr<CT_InviteRecord>> read =
        DB_Call([&batchGuid](CLiveDB& database) {
            CBatchGuidToContainedPtrs invites;
            CFetchContainedInvitesCmd fetch(batchGuid, &invites);
            (void)fetch.Execute(database);
            std::vector<std::unique_ptr<CT_InviteRecord>> copies;
            for (const auto& [guid, value] : invites.Map())
                if (const auto* record = ObjectAs<const CT_InviteRecord>(value))
                    copies.push_back(CopyOf(*record));
            return copies;
        }).value_or(std::vector<std::unique_ptr<CT_InviteRecord>>());
    std::vector<InviteHistoryRow> rows;
    for (auto& record : read) {
        rows.push_back(RecipientRow(*record));
        const std::string guid = record->InviteGUID.GetValue();
        m_recipients[guid] = std::move(record);
    }
    return rows;
}

CInviteHistorySession::Details CInviteHistorySession::BatchDetails(const std::string& batchGuid) const
{
    const auto found = m_batches.find(batchGuid);
    // A batch that is not loaded or names no album has no details, and the database is not asked.
    if (found == m_batches.end() || found->second->AlbumGUID.GetValue().empty())
        return {};
    const CT_InviteBatch& batch = *found->second;
    // The lambda may hold batch by reference because DB_Call hands back the command's result, so
    // the command is over before this function ends.
    return DB_Call([&batch](CLiveDB& database) {
               Details details;
               const std::string albumGuid = batch.AlbumGUID.GetValue();
               CT_AlbumInfo album;
               CGetAlbumInfoFromAlbumGuidCmd read(albumGuid, &album);
               // The message is fetched only while the album still exists; otherwise the details
               // stay empty.
               if (read.Execute(database) == 0 || album.AlbumGUID.GetValue() != albumGuid)
                   return details;
               details.albumGuid = albumGuid;
               CGetInviteMsgCmd message(&batch, &details.message);
               (void)message.Execute(database);
               return details;
           }).value_or(Details());
}

std::optional<std::string> CInviteHistorySession::ClickStatus(const std::string& batchGuid, std::string& status)
{
    // An unknown batch is refused before the database is touched. For a known one, the entry found
    // here receives the stored state further down.
    const auto found = m_batches.find(batchGuid);
    if (found == m_batches.end())
        return std::nullopt;
    // The stored batch decides, marked visited in the same command.
    const std::unique_ptr<CT_InviteBatch> batch = DB_Call([&batchGuid](CLiveDB& database) {
                                                      auto read = ReadBatchIn(database, batchGuid);
                                                      // Only "0002" is rewritten, to "1002". A batch
                                                      // already visited passes through unchanged, and
                                                      // other statuses are left to the test after the
                                                      // command.
                                                      if (read && read->BatchStatus.GetValue() == kPublished) {
                                                          read->BatchStatus.SetValue(kVisited);
                                                          CUpdateBatchCmd write(read.get());
                                                          (void)write.Execute(database);
                                                      }
                                                      return read;
                                                  }).value_or(nullptr);
    // When this returns, status is still what the caller passed in. Past this point it is set,
    // even if WebAlbum then answers nothing because the address is no web page.
    if (!batch || !IsPublished(batch->BatchStatus.GetValue()))
        return std::nullopt;
    (void)batch->CopyTo(*found->second);
    // After a first click the text changes from ":://View web album" to "//::View web album".
    status = BatchStatusText(batch->BatchStatus.GetValue(), true);
    return WebAlbum(batchGuid);
}

std::optional<std::string> CInviteHistorySession::WebAlbum(const std::string& guid) const
{
    // A recipient's row leads to its batch.
    std::string batchGuid = guid;
    // A GUID that is no loaded recipient's is taken as a batch's own.
    if (const auto recipient = m_recipients.find(guid); recipient != m_recipients.end())
        batchGuid = recipient->second->BatchGUID.GetValue();
    // Read afresh, so a batch that was canceled or has expired since the list was loaded no longer
    // opens.
    const std::unique_ptr<CT_InviteBatch> batch =
        DB_Call([&batchGuid](CLiveDB& database) { return ReadBatchIn(database, batchGuid); }).value_or(nullptr);
    if (!batch || !IsPublished(batch->BatchStatus.GetValue()))
        return std::nullopt;
    // The address came from the server: only a web page is opened.
    const std::string url = batch->WebURL.GetValue();
    if (!IsWebAddress(url))
        return std::nullopt;
    return url;
}

std::vector<InviteHistoryChange> CInviteHistorySession::OnNotice(const std::vector<std::string>& texts)
{
    // The second text names a batch or a recipient; the event's name and the loaded batches decide
    // which. An event whose row is not loaded gives no change.
    const std::string name = Arg(texts, 0);
    const std::string guid = Arg(texts, 1);
    std::vector<InviteHistoryChange> changes;
    const auto batch = m_batches.find(guid);
    if (name == "SCA_InvitePublishNotification" || name == "SCA_InviteExpiryNotification" ||
        name == "SCA_InviteUploadFailed") {
        if (batch == m_batches.end())
            return changes;
        // These events carry the new status themselves, so the copy in memory is set without a
        // read.
        const std::string status = Arg(texts, 2);
        batch->second->BatchStatus.SetValue(status);
        // Only the publish event asks for the link mark. The empty last field means that the event
        // brings no date for the row.
        changes.push_back({true, guid, BatchStatusText(status, name == "SCA_InvitePublishNotification"), {}});
        // The batch's own change comes first, followed by those of its loaded recipients.
        if (name == "SCA_InviteUploadFailed") {
            std::vector<InviteHistoryChange> recipients = MarkRecipientsNotSent(guid);
            changes.insert(changes.end(), recipients.begin(), recipients.end());
        }
    } else if (name == "SCA_InviteFailureNotification" && batch != m_batches.end()) {
        // A failure names the batch: its row shows what the batch now holds.
        if (std::optional<InviteHistoryChange> change = RefreshBatch(guid))
            changes.push_back(std::move(*change));
    } else if (name == "SCA_InviteDeliveryNotification" || name == "SCA_InviteFailureNotification") {
        // A failure whose GUID is no loaded batch is tried as a recipient. Both events carry the
        // time as their fourth text.
        if (std::optional<InviteHistoryChange> change = RefreshRecipient(guid, Arg(texts, 3)))
            changes.push_back(std::move(*change));
    } else if (name == "SCA_InviteViewNotification") {
        // The view event has its time one place earlier.
        if (std::optional<InviteHistoryChange> change = RefreshRecipient(guid, Arg(texts, 2)))
            changes.push_back(std::move(*change));
    }
    return changes;
}

bool CInviteHistorySession::Clear()
{
    // With no batch loaded the user is not asked, and a refusal leaves both memory and database as
    // they were.
    if (m_batches.empty() || !AskYes({IDS_INVITE_HISTORY_CLEAR, {}, {}, PromptKind::Question}))
        return false;
    m_recipients.clear();
    m_batches.clear();
    (void)DB_Call([](CLiveDB& database) {
        // The blank records only tell CDeleteTableCmd which table is meant. Recipients go before
        // the batches they belong to.
        const CT_InviteRecord recipients;
        CDeleteTableCmd deleteRecipients(&recipients);
        (void)deleteRecipients.Execute(database);
        const CT_InviteBatch batches;
        CDeleteTableCmd deleteBatches(&batches);
        return deleteBatches.Execute(database);
    });
    return true;
}

std::string CInviteHistorySession::BatchStatusText(const std::string& status, bool withLink)
{
    if (status == "0001")
        return "Publishing invite...";
    // With the link, "0002" gives ":://View web album" and "1002" gives "//::View web album";
    // without it both give the bare text.
    if (IsPublished(status))
        return std::string(withLink ? (status == kPublished ? kLinkPrefix : kVisitedPrefix) : "") + "View web album";
    if (status == "1003")
        return "Invite canceled";
    if (status == "1004")
        return "Upload failed";
    if (status == "0003")
        return LoadStringResource(IDS_INVITE_HISTORY_EXPIRED).value_or(std::string());
    // "0000" ends here, and so does an empty status or a code that none of the tests above knows.
    return "Delivery failed";
}

std::string CInviteHistorySession::RecipientStatusText(const CT_InviteRecord& record)
{
    const bool member = record.Type.GetValue() == kMemberType;
    const int webViews = record.InviteStatus_WebViews.GetValue();
    const int clientViews = record.InviteStatus_VadroViews.GetValue();
    // Views take precedence over the delivery state: 2 web views show as "Web views: 2" even while
    // the sent field is 0. The case with both counters has to be tested first, or the client views
    // would be left out.
    if (webViews > 0 && clientViews > 0)
        return FormatString("Web views: %d / Project Tulk views: %d", webViews, clientViews);
    if (webViews > 0)
        return FormatString("Web views: %d", webViews);
    if (clientViews > 0)
        return FormatString("Project Tulk views: %d", clientViews);
    const int sent = record.InviteStatus_Sent.GetValue();
    // Tested before the general negative case, which would otherwise swallow -99; -98 falls
    // through to it.
    if (sent == kDeliveryFailed)
        return member ? "Project Tulk invite delivery failed" : "Email delivery failed: check address";
    if (sent < 0)
        return "Not sent";
    if (sent == 0)
        return member ? "Sending Project Tulk invite..." : "Sending email...";
    return member ? "Project Tulk invite sent" : "Email invite sent";
}

std::string CInviteHistorySession::RecipientName(const CT_InviteRecord& record)
{
    const std::string name = record.Name.GetValue();
    if (record.Type.GetValue() == kMemberType)
        return "  " + name;
    const std::string email = record.Email.GetValue();
    // Without a name the e-mail address stands alone; with one it follows in parentheses.
    return "  " + (name.empty() ? email : name + " (" + email + ")");
}

InviteHistoryRow CInviteHistorySession::BatchRow(const CT_InviteBatch& batch) const
{
    const std::string date = batch.BatchDate.GetValue();
    std::int64_t key = 0;
    // The digits of the date form the row's key and other characters are skipped: "12-34" goes 1,
    // 12, 123, 1234. Up to 18 digits fit the 64-bit number, and keys compare like the dates only
    // while the dates have equally many digits.
    for (const char c : date)
        if (c >= '0' && c <= '9')
            key = key * 10 + (c - '0');
    return {batch.BatchGUID.GetValue(),
            FormatStoredDate(date),
            batch.InviteType.GetValue() == "0001" ? kPrivateBatch : kPublicBatch,
            batch.AlbumName.GetValue(),
            BatchStatusText(batch.BatchStatus.GetValue(), true),
            {},
            key};
}

InviteHistoryRow CInviteHistorySession::RecipientRow(const CT_InviteRecord& record) const
{
    // Starts as the row of an e-mail recipient; for a member the image is replaced below and the
    // account stays empty.
    InviteHistoryRow row {record.InviteGUID.GetValue(), FormatStoredDate(record.InviteStatus_ActivityDate.GetValue()),
                          kEmail, RecipientName(record), RecipientStatusText(record), {}};
    if (record.Type.GetValue() == kMemberType)
        row.image = IsContactOnline(record.UserGUID.GetValue()) ? kMemberOnline : kMemberOffline;
    const std::string created = record.InviteStatus_ClientGuidCreated.GetValue();
    // The view counts fill this GUID with the first claimer, so the account stays empty until
    // someone has claimed the invitation.
    if (!created.empty() && record.Type.GetValue() == kEmailType)
        row.account = GetContactDisplayName(created);
    return row;
}

std::optional<InviteHistoryChange> CInviteHistorySession::RefreshRecipient(const std::string& inviteGuid,
                                                                           const std::string& time)
{
    const auto found = m_recipients.find(inviteGuid);
    if (found == m_recipients.end())
        return std::nullopt;
    // A reference to the stored copy, so the read below renews m_recipients in place.
    CT_InviteRecord& record = *found->second;
    const bool read = DB_Call([&inviteGuid, &record](CLiveDB& database) {
                          CGetInviteCmd get(inviteGuid, &record);
                          return get.Execute(database) != 0 && record.InviteGUID.GetValue() == inviteGuid;
                      }).value_or(false);
    // A record that could not be read still gives a change, with an empty status. The date comes
    // from the caller, not from the record.
    return InviteHistoryChange {false, inviteGuid, read ? RecipientStatusText(record) : std::string(),
                                FormatStoredDate(time)};
}

// To be called only for a loaded batch: at() throws when the GUID is not in m_batches. OnNotice
// checks that first.
std::optional<InviteHistoryChange> CInviteHistorySession::RefreshBatch(const std::string& batchGuid)
{
    const std::unique_ptr<CT_InviteBatch> batch =
        DB_Call([&batchGuid](CLiveDB& database) { return ReadBatchIn(database, batchGuid); }).value_or(nullptr);
    // A batch gone from the database gives no change, and the copy in memory stays as it was.
    if (!batch)
        return std::nullopt;
    (void)batch->CopyTo(*m_batches.at(batchGuid));
    return InviteHistoryChange {true, batchGuid, BatchStatusText(batch->BatchStatus.GetValue(), true), {}};
}

std::vector<InviteHistoryChange> CInviteHistorySession::MarkRecipientsNotSent(const std::string& batchGuid)
{
    // at() relies on OnNotice having found the batch. The batch's own date becomes the activity
    // date of its recipients.
    const std::string date = m_batches.at(batchGuid)->BatchDate.GetValue();
    (void)DB_Call([&batchGuid, &date](CLiveDB& database) {
        // The stored recipients are rewritten in one command, whether or not they are loaded in
        // m_recipients.
        CBatchGuidToContainedPtrs invites;
        CFetchContainedInvitesCmd fetch(batchGuid, &invites);
        (void)fetch.Execute(database);
        for (const auto& [guid, pointer] : invites.Map()) {
            auto* const record = ObjectAs<CT_InviteRecord>(pointer);
            if (!record || record->InviteGUID.GetValue().empty())
                continue;
            // RecipientStatusText shows this value as "Not sent", unless the recipient already has
            // views.
            record->InviteStatus_Sent.SetValue(kNotSent);
            record->InviteStatus_ActivityDate.SetValue(date);
            CUpdateInviteCmd write(record);
            (void)write.Execute(database);
        }
        return 1;
    });
    std::vector<InviteHistoryChange> changes;
    // Runs after the command above, so that each refresh reads the new values. RefreshRecipient
    // alters records but neither adds nor removes any, which keeps this loop's iterators valid.
    for (const auto& [guid, record] : m_recipients) {
        if (record->BatchGUID.GetValue() != batchGuid)
            continue;
        if (std::optional<InviteHistoryChange> change = RefreshRecipient(guid, date))
            changes.push_back(std::move(*change));
    }
    return changes;
}
