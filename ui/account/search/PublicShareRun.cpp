/*
 * Reads the files of the member's public albums from the database and sends them to the server in
 * batches, on a background thread that holds one run at a time. Start and StartNewFiles claim the
 * run by setting m_running under m_mutex, then hand a body to StartThread; a request that finds a
 * run under way may be noted in m_newFilesAgain and m_wholeAgain instead. The body collects files,
 * issues them and asks NextOrFinish whether a noted request follows. Ending a run clears m_running
 * and wakes m_finished, on which WaitStopped and StopAndWait wait before they join the thread.
 */
#include "ui/account/search/PublicShareRun.h"

#include "core/text/GuidKeyLess.h"
#include "core/threads/PPL_Thread.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "protocol/CsmMessage.h"
#include "protocol/PublicShareMessages.h"
#include "ui/account/search/PublicShareHost.h"
#include "ui/account/search/VuvuRarevSignatures.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr const char* kPublicAlbum = "0002";
constexpr const char* kAdultRating = "9999";
constexpr const char* kAudio = "0002";
constexpr const char* kVideo = "0003";
constexpr int kDecodeFailed = 4;
constexpr std::size_t kStopCheckStride = 5;

// Audio and video are announced only once prepared; a file whose picture
// could not be decoded never is.
bool IsAnnounced(const CT_FileInfo& file)
{
    const int state = file.DecodeState.GetValue();
    if (state == kDecodeFailed)
        return false;
    const std::string type = file.ContentTypeFlag.GetValue();
    const bool media = type == kAudio || type == kVideo;
    // Files that are neither audio nor video pass in any state but 4: type "0003" in state 1 is
    // held back, while a file of another type in state 1 goes out.
    return !media || state == 2 || state == 3;
}

std::string AlbumDescriptionText(const CT_AlbumInfo& album)
{
    std::string text = album.AlbumName.GetValue();
    const std::string& description = album.AlbumDescription.GetValue();
    if (!description.empty())
        text += " (" + description + ")";
    return text;
}

// `list` comes back pointing into the returned message, which owns it. A caller that gives the
// message away must not touch `list` again until it has a new one.
std::unique_ptr<csm::message> NewShareMessage(const PublicShareIdentity& identity, csm::PublicShareFileNotify*& list)
{
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    list = &message->request->Add<csm::PublicShareFileNotify>();
    list->ShareInfoVersion = "0001";
    list->ClientGUID = identity.clientGuid;
    list->MachineGUID = identity.machineGuid;
    return message;
}

std::unique_ptr<csm::SharedFile> MakeSharedFile(const PublicShareFile& file)
{
    auto shared = std::make_unique<csm::SharedFile>();
    shared->UpdateType = "0001";
    shared->AlbumDescriptions = file.albumDescriptions;
    shared->FileGUID = file.fileGuid;
    shared->Name = file.name;
    shared->ContentTypeFlag = file.contentTypeFlag;
    shared->RatingFlag = file.rating;
    shared->FileDescription = file.description;
    // A stale signature still describes the picture better than none, so it
    // goes out when the picture cannot be read now.
    std::string signature;
    (void)GetVuvuRarevSignature(file.fileGuid, file.date, !file.isLocal, signature);
    if (!signature.empty()) {
        auto twinspot = std::make_unique<csm::TwinspotSignature>();
        twinspot->TypeFlag = "0001";
        twinspot->Data = std::move(signature);
        shared->Signatures.push_back(std::move(twinspot));
    }
    return shared;
}

} // namespace

CPublicShareRun::CPublicShareRun(IPublicShareHost& host) : m_host(host) {}

CPublicShareRun::~CPublicShareRun()
{
    // The thread's body uses this object, so it is joined before the members go. Setting the flag
    // first makes the run leave at its next ShouldStop.
    m_stop = true;
    const std::lock_guard threadLock(m_threadMutex);
    if (m_thread.joinable())
        m_thread.join();
}

bool CPublicShareRun::Start(PublicShareIdentity identity)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_running) {
            // A run of new files under way goes on with every file: the
            // index may have taken files that only this run would announce.
            if (!m_runningWhole) {
                m_newFilesAgain = std::move(identity);
                m_wholeAgain = true;
            }
            return false;
        }
        // Claimed in the same lock as the check above, so two callers at once cannot both start a
        // thread. A stop request left from an earlier run is cleared, or it would end this one
        // before its first read.
        m_running = true;
        m_runningWhole = true;
        m_stop = false;
    }
    StartThread([this, identity = std::move(identity)] { NotifyPublicShares(identity); });
    return true;
}

void CPublicShareRun::StartNewFiles(PublicShareIdentity identity)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_running) {
            // Several requests during one run fold into one with the latest identity. m_wholeAgain
            // is left alone, so a request for every file noted earlier is not reduced to new files
            // only.
            m_newFilesAgain = std::move(identity); // the run under way takes it on
            return;
        }
        m_running = true;
        m_runningWhole = false;
        m_stop = false;
    }
    StartThread([this, identity = std::move(identity)] { AnnounceNewFiles(identity, false); });
}

