/*
 * Keeps the stored avatar pictures in step with the server's lists. ReconcileAvatarList lets
 * PlanAvatarReconcile compare the listed MD5 with the local one, then starts a download or removes
 * the picture. DownloadAvatar checks address, size, digest and decoding before SetOwnAvatar or
 * SetContactAvatar swaps the old pseudo-file for a new one, both under g_replaceLock.
 * UploadOwnAvatar works the other way and sends the server the own picture, or word that there is
 * none.
 */
#include "ui/account/Avatars.h"

#include "core/crypto/Crypto.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/runtime/Log.h"
#include "core/settings/LiveOption.h"
#include "core/text/AsciiText.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/files/FilePathFunctions.h"
#include "database/people/ContactFrontEnd.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "netcore/directory/FixedBufferSink.h"
#include "netcore/directory/HttpsTransport.h"
#include "netcore/directory/IServerExchange.h"
#include "netcore/directory/MemoryDataSource.h"
#include "ui/account/AvatarTransfers.h"
#include "netcore/directory/UploadSessionClient.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/directory/CheckServerReply.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/ImageDecoder.h"
#include "protocol/CsmMessage.h"
#include "protocol/ProfileMessages.h"
#include "ui/people/ProfileFields.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <span>
#include <vector>

namespace {

constexpr int kAvatarSize = 96;

// Replaces one picture at a time. Two replacements of a member's picture at
// once (two of its lists downloading) would each delete the same old
// pseudo-file and store their own, and the one not named at the end would
// stay behind for good.
std::mutex g_replaceLock;

// Given both ends, std::equal compares the lengths too: "AB12" matches "ab12", but an empty digest
// matches no listed one that has digits. The casts keep tolower defined for negative chars.
bool SameDigest(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The pseudo-file's FileInfo and related rows, then its thumbnails.
void DeleteAvatarFile(const std::string& fileGuid)
{
    (void)DB_Call([&fileGuid](CLiveDB& database) {
        DB_DeleteFileRecordsNow(database, fileGuid);
        return true;
    });
    (void)DB_DeleteDBThumb(fileGuid);
}

// A new pseudo-file of the bytes; its GUID, or empty when it was not stored.
std::string NewAvatarFile(std::string_view bytes)
{
    const std::string guid = CreateGuidString();
    return StoreAvatarImage(guid, bytes) ? guid : std::string();
}

// Skips null entries and other ids. The result points into the list and is valid only as long as
// the list is.
const csm::PeerAvatar* FirstListed(const PeerAvatars& list)
{
    for (const auto& avatar : list) {
        if (avatar && avatar->Id == "0")
            return avatar.get();
    }
    return nullptr;
}

// The caller supplies the holder so that the object stays referenced while its record is in use;
// it must live as long as the returned pointer is needed. Callers check for null, which stands for
// no such contact.
CT_ContactBaseInfo* FindContact(const std::string& guid, CLiveObjectPtr<CLiveObject>& holder)
{
    holder.Attach(FindContactObject(guid.c_str()));
    return ContactRecord(holder.get());
}

} // namespace

bool StoreAvatarImage(const std::string& fileGuid, std::string_view bytes)
{
    CT_FileInfo file;
    file.FileGUID.SetValue(fileGuid);
    file.PathGUID.SetValue(fileGuid);
    file.Name.SetValue("(AvatarEntry)");
    // The picture is neither measured nor scaled here: the rows say 96 by 96 even when the bytes
    // hold a picture of 200 by 100.
    file.ResX.SetValue(kAvatarSize);
    file.ResY.SetValue(kAvatarSize);
    file.IsLocalFile.Set(true);
    // The file row goes first; when it cannot be stored, no thumbnail is written for it.
    if (!DB_AddFileNow(&file, true))
        return false;
    CT_FileGUIDToThumbnail thumbnail;
    thumbnail.FileGUID.SetValue(fileGuid);
    thumbnail.ThumbUpdateDate.SetValue(FormatUtcTimestamp(std::time(nullptr)));
    for (CIntField* size : {&thumbnail.XThumbSize, &thumbnail.YThumbSize, &thumbnail.XFileSize, &thumbnail.YFileSize})
        size->SetValue(kAvatarSize);
    return DB_AddDBThumbFromThumbRecord(&thumbnail, bytes.data(), static_cast<int>(bytes.size()));
}

void SetOwnAvatar(CLiveOption& settings, std::string_view bytes)
{
    // Taken before the old GUID is read, so a second replacement finds the GUID the first one
    // wrote and deletes that file.
    const std::lock_guard<std::mutex> lock(g_replaceLock);
    const std::string old = GetOptionText(settings, "AvatarFileGUID");
    if (!old.empty()) {
        DeleteAvatarFile(old);
        settings.SetString("AvatarFileGUID", "", false);
        settings.SetString("AvatarMD5", "", false);
    }
    if (bytes.empty())
        return;
    const std::string guid = NewAvatarFile(bytes);
    std::string md5;
    // The settings are written only when both the file and its digest exist, so AvatarFileGUID is
    // never set here without a matching AvatarMD5. On failure both stay empty if an old avatar was
    // just removed.
    if (guid.empty() || !ComputeMD5Hex(bytes.data(), bytes.size(), md5))
        return;
    settings.SetString("AvatarFileGUID", guid, false);
    settings.SetString("AvatarMD5", md5, false);
}

void SetContactAvatar(std::string_view bytes, CT_ContactBaseInfo& contact)
{
    {
        const std::lock_guard<std::mutex> lock(g_replaceLock);
        const std::string old = contact.AvatarFileGUID.GetValue();
        if (!old.empty()) {
            DeleteAvatarFile(old);
            contact.AvatarFileGUID.SetValue("");
        }
        // A failed store gives an empty GUID, so the contact's row then names no picture instead
        // of the deleted one.
        if (!bytes.empty())
            contact.AvatarFileGUID.SetValue(NewAvatarFile(bytes));
        (void)DB_UpdateContactInfoNow(&contact);
    }
    // Reported after the lock is released: the mutex is not recursive, so replacing a picture from
    // within this call would otherwise deadlock. A GUID longer than 32 characters is cut to that
    // length.
    NotifyContactChanged(contact.UserGUID.GetValue().substr(0, 32));
}

AvatarFetch DownloadAvatar(CLiveOption& settings, const AvatarDownload& job, IDownloadProgressCallback* stop)
{
    // The address is the server's word: only web addresses are fetched.
    if (!IsWebAddress(job.address)) {
        PPL_LogPrint(3, "Avatar download: not a web address: %s", job.address.c_str());
        return AvatarFetch::BadAddress;
    }
    PPL_LogPrint(1, "Downloading avatar from: %s", job.address.c_str());
    // One byte more than allowed tells a picture that is too large.
    std::vector<char> buffer(kMaxAvatarBytes + 1);
    FixedBufferSink sink(buffer.data(), static_cast<int>(buffer.size()));
    const VNCResult result = UrlDownload(job.address, &sink, stop);
    // Full means that all 1,048,577 bytes were used, so a picture of exactly 1,048,576 bytes still
    // passes. Tested before the result, so an oversized picture is reported as TooLarge whatever
    // the transfer returned.
    if (sink.IsFull()) {
        PPL_LogPrint(3, "Avatar download: more than %zu bytes", kMaxAvatarBytes);
        return AvatarFetch::TooLarge;
    }
    if (result != VNC_OK) {
        PPL_LogPrint(3, "Avatar download: %s", GetVNCResultName(result).c_str());
        return AvatarFetch::Failed;
    }
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(sink.GetUsed()));
    std::string md5;
    // Empty bytes must not get past here, since the setters below would take them as a removal of
    // the avatar.
    if (bytes.empty() || !ComputeMD5Hex(bytes.data(), bytes.size(), md5) || !SameDigest(md5, job.md5)) {
        PPL_LogPrint(3, "Avatar download: MD5 %s is not the listed %s", md5.c_str(), job.md5.c_str());
        return AvatarFetch::WrongDigest;
    }
    Bitmap32 picture;
    ImageInfo info;
    DecodeLimits limits;
    // The limit counts pixels, 2048 * 2048 = 4,194,304, and not the length of a side.
    limits.maxPixels = kMaxAvatarPixels;
    // Decoding is only a test: the decoded picture is dropped and the fetched bytes are stored
    // unchanged, so their digest stays the one the server listed.
    if (!DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), limits, picture,
                     info)) {
        PPL_LogPrint(3, "Avatar download: not a picture of at most %llu pixels",
                     static_cast<unsigned long long>(kMaxAvatarPixels));
        return AvatarFetch::NotAPicture;
    }
    // The owner is resolved only after the fetch, so a contact that is gone by then ends in
    // NoOwner with nothing stored.
    if (job.ownerGuid == GetOptionText(settings, "ClientGUID")) {
        SetOwnAvatar(settings, bytes);
        return AvatarFetch::Stored;
    }
    CLiveObjectPtr<CLiveObject> holder;
    CT_ContactBaseInfo* const contact = FindContact(job.ownerGuid, holder);
    if (!contact)
        return AvatarFetch::NoOwner;
    SetContactAvatar(bytes, *contact);
    return AvatarFetch::Stored;
}

