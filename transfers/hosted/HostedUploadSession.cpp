/*
 * Carries a hosted upload through its server exchanges, file work and database updates. Run calls
 * the private steps in a fixed order, and they hand on their results in members: the capacity
 * guides the preparation, prepared paths and descriptors land in m_entries, the inquiry adds item
 * ids to those same entries, and the invitation yields the ticket that opens the upload client. A
 * step answers 0 to let the run go on. Whatever the outcome, Run then closes the server session if
 * a client exists, reports the end state and removes its temporary folder; any result but 0 goes
 * to ReportFailure.
 */
#include "transfers/hosted/HostedUploadSession.h"

#include "core/live/CacheStringToPtr.h"
#include "core/live/Object.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/inbox/InvitationFrontEnd.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/Tables.h"
#include "netcore/directory/FileDataSource.h"
#include "netcore/directory/IServerExchange.h"
#include "netcore/directory/UploadSessionClient.h"
#include "netcore/requests/SyncServerExchange.h"
#include "netcore/directory/CheckServerReply.h"
#include "protocol/CsmMessage.h"
#include "protocol/UploadCapacityMessages.h"
#include "protocol/UploadSessionMessages.h"
#include "transfers/hosted/IHostedUploadHost.h"
#include "transfers/hosted/IHostedUploadSessionProgressCallback.h"

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Builds a message around one payload of type T. The message owns the payload and the caller fills
// it through the plain pointer, even while holding the message as const, so the pointer must not
// be used after the message is gone.
template <class T>
csm::message MakeRequest(T*& payload)
{
    csm::message message;
    message.request = std::make_unique<csm::request>();
    payload = &message.request->Add<T>();
    return message;
}

// Sends the request and returns the typed answer, which lives inside reply. The caller therefore
// declares reply itself and keeps it for as long as it reads the answer. Null stands for a failed
// step.
template <class T>
const T* Answer(IServerExchange& exchange, const csm::message& request, csm::message& reply)
{
    const VNCResult result = exchange.Exchange(request, reply);
    if (!CheckServerReply(result, reply))
        return nullptr;
    return reply.response->Get<T>();
}

// The variant's code and the file's position in the caller's list.
std::string ItemId(std::size_t file, std::size_t variant)
{
    // File 0's picture thumbnail becomes "IT0" and file 12's multi-frame preview "VF12". The codes
    // are distinct and of equal length, so no two pairs of file and variant share an id.
    return HostedVariantCode(static_cast<int>(variant)) + std::to_string(file);
}

} // namespace

// Leaves the entries empty and the callback and host null, which the capacity query copes with
// because Progress checks the callback first.
HostedUploadSession::HostedUploadSession() : HostedUploadSession({}, {}, nullptr, nullptr, {}) {}

HostedUploadSession::HostedUploadSession(const std::vector<std::string>& fileGuids, HostedUploadRequest request,
                                         IHostedUploadSessionProgressCallback* callback, IHostedUploadHost* host,
                                         BitmapResourceLoader art)
    : m_request(std::move(request)), m_callback(callback), m_host(host), m_preparer(std::move(art)),
      // The session's own requests and its upload client's go the same way.
      m_exchange(std::make_unique<SyncServerExchange>())
{
    m_entries.reserve(fileGuids.size());
    for (const std::string& guid : fileGuids) {
        // Only the GUID is filled in here. The other strings start empty, and the later steps read
        // an empty path, descriptor or item id as nothing to send for that variant.
        HostedUploadFileEntry entry;
        entry[kEntryFileGuid] = guid;
        m_entries.push_back(std::move(entry));
    }
}

// Defined here because the unique_ptr members need the complete types that the header only
// declares. m_client is declared after m_exchange, so it is destroyed before the exchange it was
// given.
HostedUploadSession::~HostedUploadSession() = default;

void HostedUploadSession::Progress(int state, int index, int count, double rate)
{
    if (m_callback != nullptr)
        m_callback->OnProgress(state, index, count, rate);
}

