/*
 * Shares one album with a list of recipients. ShareAlbum looks the album up, prepares the
 * permissions, expands the groups and picks the files to upload, then builds an invitation batch
 * and an upload request from the same values. The rows are written in a single database command
 * that takes its own rows out again when a statement fails. Only after a successful write does the
 * upload start, and the contacts are notified if the share involved permissions. One new GUID, the
 * invite coupon, ties the batch, its records and the request together.
 */
#include "ui/people/AlbumShareOperation.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/Guid.h"
#include "core/text/GuidKeyLess.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumContactNotifier.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DbCall.h"
#include "database/inbox/InvitationCmds.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/tables/Tables.h"
#include "transfers/hosted/HostedUploadRequest.h"
#include "ui/people/IHostedInviteUploader.h"

#include <algorithm>
#include <deque>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace {

// IsPrivateAlbum chooses between these two; the chosen value goes into the request and into both
// InviteType and InviteMediaType of the batch.
constexpr const char* kPrivateInvite = "0001";
constexpr const char* kPublicInvite = "0000";
constexpr const char* kSecondInviteType = "0001";

// The rows of a query with one text column and one bound text, in order.
std::vector<std::string> ReadTexts(CLiveDB& database, const std::string& sql, const std::string& value)
{
    std::vector<std::string> texts;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    // A query that cannot be opened gives an empty list, which ExpandRecipients treats like a
    // group without members.
    if (!query || !query->OpenCursorWith(sql, {value}))
        return texts;
    bool failed = false;
    while (query->NextRow(&failed))
        texts.push_back(query->CursorText(0));
    return texts;
}

// An empty GUID matches nothing on either side, so entries without one, such as plain addresses,
// are never taken for the same contact.
bool HoldsGuid(const std::vector<ShareRecipient>& list, const std::string& guid)
{
    return !guid.empty() && std::any_of(list.begin(), list.end(), [&guid](const ShareRecipient& entry) {
        return !entry.guid.empty() && SameGuidKey(entry.guid, guid);
    });
}

} // namespace

// The uploader is kept as a reference and must outlive this object; the other arguments are taken
// over as its own copies.
CAlbumShareOperation::CAlbumShareOperation(IHostedInviteUploader& uploads, std::string albumGuid,
                                           std::vector<ShareRecipient> recipients, std::string message,
                                           int allowedImagesPerAlbum)
    : m_uploads(uploads), m_albumGuid(std::move(albumGuid)), m_recipients(std::move(recipients)),
      m_message(std::move(message)), m_allowedImagesPerAlbum(allowedImagesPerAlbum)
{
}

// With 10 files, -25 gives 25 * 10 / 100 = 2. A value of -1 or above comes back unchanged, even
// when it is negative or exceeds the file count, so the caller has to bound it.
int CAlbumShareOperation::UploadLimit(int allowedImagesPerAlbum, int fileCount)
{
    if (allowedImagesPerAlbum >= -1)
        return allowedImagesPerAlbum;
    // |value| x count x 10 / 1000, truncated, is |value| x count / 100; in 64
    // bits, since a large album times a large percentage overflows an int.
    const long long limit = std::llabs(static_cast<long long>(allowedImagesPerAlbum)) * fileCount / 100;
    // The division truncates small shares to nothing: -5 with 10 files is 50 / 100 = 0, which
    // becomes one file.
    if (limit == 0 && fileCount > 0)
        return 1;
    // A percentage above 100 stops at the whole album, which also keeps the value within an int.
    return static_cast<int>(std::min<long long>(limit, fileCount));
}

std::deque<CT_APermit> CAlbumShareOperation::AccessPermits(const CT_AlbumInfo& album) const
{
    // ShareAlbum's database command keeps pointers to these elements, so the container must stay
    // unchanged from there until the command ends.
    std::deque<CT_APermit> permits;
    const std::string albumGuid = album.AlbumGUID.GetValue();
    std::string accessGuid;
    // Access is held by the top-level album, so sharing an album below it stores the permission
    // under the top one's GUID instead of its own.
    if (DB_IsTopLevelAlbumGuid(albumGuid) != 0)
        accessGuid = albumGuid;
    else if (DB_GetTopLevelAlbumGuid(albumGuid, &accessGuid) == 0 || accessGuid.empty())
        return permits;

    for (const ShareRecipient& entry : m_recipients) {
        // A permission names its holder by GUID, so a plain address gets an invitation but no
        // permission.
        if (entry.kind == ShareRecipientKind::Email || entry.guid.empty())
            continue;
        CT_APermit& permit = permits.emplace_back();
        permit.AlbumGUID.SetValue(accessGuid);
        permit.PermitGUID.SetValue(entry.guid);
        permit.IsGroup.Set(entry.kind == ShareRecipientKind::Group);
    }
    return permits;
}