// Only reads and decides. An empty localMd5 stands for no usable local copy; it differs from a
// listed digest and so leads to a download. With a kept picture of digest "ab12", a listed "AB12"
// gives Keep, a listed "cd34" gives Download and no listed entry gives Remove.
AvatarPlan PlanAvatarReconcile(CLiveOption& settings, const std::string& ownerGuid, const PeerAvatars& list)
{
    AvatarPlan plan;
    const csm::PeerAvatar* const listed = FirstListed(list);
    std::string kept;
    std::string localMd5;
    if (ownerGuid == GetOptionText(settings, "ClientGUID")) {
        kept = GetOptionText(settings, "AvatarFileGUID");
        CT_FileInfo row;
        // The setting alone does not prove that the picture is still there; without its row the
        // stored MD5 is ignored and the picture is fetched again.
        if (!kept.empty() && DB_GetFileInfo(kept, &row) && !row.FileGUID.GetValue().empty())
            localMd5 = GetOptionText(settings, "AvatarMD5");
    } else {
        CLiveObjectPtr<CLiveObject> holder;
        const CT_ContactBaseInfo* const contact = FindContact(ownerGuid, holder);
        if (!contact)
            return plan;
        kept = contact->AvatarFileGUID.GetValue();
        // The stored picture is hashed only when there is a listed digest to compare it with. The
        // clear drops anything a failed call may have left in localMd5.
        if (listed && (kept.empty() || !ComputeThumbnailMD5(kept, localMd5)))
            localMd5.clear();
    }
    if (listed) {
        if (!SameDigest(localMd5, listed->MD5)) {
            plan.action = AvatarPlan::Action::Download;
            plan.download = {ownerGuid, listed->Endpoint, listed->MD5};
        }
    } else if (!kept.empty()) {
        plan.action = AvatarPlan::Action::Remove;
    }
    return plan;
}