void CPublicShareRun::StartThread(std::function<void()> body)
{
    // Marked as running first: the thread joined here has ended its run.
    const std::lock_guard threadLock(m_threadMutex);
    // Assigning to a std::thread that is still joinable terminates the program, so even a finished
    // thread must be joined first.
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread([body = std::move(body)] {
        // Below normal: the announcement decodes pictures for minutes and
        // must not slow the windows or the peers' requests down.
        PPL_LowerCurrentThreadPriority(kNicenessStep);
        body();
    });
}

void CPublicShareRun::Index(const PublicShareIdentity& identity)
{
    // The database is read before m_mutex is taken, so Start and IsRunning do not wait for it. The
    // set is then replaced, not merged: a file no longer public leaves the index and counts as new
    // if it becomes public again.
    std::set<std::string, GuidKeyLess> index;
    for (const PublicShareFile& file : CollectPublicFiles(identity))
        index.insert(file.fileGuid);
    const std::lock_guard lock(m_mutex);
    m_index = std::move(index);
}

void CPublicShareRun::AnnounceNewFiles(const PublicShareIdentity& identity, bool every)
{
    std::optional<PublicShareIdentity> next = identity;
    while (next && !ShouldStop()) {
        std::vector<PublicShareFile> fresh;
        for (PublicShareFile& file : CollectPublicFiles(*next)) {
            const std::lock_guard lock(m_mutex);
            // The insert has to stand first: with `every` in front, the short circuit would skip
            // it and the index would miss files.
            if (m_index.insert(file.fileGuid).second || every)
                fresh.push_back(std::move(file));
        }
        if (!fresh.empty())
            (void)IssuePublicShareList(fresh, *next);
        next = NextOrFinish(every);
    }
    // `next` still holds an identity only when ShouldStop ended the loop. Otherwise NextOrFinish
    // has already cleared m_running and another run may have begun, which a second Finish would
    // mark as over.
    if (next)
        Finish(); // stopped
}

std::optional<PublicShareIdentity> CPublicShareRun::NextOrFinish(bool& every)
{
    {
        // Looking for a noted request and clearing m_running share one lock. A StartNewFiles call
        // therefore either comes before and is picked up here, or comes after and starts its own
        // thread; with two locks, a request between them would be lost.
        const std::lock_guard lock(m_mutex);
        if (m_newFilesAgain) {
            every = std::exchange(m_wholeAgain, false);
            m_runningWhole = every;
            return std::exchange(m_newFilesAgain, std::nullopt);
        }
        m_running = false;
    }
    m_finished.notify_all();
    return std::nullopt;
}

bool CPublicShareRun::WaitStopped(std::chrono::milliseconds bound)
{
    {
        std::unique_lock lock(m_mutex);
        // The predicate returns at once when nothing runs and ignores stray wake-ups. On a timeout
        // the run goes on and its thread stays unjoined, so the caller can wait again.
        if (!m_finished.wait_for(lock, bound, [this] { return !m_running; }))
            return false;
    }
    JoinEnded();
    return true;
}

void CPublicShareRun::StopAndWait()
{
    {
        std::unique_lock lock(m_mutex);
        // A run begun meanwhile (its start clears the request) is asked too.
        while (m_running) {
            m_stop = true;
            // Waiting releases m_mutex, which the run needs to clear m_running. Called on the
            // run's own thread, such as from a host callback, this would never return.
            m_finished.wait(lock);
        }
    }
    JoinEnded();
}

void CPublicShareRun::JoinEnded()
{
    const std::lock_guard threadLock(m_threadMutex);
    if (m_thread.joinable())
        m_thread.join();
}

bool CPublicShareRun::IsRunning() const
{
    const std::lock_guard lock(m_mutex);
    return m_running;
}

bool CPublicShareRun::ShouldStop() const
{
    return m_stop || !m_host.IsSignedIn();
}

void CPublicShareRun::Finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_running = false;
        // A stop also drops the request noted meanwhile; left in place, the next run would take it
        // up with an outdated identity.
        m_newFilesAgain.reset();
        m_wholeAgain = false;
    }
    m_finished.notify_all();
}

void CPublicShareRun::NotifyPublicShares(const PublicShareIdentity& identity)
{
    if (!ShouldStop()) {
        const std::vector<PublicShareFile> files = CollectPublicFiles(identity);
        {
            const std::lock_guard lock(m_mutex);
            for (const PublicShareFile& file : files)
                m_index.insert(file.fileGuid);
        }
        (void)IssuePublicShareList(files, identity);
    }
    // New files asked for during the run are announced by this thread.
    bool every = false;
    // After a stop a noted request may still come back from here. AnnounceNewFiles then skips its
    // loop and calls Finish, so m_running is cleared on that path as well.
    if (const std::optional<PublicShareIdentity> next = NextOrFinish(every))
        AnnounceNewFiles(*next, every);
}