// On false, added still lists what was inserted before the failure, and the caller needs it to
// take those rows out again.
bool CAlbumShareOperation::GrantPrivateAccess(CDBQuery& query, const std::deque<CT_APermit>& permits,
                                              std::vector<const CT_APermit*>& added)
{
    // An existing permission stays as it is.
    for (const CT_APermit& permit : permits) {
        bool failed = false;
        const bool present = query.OpenCursorWith("SELECT 1 FROM APermit WHERE AlbumGUID = ? AND PermitGUID = ?",
                                                  {permit.AlbumGUID.GetValue(), permit.PermitGUID.GetValue()}) &&
                             query.NextRow(&failed);
        if (failed)
            return false;
        // Left out of added on purpose: undoing a failed share must not remove access that the
        // contact or group had before it.
        if (present)
            continue;
        if (!query.Insert(permit))
            return false;
        added.push_back(&permit);
    }
    return true;
}

// Works in two passes: contacts and addresses first, in the dialog's order, then the group members
// in the order of their groups. A contact that is listed directly therefore keeps its own entry,
// with the name given there, and is not added again as a member.
void CAlbumShareOperation::ExpandRecipients()
{
    m_expanded.clear();
    std::vector<const ShareRecipient*> groups;
    for (const ShareRecipient& entry : m_recipients) {
        if (entry.kind == ShareRecipientKind::Group) {
            groups.push_back(&entry);
            continue;
        }
        // Addresses are compared as exact text, so two spellings that differ in case both stay;
        // contacts are compared by GUID.
        const bool listed = entry.kind == ShareRecipientKind::Email
                                ? std::any_of(m_expanded.begin(), m_expanded.end(),
                                              [&entry](const ShareRecipient& other) {
                                                  return other.kind == ShareRecipientKind::Email &&
                                                         other.email == entry.email;
                                              })
                                : HoldsGuid(m_expanded, entry.guid);
        if (!listed)
            m_expanded.push_back(entry);
    }
    if (groups.empty())
        return;
    // One database command reads all groups, and the result has one list of member GUIDs per
    // group, in the order of groups.
    const std::optional<std::vector<std::vector<std::string>>> members = DB_Call([&groups](CLiveDB& database) {
        std::vector<std::vector<std::string>> all;
        for (const ShareRecipient* group : groups)
            all.push_back(ReadTexts(database,
                                    "SELECT UserGUID FROM GroupToContainedContacts WHERE GroupGUID = ? ORDER BY rowid",
                                    group->guid));
        return all;
    });
    // Without an answer from the database the list keeps just the contacts and addresses entered
    // directly.
    if (!members)
        return;
    for (const std::vector<std::string>& group : *members) {
        for (const std::string& userGuid : group) {
            if (HoldsGuid(m_expanded, userGuid))
                continue;
            CLiveObjectPtr<CLiveObject> object;
            object.Attach(FindContactObject(userGuid.c_str()));
            const auto* contact = dynamic_cast<CLiveContactObject*>(object.get());
            // The GUID and name of the new entry come from the contact's record, so a member
            // without one is passed over.
            if (!contact || !contact->GetTableRecord())
                continue;
            m_expanded.push_back({ShareRecipientKind::Contact, contact->GetTableRecord()->UserGUID.GetValue(),
                                  std::string(), GetContactRecordDisplayName(contact->GetTableRecord())});
        }
    }
}