// Without a callback a run cannot be cancelled. The flag is polled only in PrepareFiles and
// UploadItems, so a cancellation during the inquiry or the invitation takes effect once the upload
// loop starts.
bool HostedUploadSession::Cancelled()
{
    return m_callback != nullptr && m_callback->IsCancelled();
}

int HostedUploadSession::Run()
{
    int r = QueryUploadCapacity();
    if (r == 0)
        r = PrepareFiles();
    if (r == 0)
        r = SendUploadInquiry();
    if (r == 0)
        r = SendInviteUpload();
    if (r == 0)
        r = StartUploadSession();
    if (r == 0)
        r = UploadItems();
    const bool cancelled = r == kCancelled;

    int result = r;
    // m_client exists from the moment StartUploadSession begins, so a refused start is followed by
    // End(false) as well. If r is 0 and End fails, the result becomes 1; if r is already 4 or
    // another failure, that code is kept whatever End answers.
    if (m_client) {
        // A server session once opened is always closed; an end the server
        // refuses fails the upload even when every item went up.
        result = m_client->End(r == 0) == 0 ? r : (r == 0 ? 1 : r);
    }
    if (cancelled)
        result = kCancelled;
    // The end state goes out before the clean-up and before the batch is marked, so a callback
    // that reacts to 9 or 10 can run ahead of the database update.
    Progress(result == 0 ? 8 : (cancelled ? 9 : 10), 1, 1, 0.0);

    // The name is set only after the folder was created, so an empty one means there is nothing to
    // delete. The error_code overload keeps a failed removal from throwing and changing the
    // outcome.
    if (!m_tempFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_tempFolder, ignored);
        m_tempFolder.clear();
    }
    if (result != 0)
        ReportFailure(m_request, m_host, result);
    return result;
}

int HostedUploadSession::QueryUploadCapacity()
{
    Progress(1, 0, 1, 0.0);
    csm::GetUploadCapacity* ask = nullptr;
    const csm::message request = MakeRequest(ask);
    csm::message reply;
    const auto* answer = Answer<csm::GetUploadCapacityResponse>(*m_exchange, request, reply);
    Progress(1, 1, 1, 0.0);
    // Cleared before the answer is checked, so that a failed query leaves zeros and not the limits
    // of an earlier one.
    m_capacity = UploadCapacity{};
    if (answer == nullptr)
        return 1;
    return ReadUploadCapacity(*answer, m_capacity);
}

int HostedUploadSession::PrepareFiles()
{
    // A folder of our own, made atomically so no other process can take its
    // name; the derived files live in the media cache, so it stays empty.
    std::error_code error;
    // mkdtemp replaces the six X characters in place, which is why the pattern is a writable
    // string and holds the real folder name afterwards. The error is tested first, so no folder is
    // tried when the temporary directory is unknown.
    std::string pattern = (std::filesystem::temp_directory_path(error) / "tmpXXXXXX").string();
    if (error || mkdtemp(pattern.data()) == nullptr)
        return 3;
    m_tempFolder = pattern;

    const int count = static_cast<int>(m_entries.size());
    for (int i = 0; i < count; ++i) {
        if (Cancelled())
            return kCancelled;
        Progress(2, i, count, 0.0);
        if (const int r = m_preparer.PrepareFile(m_entries[static_cast<std::size_t>(i)], m_capacity); r != 0)
            return r;
        // The second look catches a cancellation made while the last file was being prepared,
        // before the inquiry goes out.
        if (Cancelled())
            return kCancelled;
    }
    return 0;
}