std::vector<PublicShareFile> CPublicShareRun::CollectPublicFiles(const PublicShareIdentity& identity)
{
    if (identity.albumOwnerGuid.empty() || identity.machineGuid.empty())
        return {};
    // The albums and their files in one read, so the list is of one state
    // of the database.
    auto read = DB_Call([&identity](CLiveDB& database) -> std::vector<PublicShareFile> {
        std::vector<PublicShareFile> files;
        const std::unique_ptr<CDBQuery> albums = database.NewQuery();
        const std::unique_ptr<CDBQuery> contents = database.NewQuery();
        CT_AlbumInfo album;
        if (!albums || !contents ||
            !albums->Select2(album, &album.AlbumUserGUID, &album.AlbumMachineGUID, identity.albumOwnerGuid,
                             identity.machineGuid))
            return files;
        std::map<std::string, std::size_t, GuidKeyLess> seen;
        const CT_FileInfo fileColumns;
        const CT_AlbumToFiles link;
        const std::string filesSql = "SELECT " + fileColumns.GetTableName() + ".* FROM " +
                                     fileColumns.GetTableName() + ", " + link.GetTableName() + " WHERE " +
                                     fileColumns.GetTableName() + ".FileGUID = " + link.GetTableName() +
                                     ".FileGUID AND " + link.GetTableName() + ".AlbumGUID = ?";
        bool end = false;
        while (albums->ReadRecord(album, &end) && !end) {
            if (album.AlbumTypeFlag.GetValue() != kPublicAlbum)
                continue;
            const std::string albumText = AlbumDescriptionText(album);
            const std::string albumRating = album.AlbumRatingFlag.GetValue();
            if (!contents->OpenCursorWith(filesSql, {album.AlbumGUID.GetValue()}))
                continue;
            CT_FileInfo file;
            bool filesEnd = false;
            while (contents->ReadRecord(file, &filesEnd) && !filesEnd) {
                if (!IsAnnounced(file))
                    continue;
                // files.size() is the position the entry is about to get. A file in album A rated
                // "0001" and then in B rated "9999" is stored once, say at position 0; B finds it
                // there, raises the rating to "9999" and adds its own text, giving two
                // descriptions. A later lower rating does not bring it down again.
                const auto [at, first] = seen.try_emplace(file.FileGUID.GetValue(), files.size());
                if (first) {
                    PublicShareFile entry;
                    entry.fileGuid = file.FileGUID.GetValue();
                    entry.name = file.Name.GetValue();
                    entry.contentTypeFlag = file.ContentTypeFlag.GetValue();
                    entry.description = file.Description.GetValue();
                    entry.date = file.Date.GetValue();
                    entry.isLocal = file.IsLocalFile.IsSet();
                    entry.rating = albumRating;
                    files.push_back(std::move(entry));
                } else if (albumRating == kAdultRating) {
                    files[at->second].rating = kAdultRating;
                }
                files[at->second].albumDescriptions.push_back(albumText);
            }
        }
        return files;
    });
    return read ? std::move(*read) : std::vector<PublicShareFile>{};
}

std::size_t CPublicShareRun::IssuePublicShareList(const std::vector<PublicShareFile>& files,
                                                  const PublicShareIdentity& identity)
{
    const std::size_t count = files.size();
    const std::size_t maximum = identity.maxUpload > 0 ? static_cast<std::size_t>(identity.maxUpload) : 0;
    std::size_t start = 0;
    // With 2500 files and a limit of 2000 the start is picked in 0..500, which leaves at least
    // 2000 files up to the end. std::min holds that even if the host answers higher.
    if (count > maximum)
        start = std::min(m_host.PickStartIndex(count - maximum), count - maximum);

    csm::PublicShareFileNotify* list = nullptr;
    std::unique_ptr<csm::message> message = NewShareMessage(identity, list);
    std::size_t listed = 0;
    bool stopped = false;
    for (std::size_t index = start; index < count; ++index) {
        list->Files.push_back(MakeSharedFile(files[index]));
        ++listed;
        // A full message is replaced at once, so `list` does not point into one given away. 1200
        // files, all within the limit, go out as 500, 500 and, after the loop, 200; with exactly
        // 1000 the last list is empty and is not sent.
        if (list->Files.size() == kFilesPerMessage) {
            m_host.SendShareList(std::move(message));
            message = NewShareMessage(identity, list);
        }
        if (index % kStopCheckStride == 0) {
            if (ShouldStop()) {
                stopped = true;
                break;
            }
            if (listed >= maximum)
                break;
            std::string status;
            if (LoadFormatString(status, IDS_PREPARING_PUBLIC_FILES, static_cast<int>(listed),
                                 static_cast<int>(count)))
                m_host.ShowStatusText(status);
        }
    }
    // After a sign-out the files gathered since the last message are dropped.
    if (!stopped && !list->Files.empty() && !ShouldStop())
        m_host.SendShareList(std::move(message));
    m_host.ShowStatusText(std::string());
    return listed;
}