// The order matters: every check and all preparation come before the write, and the upload comes
// after it. A failure up to and including the write therefore leaves nothing sent.
ShareOutcome CAlbumShareOperation::ShareAlbum()
{
    CT_AlbumInfo album;
    const std::string found = DB_FindAlbumByGuid(m_albumGuid, &album) ? album.AlbumGUID.GetValue() : "";
    // The GUID of the record that was read is compared with the requested one, so a lookup that
    // fails or fills in another album ends here.
    if (found.empty() || !SameGuidKey(found, m_albumGuid))
        return ShareOutcome::NoAlbum;
    const bool isPrivate = IsPrivateAlbum(&album);
    // A public album gets no permissions, which makes the grant step below a no-op and skips the
    // notification at the end.
    const std::deque<CT_APermit> permits = isPrivate ? AccessPermits(album) : std::deque<CT_APermit>();
    ExpandRecipients();

    // The album's files as its listing reads them: a file gone from its
    // folder is purged on the way, neither counted nor uploaded.
    const std::vector<std::string> files =
        DB_Call([albumGuid = album.AlbumGUID.GetValue()](CLiveDB& database) {
            std::vector<std::unique_ptr<CLiveContainerObject>> objects;
            CFetchFilesInAlbumCmd fetch(albumGuid, &objects, nullptr);
            (void)fetch.Execute(database); // a fetch that could not run lists nothing
            std::vector<std::string> keys;
            // Just the keys leave the command; the objects themselves are released with it.
            for (const std::unique_ptr<CLiveContainerObject>& object : objects)
                keys.emplace_back(object->GetKey().c_str());
            return keys;
        }).value_or(std::vector<std::string>());
    const int fileCount = static_cast<int>(files.size());
    // UploadLimit can return -1, which becomes 0 here, and the next line caps the limit at the
    // file count. For 40 files, -25 uploads the first 10, 100 uploads all 40, and -1 uploads none
    // while the invitations still go out.
    const int limit = std::max(0, UploadLimit(m_allowedImagesPerAlbum, fileCount));
    std::vector<std::string> chosen(files.begin(), files.begin() + std::min(limit, fileCount));

    HostedUploadRequest request;
    // This GUID becomes the BatchGUID of the batch and of each record, and the undo below finds
    // the rows by it.
    request.inviteCoupon = CreateGuidString();
    const std::string date = GetUtcTimestampNow();
    std::vector<CT_InviteRecord> records(m_expanded.size());
    for (std::size_t i = 0; i < m_expanded.size(); ++i) {
        const ShareRecipient& entry = m_expanded[i];
        const bool byEmail = entry.kind == ShareRecipientKind::Email;
        CT_InviteRecord& record = records[i];
        // Each recipient gets an InviteGUID of its own, stored in the record and repeated in the
        // request, so that both name the same invitation.
        record.BatchGUID.SetValue(request.inviteCoupon);
        record.InviteGUID.SetValue(CreateGuidString());
        record.Type.SetValue(byEmail ? "0001" : "0002");
        record.Name.SetValue(entry.name);
        // Exactly one of UserGUID and Email is meant to identify the recipient; the other is
        // stored empty.
        record.UserGUID.SetValue(byEmail ? std::string() : entry.guid);
        record.Email.SetValue(byEmail ? entry.email : std::string());
        record.InviteStatus_ActivityDate.SetValue(date);
        request.recipients.push_back({byEmail ? 1 : 0, byEmail ? entry.email : entry.guid,
                                      record.InviteGUID.GetValue()});
    }
    request.personalMessage = m_message;
    request.inviteType = isPrivate ? kPrivateInvite : kPublicInvite;
    request.secondInviteType = kSecondInviteType;
    request.albumGuid = album.AlbumGUID.GetValue();
    request.albumName = album.AlbumName.GetValue();
    request.albumDescription = album.AlbumDescription.GetValue();
    request.albumRating = album.AlbumRatingFlag.GetValue();
    // The count covers the whole album, not just the files chosen for upload.
    request.mediaCount = fileCount;

    CT_InviteBatch batch;
    batch.BatchGUID.SetValue(request.inviteCoupon);
    batch.BatchDate.SetValue(date);
    batch.InviteType.SetValue(request.inviteType);
    batch.BatchStatus.SetValue("0001");
    batch.InviteMediaType.SetValue(request.inviteType);
    batch.AlbumGUID.SetValue(request.albumGuid);
    batch.AlbumName.SetValue(request.albumName);
    batch.AlbumDescription.SetValue(request.albumDescription);
    batch.AlbumRatingFlag.SetValue(request.albumRating);

    // The new permissions, the batch and every record land together or not
    // at all, so that no access is granted without its invitations: a
    // statement that fails does not undo its neighbours, so they are taken
    // out again.
    const bool written = DB_Call([&permits, &batch, &records, this](CLiveDB& database) {
                             const std::unique_ptr<CDBQuery> query = database.NewQuery();
                             if (!query)
                                 return false;
                             std::vector<const CT_APermit*> added;
                             // Once a statement fails, ok stays false and the remaining inserts
                             // and the message are skipped.
                             bool ok = GrantPrivateAccess(*query, permits, added) && query->Insert(batch);
                             for (const CT_InviteRecord& record : records)
                                 ok = ok && query->Insert(record);
                             // The message is stored by a command of its own that refers to the
                             // batch, so it runs after the batch row has been inserted.
                             if (ok && !m_message.empty())
                                 ok = CUpdateBatchMsgCmd(&batch, m_message.c_str()).Execute(database) != 0;
                             if (!ok) {
                                 // Permissions are removed one by one by album and holder, since
                                 // the album may have others that must stay. The invitation rows
                                 // go by the batch GUID, however many of them were stored.
                                 for (const CT_APermit* permit : added)
                                     (void)query->Delete2(*permit, &permit->AlbumGUID, &permit->PermitGUID,
                                                          permit->AlbumGUID.GetValue(),
                                                          permit->PermitGUID.GetValue());
                                 // An empty record that merely tells Delete which table and column
                                 // to use.
                                 const CT_InviteRecord invite;
                                 (void)query->Delete(invite, &invite.BatchGUID, batch.BatchGUID.GetValue());
                                 (void)query->Delete(batch, &batch.BatchGUID, batch.BatchGUID.GetValue());
                             }
                             return ok;
                         }).value_or(false);
    // A database call that gave no result counts as a failed write too.
    if (!written) {
        (void)AskPrompt({IDS_INVITES_NOT_WRITTEN, {request.albumName}, std::string(), PromptKind::Notice});
        return ShareOutcome::NotWritten;
    }

    // Both arguments are moved from, so neither the request nor the chosen files may be used after
    // this call.
    m_uploads.StartHostedInviteUpload(std::move(chosen), std::move(request));
    // Tests the permissions the share asked for, so contacts are notified even when all of them
    // were already stored.
    if (!permits.empty()) {
        if (IAlbumContactNotifier* const notifier = CurrentInstance<IAlbumContactNotifier>::Get())
            notifier->NotifyContactsIfOnline();
    }
    return ShareOutcome::Shared;
}