// Asks the server which prepared variants it wants and notes its choice in the entries. Only a
// variant with both a path and a descriptor is asked about; m_items remembers which file and
// variant an id stands for.
int HostedUploadSession::SendUploadInquiry()
{
    csm::UploadInquiryRequest* inquiry = nullptr;
    const csm::message request = MakeRequest(inquiry);
    m_items.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const HostedUploadFileEntry& entry = m_entries[i];
        for (std::size_t v = 0; v < kHostedVariantCount; ++v) {
            if (entry[kEntryPath + v].empty() || entry[kEntryDescriptor + v].empty())
                continue;
            auto file = std::make_unique<csm::UploadInquiryFile>();
            file->ID = ItemId(i, v);
            file->FileGUID = entry[kEntryFileGuid];
            file->PreviewDescriptor = entry[kEntryDescriptor + v];
            m_items[file->ID] = {i, v};
            inquiry->Files.push_back(std::move(file));
        }
    }
    Progress(3, 0, 1, 0.0);
    csm::message reply;
    const auto* answer = Answer<csm::UploadInquiryResponse>(*m_exchange, request, reply);
    Progress(3, 1, 1, 0.0);
    // A missing list fails the step, but a list that is present and empty does not: the run goes
    // on with no items to send.
    if (answer == nullptr || !answer->RequiredFiles)
        return 1;
    // For "VF3" the map gives file 3 and variant 4, so the id is stored in slot 18 + 4 = 22 of
    // entry 3. UploadItems later sends just the variants whose slot is filled.
    for (const std::string& id : answer->RequiredFiles->IDs) {
        // Only what we asked about: an id the server made up names no file.
        const auto item = m_items.find(id);
        if (item != m_items.end())
            m_entries[item->second.first][kEntryItemId + item->second.second] = id;
    }
    return 0;
}

// Describes the invitation, its receivers and the album's files to the server and keeps the ticket
// it answers with. It must follow the inquiry, whose item ids become the tokens here, and precede
// StartUploadSession, which needs the ticket.
int HostedUploadSession::SendInviteUpload()
{
    csm::InviteUpload* invite = nullptr;
    const csm::message request = MakeRequest(invite);
    for (const HostedUploadRecipient& recipient : m_request.recipients) {
        auto receiver = std::make_unique<csm::InviteReceiverList>();
        if (recipient.kind == 0)
            receiver->PeerGUID = recipient.address;
        else if (recipient.kind == 1)
            receiver->Email = recipient.address;
        receiver->Coupon = recipient.coupon;
        invite->Receivers.push_back(std::move(receiver));
    }
    invite->PersonalMessage = m_request.personalMessage;
    invite->InviteType = m_request.inviteType;
    invite->InviteCoupon = m_request.inviteCoupon;
    invite->InviteContentContainer = std::make_unique<csm::InviteContentContainer>();
    invite->InviteContentContainer->GUID = m_request.albumGuid;
    invite->InviteContentContainer->Name = m_request.albumName;
    invite->InviteContentContainer->Description = m_request.albumDescription;
    invite->InviteContentContainer->Rating = m_request.albumRating;
    invite->InviteContentContainer->NumMedia = m_request.mediaCount;

    for (const HostedUploadFileEntry& entry : m_entries) {
        CT_FileInfo record;
        // A file without a database record has no name or metadata to describe and is left out of
        // the invitation.
        if (!DB_GetFileInfo(entry[kEntryFileGuid], &record) || record.FileGUID.GetValue().empty())
            continue;
        auto content = std::make_unique<csm::InviteContentList>();
        for (std::size_t v = 0; v < kHostedVariantCount; ++v) {
            if (entry[kEntryPath + v].empty())
                continue;
            auto details = std::make_unique<csm::MediaDetails>();
            details->PreviewDescriptor = entry[kEntryDescriptor + v];
            details->Type = HostedVariantTypeCode(static_cast<int>(v));
            // The token ties the description to the item that will be uploaded. A variant the
            // server did not ask for is still described, but without one.
            if (!entry[kEntryItemId + v].empty())
                details->Token = entry[kEntryItemId + v];
            content->UploadMediaDetails.push_back(std::move(details));
        }
        // A file for which no variant was prepared would be an empty entry, so it is dropped.
        if (content->UploadMediaDetails.empty())
            continue;
        content->GUID = record.FileGUID.GetValue();
        const std::string name = record.Name.GetValue();
        content->Name = m_host != nullptr ? m_host->DisplayFileName(name) : name;
        content->Description = record.Description.GetValue();
        content->MediaType = csm::InviteContentList::MediaTypeOfContentType(record.ContentTypeFlag.GetValue());
        content->Metadata = MakeMetadataText(&record);
        invite->Contents.push_back(std::move(content));
    }

    Progress(4, 0, 1, 0.0);
    csm::message reply;
    const auto* answer = Answer<csm::InviteUploadResponse>(*m_exchange, request, reply);
    Progress(4, 1, 1, 0.0);
    if (answer == nullptr)
        return 1;
    m_ticket = answer->UploadSessionTicket;
    return 0;
}