void ReconcileAvatarList(CLiveOption& settings, const std::string& ownerGuid, const PeerAvatars& list,
                         CAvatarTransfers& downloads)
{
    AvatarPlan plan = PlanAvatarReconcile(settings, ownerGuid, list);
    if (plan.action == AvatarPlan::Action::Download) {
        downloads.Download(settings, std::move(plan.download));
    } else if (plan.action == AvatarPlan::Action::Remove) {
        // The plan names no owner for a removal, so the owner is told apart again here. A contact
        // that has gone since the plan was made needs nothing more.
        if (ownerGuid == GetOptionText(settings, "ClientGUID")) {
            SetOwnAvatar(settings, {});
            return;
        }
        CLiveObjectPtr<CLiveObject> holder;
        if (CT_ContactBaseInfo* const contact = FindContact(ownerGuid, holder))
            SetContactAvatar({}, *contact);
    }
}

bool UploadOwnAvatar(CLiveOption& settings, IServerExchange& exchange)
{
    const bool hasAvatar = !GetOptionText(settings, "AvatarFileGUID").empty();
    csm::message request;
    request.request = std::make_unique<csm::request>();
    auto& info = request.request->Add<csm::SetAvatar>().Pictures.emplace_back(std::make_unique<csm::AvatarUploadInfo>());
    info->Id = "0";
    // The token announces a picture to follow; without it the entry says that there is no avatar.
    if (hasAvatar)
        info->UploadToken = "0";
    csm::message reply;
    const VNCResult result = exchange.Exchange(request, reply);
    // The reply is looked into only after it passed the check; a failed exchange and a missing
    // answer both end as null.
    const csm::SetAvatarResponse* const answer =
        CheckServerReply(result, reply) ? reply.response->Get<csm::SetAvatarResponse>() : nullptr;
    if (!answer)
        return false;
    if (!hasAvatar)
        return true; // the request itself told the server there is none
    if (!answer->UploadSessionTicket)
        return false;
    UploadSessionClient session(*answer->UploadSessionTicket, exchange);
    if (session.Start() != 0)
        return false;
    const std::unique_ptr<MemoryDataSource> source = CreateOwnAvatarSource(settings);
    // The item goes under the same "0" that was sent as UploadToken. A source that could not be
    // created counts as a failed put.
    const bool put = source && session.PutItem(source.get(), "0", nullptr) == 0;
    // Once started, the session is ended on either path, with the put's outcome passed along.
    return session.End(put) == 0;
}