int HostedUploadSession::StartUploadSession()
{
    m_client = std::make_unique<UploadSessionClient>(m_ticket, *m_exchange);
    Progress(5, 0, 1, 0.0);
    const int started = m_client->Start();
    Progress(5, 1, 1, 0.0);
    return started == 0 ? 0 : 1;
}

// Sends the wanted variants file by file. A result of 0 means the loop reached its end, not that
// each item arrived; failed items show only through OnMessage.
int HostedUploadSession::UploadItems()
{
    const int count = static_cast<int>(m_entries.size());
    for (int i = 0; i < count; ++i) {
        if (Cancelled())
            return kCancelled;
        // Starts at 0 for each file and is handed to PutItem by reference, so skipped variants
        // report the speed last written for the same file.
        double rate = 0.0;
        const HostedUploadFileEntry& entry = m_entries[static_cast<std::size_t>(i)];
        for (std::size_t v = 0; v < kHostedVariantCount; ++v) {
            // A failed item is reported and skipped; the rest still go up.
            if (!entry[kEntryItemId + v].empty())
                (void)UploadItem(entry[kEntryPath + v], entry[kEntryItemId + v], rate);
            // Reported for skipped variants too: three files give 3 * 8 = 24 reports, with the
            // index counting files and not items.
            Progress(6, i, count, rate);
            if (Cancelled())
                return kCancelled;
        }
    }
    return 0;
}

// Needs the client that StartUploadSession created. The source is closed before the result is
// examined, so both outcomes release the file.
bool HostedUploadSession::UploadItem(const std::string& path, const std::string& itemId, double& rate)
{
    FileDataSource source;
    if (source.Open(path) != 0) {
        if (m_callback != nullptr)
            m_callback->OnMessage(GetVNCResultName(VNC_Error));
        return false;
    }
    const int result = m_client->PutItem(&source, itemId, &rate);
    source.Close();
    if (result != 0) {
        if (m_callback != nullptr)
            m_callback->OnMessage(GetVNCResultName(static_cast<VNCResult>(result)));
        return false;
    }
    return true;
}

// Static, so a request can be marked as failed without a session having run for it. An unknown
// batch ends it early, and then the host hears nothing either.
void HostedUploadSession::ReportFailure(const HostedUploadRequest& request, IHostedUploadHost* host, int code)
{
    const std::string& batchGuid = request.inviteCoupon;
    if (batchGuid.empty())
        return;
    CT_InviteBatch batch;
    if (DB_GetBatchInvite(batchGuid, &batch) != 1)
        return;
    const std::string status = code == kCancelled ? "1004" : "1003";
    batch.BatchStatus.SetValue(status);
    (void)DB_UpdateBatch(&batch);

    const std::string date = batch.BatchDate.GetValue();
    CCacheGroupGuidToListPtr invites;
    // If the invitees cannot be fetched, the batch keeps its new status and the host is still
    // told.
    if (DB_FetchContainedInvites(batchGuid, &invites) == 1) {
        for (const auto& [key, value] : invites.Map()) {
            auto* invite = ObjectAs<CT_InviteRecord>(value);
            // Skips entries that are not invite records, that belong to another batch or that have
            // no GUID of their own.
            if (!invite || invite->BatchGUID.GetValue() != batchGuid || invite->InviteGUID.GetValue().empty())
                continue;
            // Failed and cancelled uploads write the same value here; the batch status alone tells
            // the two apart.
            invite->InviteStatus_Sent.SetValue(-98);
            invite->InviteStatus_ActivityDate.SetValue(date);
            (void)DB_UpdateInvite(invite);
        }
    }
    // Called last, so a host that reads the database finds the batch and invitees already updated.
    if (host != nullptr)
        host->InviteUploadFailed(batchGuid, status);
}
