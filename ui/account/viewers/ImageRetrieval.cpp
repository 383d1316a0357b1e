/*
 * Answers a viewer's request for a picture by trying sources in order: the media file cache under
 * the exact key, then, for a local file, a decode of that file, or, for a contact's file, an
 * unturned cached copy and at last a pull from its owner. Small cached pictures are reported
 * before the call returns; the other work becomes an ImageRetrievalJob that is set up on the
 * caller's thread and then handed to the process-wide RetrievalThreads. From there the job speaks
 * only through the caller's event. GetViewerBitmap stands apart: it returns a bitmap directly,
 * filling the cache on a miss. The clock used by jobs and waits can be replaced and is shared by
 * all of them.
 */
#include "ui/account/viewers/ImageRetrieval.h"

#include "core/live/LiveEvent.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/ColourMath.h"
#include "core/threads/Clock.h"
#include "core/threads/PPL_Thread.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/ContentType.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LivePicDecoder.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/PictureFiles.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "platform/image/ImageFilters.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/MallocBytes.h"
#include "transfers/ITransferManager.h"
#include "transfers/TransferManager.h"
#include "ui/account/viewers/ImageRetrievalJob.h"
#include "ui/people/HistoryRecorder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <list>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

namespace {

constexpr std::chrono::milliseconds kWaitForRetrieval{10000};
// Longer owner texts are cut to this many characters; a shorter or empty one passes through substr
// unchanged.
constexpr int kGuidLength = 32;

// Null stands for the real clock. The acquire load in RetrievalClock pairs with the release store
// in SetImageRetrievalClock, so a thread that sees the pointer also sees the clock object as it
// was set up before.
std::atomic<Clock*> g_clock{nullptr};

Clock& RetrievalClock()
{
    Clock* const clock = g_clock.load(std::memory_order_acquire);
    return clock ? *clock : Clock::Real();
}

// The retrieval threads of the process. Each owns its job and deletes it at
// its end; the most recently started one is the one WaitForImageRetrieval
// waits for. Ended threads are joined when the next one starts; at exit the
// pulls still waiting are stopped and every thread is joined.
class RetrievalThreads {
public:
    ~RetrievalThreads()
    {
        std::list<Running> running;
        {
            const std::lock_guard lock(m_mutex);
            for (Running& thread : m_running)
                if (thread.job)
                    thread.job->Stop();
            running.swap(m_running);
        }
        for (Running& thread : running)
            thread.thread.join();
    }

    // Takes ownership of a job that is fully set up: its setters must have run before, as the new
    // thread may enter job->Run() at once. Collecting ended entries and adding the new one happen
    // in one locked step; the joins follow after the lock is released.
    void Start(std::unique_ptr<ImageRetrievalJob> job)
    {
        std::list<Running> ended;
        {
            const std::lock_guard lock(m_mutex);
            for (auto it = m_running.begin(); it != m_running.end();) {
                // Taken before the splice, because the splice moves the node that it points to
                // into the other list, and stepping on from there would walk that list instead.
                const auto next = std::next(it);
                if (it->ended)
                    ended.splice(ended.end(), m_running, it);
                it = next;
            }
            Running& entry = m_running.emplace_back();
            entry.id = ++m_lastId;
            // The raw pointer is kept for Stop only and has to be read here, before std::move(job)
            // below empties the unique_ptr.
            entry.job = job.get();
            m_last = entry.id;
            // The entry is filled in before the thread exists, and the lock is still held, so a
            // job that finishes at once waits for the mutex in Run and then finds its entry
            // complete.
            entry.thread = std::thread(&RetrievalThreads::Run, this, entry.id, std::move(job));
        }
        // Their threads have only their last lines left.
        for (Running& thread : ended)
            thread.thread.join();
    }

    // Returns true when the thread ended in time or there was nothing to wait for, false on a
    // time-out.
    bool WaitForLast()
    {
        std::unique_lock lock(m_mutex);
        // The id is forgotten before the wait, not after it. A second call therefore returns true
        // straight away, even if the first one timed out and the thread is still at work.
        const std::uint64_t last = std::exchange(m_last, 0);
        if (last == 0)
            return true;
        // Looks the entry up by id on each check, since the list may change while the lock is
        // given up for the wait. An id that is no longer listed counts as ended: Start takes out
        // only entries whose ended flag is set.
        return RetrievalClock().WaitFor(m_ended, lock, kWaitForRetrieval, [&] {
            for (const Running& thread : m_running)
                if (thread.id == last)
                    return thread.ended;
            return true;
        });
    }

private:
    // Body of a retrieval thread. The order matters: run the job, withdraw its pointer, delete it,
    // and only then mark the entry ended. Whoever sees ended set thus knows that the job, with its
    // event references and subscriptions, is already gone.
    void Run(std::uint64_t id, std::unique_ptr<ImageRetrievalJob> job)
    {
        PPL_SetThreadName("ImageRetrieval");
        job->Run();
        {
            // Stop is called through this pointer under the same lock, so once it is null here
            // nobody can reach the job and it can be deleted below.
            const std::lock_guard lock(m_mutex);
            Find(id).job = nullptr;
        }
        // Deleted without the lock held, so that the job's destructor, which unsubscribes from
        // events, does not run inside it.
        job.reset();
        const std::lock_guard lock(m_mutex);
        Find(id).ended = true;
        m_ended.notify_all();
    }

    struct Running {
        std::uint64_t id = 0;
        std::thread thread;
        ImageRetrievalJob* job = nullptr; // until it is deleted
        bool ended = false;
    };

    // Under the lock; the thread's entry stays until a later Start joins it.
    Running& Find(std::uint64_t id)
    {
        return *std::find_if(m_running.begin(), m_running.end(), [id](const Running& r) { return r.id == id; });
    }

    // Guards the list, both ids, and the job and ended fields of the entries in the list.
    std::mutex m_mutex;
    std::condition_variable_any m_ended;
    // A list, because entries are moved out by splice and looked up while others come and go; its
    // nodes stay where they are in memory.
    std::list<Running> m_running;
    // Raised before use, so the first thread gets 1 and 0 is left to mean "none" in m_last.
    std::uint64_t m_lastId = 0;
    std::uint64_t m_last = 0;
};

RetrievalThreads& Threads()
{
    // Built on first use, which makes its destructor run at process exit.
    static RetrievalThreads threads;
    return threads;
}

void Report(CLiveEvent& event, ImageRetrievalReport::Code code, const SharedBitmap& picture,
            const std::string& fileGuid, int first = 0, int second = 0)
{
    ArgList args;
    ImageRetrievalReport::Make(args, code, picture, first, second, fileGuid);
    event.Fire(args);
}

// Cached pictures up to this many pixels (a preset-2 picture) decode in a
// few milliseconds and are answered on the caller's thread; larger ones are
// decoded on a retrieval thread, their rows reported as they come, so that
// the caller never waits for them.
constexpr std::int64_t kDecodeAtOncePixels = 1024 * 768;

// The cached JPEG of the key; null on a miss.
MallocBytes ReadCachedBytes(const std::string& fileGuid, const std::string& fileDate, int width, int height,
                            int rotation, const std::string& transformation, std::size_t& length)
{
    // Both outputs start out empty, so the checks after the call also hold when the cache leaves
    // them untouched.
    std::int64_t stored = 0;
    char* data = nullptr;
    if (!MediaFileCache_GetImage(fileGuid, fileDate, width, height, rotation, transformation, &stored, &data)
        || stored <= 0 || !data) {
        // Covers a buffer that came with an unusable size; freeing null does nothing.
        std::free(data);
        return nullptr;
    }
    // Set on a hit only; callers look at the returned pointer before they use the length.
    length = static_cast<std::size_t>(stored);
    return MallocBytes(reinterpret_cast<std::uint8_t*>(data));
}

// A cached JPEG decoded into a new picture; null when it does not decode.
SharedBitmap DecodeCachedBytes(const MallocBytes& bytes, std::size_t length)
{
    // Anything but a JPEG is turned down as well, since the cache's entries are expected to be
    // JPEGs.
    auto picture = std::make_shared<Bitmap32>();
    CLivePicDecoder decoder(-1, -1);
    if (!decoder.OpenMemory(std::span(bytes.get(), length)) || !decoder.IsJpeg() || !decoder.GetImage(*picture))
        return nullptr;
    return picture;
}

// A cached picture turned by the rotation's quarter turns when it names
// any, reported 1, 2 (every row), 5: on the caller's thread, or for a large
// picture on a retrieval thread started here.
bool ServeCachedImage(const std::string& fileGuid, const std::string& fileDate, int width, int height,
                      int keyRotation, int turn, const std::string& transformation, CLiveEvent& event)
{
    std::size_t length = 0;
    MallocBytes bytes = ReadCachedBytes(fileGuid, fileDate, width, height, keyRotation, transformation, length);
    if (!bytes)
        return false;
    int pictureWidth = 0;
    int pictureHeight = 0;
    // The size comes from the header alone, before any pixels are decoded. 1024 x 768 is 786432
    // pixels and is still answered here; 1200 x 900 is 1080000 and goes to a thread. The product
    // is taken in 64 bits because two large int sides could overflow. If no size can be read, the
    // decode below decides.
    if (ReadJpegFrameSize(bytes.get(), length, pictureWidth, pictureHeight)
        && std::int64_t{pictureWidth} * pictureHeight > kDecodeAtOncePixels) {
        // The request carries the key's rotation, while the turn still to be made goes in
        // separately through SetCachedPicture. True is returned before the decode, so a later
        // failure reaches the caller as an Error report only.
        auto job = std::make_unique<ImageRetrievalJob>(
            event, ImageRetrievalJob::Request{fileGuid, transformation, fileDate, width, height, keyRotation},
            RetrievalClock());
        job->SetCachedPicture(std::move(bytes), length, turn);
        Threads().Start(std::move(job));
        return true;
    }
    SharedBitmap picture = DecodeCachedBytes(bytes, length);
    bool failed = !picture;
    if (picture) {
        // Without a quarter turn to make, the picture is passed on as decoded.
        if (int quarters = 0; RotationToQuarterTurns(turn, quarters)) {
            auto turned = std::make_shared<Bitmap32>();
            if (RotateQuarterTurns(*picture, quarters, *turned))
                picture = std::move(turned);
            else
                failed = true;
        }
    }
    if (failed) {
        Report(event, ImageRetrievalReport::Error, nullptr, fileGuid);
        return false;
    }
    Report(event, ImageRetrievalReport::Started, picture, fileGuid, picture->Width(), picture->Height());
    Report(event, ImageRetrievalReport::Progress, picture, fileGuid, picture->Height());
    Report(event, ImageRetrievalReport::Done, picture, fileGuid);
    return true;
}

bool GetCachedDisplayImage(const std::string& fileGuid, const std::string& transformation, int width, int height,
                           int rotation, const std::string& fileDate, CLiveEvent& event)
{
    // The rotation is part of the key and the turn is 0: what is stored under a rotation was
    // already turned before it was cached, and turning it again would show it wrong.
    return ServeCachedImage(fileGuid, fileDate, width, height, rotation, 0, transformation, event);
}

// The unrotated picture of the (unturned) size cached by a pull, turned.
bool GetCachedRotatedDisplayImage(const std::string& fileGuid, const std::string& transformation, int width,
                                  int height, int rotation, const std::string& fileDate, CLiveEvent& event)
{
    // Undoes the caller's swap to get back to the size that the pull stored. For 800 x 600 at 90
    // degrees the caller passes 600 x 800, and the key becomes 800 x 600 with rotation 0, just
    // what StartRemoteImagePull caches under.
    if (rotation % 180 != 0)
        std::swap(width, height);
    return ServeCachedImage(fileGuid, fileDate, width, height, 0, rotation, transformation, event);
}

bool StartLocalImageDecode(const CT_FileInfo& record, const std::string& transformation, int width, int height,
                           int rotation, CLiveEvent& event, bool progressiveAllowed)
{
    const std::string fileGuid = record.FileGUID.GetValue();
    std::string path;
    int typeCode = 0;
    if (!DB_GetFilenameFromGuid(fileGuid, path) || !IsSupportedImageFile(path, typeCode))
        return false;
    // Opened only to see whether it can be read, so that a missing file gives false now instead of
    // an Error report from a thread.
    if (!std::ifstream(path, std::ios::binary).is_open())
        return false;
    // The result is cached under the record's Date, while the lookup uses the caller's fileDate;
    // the two texts must agree for the next request to hit the cache.
    auto job = std::make_unique<ImageRetrievalJob>(
        event, ImageRetrievalJob::Request{fileGuid, transformation, record.Date.GetValue(), width, height, rotation},
        RetrievalClock());
    // The flag only permits progressive decoding. SetLocalFile drops it for a rotated or
    // watermarked picture, which has to be whole before it is turned and marked.
    job->SetLocalFile(path, typeCode == 5 && progressiveAllowed);
    Threads().Start(std::move(job));
    return true;
}

// A turn shows the pulled picture again, turned, once it is in.
bool StartRemoteImagePull(const CT_FileInfo& record, const std::string& owner, const std::string& transformation,
                          int width, int height, CLiveEvent& event, int turn)
{
    const std::string fileGuid = record.FileGUID.GetValue();
    // The cast gives null both when no manager is current and when it is of another kind; either
    // way no pull is started.
    auto* const transfers = dynamic_cast<CTransferManager*>(CurrentInstance<ITransferManager>::Get());
    if (owner.empty() || fileGuid.empty() || !transfers)
        return false;
    // Rotation 0 keeps the cached copy unturned, so that one pull serves later requests for other
    // quarter turns too.
    auto job = std::make_unique<ImageRetrievalJob>(
        event, ImageRetrievalJob::Request{fileGuid, transformation, record.Date.GetValue(), width, height, 0},
        RetrievalClock());
    job->SetTurn(turn);
    std::string key;
    // Subscribes the job's queue to the reply, start and end events. This comes before the request
    // is sent, so that no early answer is missed.
    if (!job->ExpectRemotePicture(*transfers, owner, record.Name.GetValue(), key))
        return false;
    // A reference of its own: once the job is handed over, its thread may end and delete it before
    // the request below has used the event.
    const RefPtr<CLiveEvent> reply(job->GetReplyEvent());
    Threads().Start(std::move(job));
    ImageRequestItem item;
    item.FileGUID = fileGuid;
    // The download's key travels with the request, tying what the owner sends to the download
    // registered above.
    item.Token = key;
    item.TransformationGUID = transformation;
    item.ResX = width;
    item.ResY = height;
    // One that is not sent ends in the pull's time-out.
    (void)RequestImagesFromPeer({item}, owner, reply.get(), ImageRetrievalJob::kAnswerTimeoutMs / 1000);
    return true;
}

} // namespace

bool GetDisplayImage(CLiveThumbObject* item, const std::string& transformation, int width, int height, int rotation,
                     const std::string& fileDate, CLiveEvent* resultEvent, bool progressiveAllowed)
{
    if (!item)
        return false;
    // The record is reached through the item, so the item must stay alive until the call returns;
    // a started job has its own copies of the strings.
    const CLiveObjectPtr<CLiveThumbObject> held(item);
    const CT_FileInfo* const record = item->GetFileRecord();
    return record && GetDisplayImageForFile(*record, transformation, width, height, rotation, fileDate,
                                            resultEvent, progressiveAllowed);
}

bool GetDisplayImageForFile(const CT_FileInfo& record, const std::string& transformation, int width, int height,
                            int rotation, const std::string& fileDate, CLiveEvent* resultEvent,
                            bool progressiveAllowed)
{
    if (!resultEvent)
        return false;
    // Comes before any cache key is formed, so that equal angles share one entry: -90 is looked up
    // as 270.
    rotation = NormalizeAngle(rotation);
    const std::string fileGuid = record.FileGUID.GetValue();
    const bool local = record.IsLocalFile.IsSet();
    std::string owner;
    if (!local) {
        owner = ResolveFileOwnerClient(record).substr(0, kGuidLength);
        // Noted before the lookup, so a view answered from the cache counts as well.
        RecordImageViewHistory(fileGuid, owner);
    }
    if (GetCachedDisplayImage(fileGuid, transformation, width, height, rotation, fileDate, *resultEvent))
        return true;
    if (local)
        return StartLocalImageDecode(record, transformation, width, height, rotation, *resultEvent,
                                     progressiveAllowed);
    // With no turn, the unturned lookup below would only repeat the one that has just missed.
    if (rotation == 0)
        return StartRemoteImagePull(record, owner, transformation, width, height, *resultEvent, 0);
    // A member's picture is pulled unturned at the size asked, where the
    // cache keeps it, and turned: from the cache, or by the pull once the
    // picture is in (the caller does not wait for it).
    int pullWidth = width;
    // For a quarter or three-quarter turn the sides are exchanged here and again in
    // GetCachedRotatedDisplayImage, so the two swaps cancel out; changing one alone would make the
    // lookup miss what pulls have stored.
    int pullHeight = height;
    if (rotation % 180 != 0)
        std::swap(pullWidth, pullHeight);
    if (GetCachedRotatedDisplayImage(fileGuid, transformation, pullWidth, pullHeight, rotation, fileDate,
                                     *resultEvent))
        return true;
    // Passes the size as asked, not the swapped one, in keeping with that cache key.
    return StartRemoteImagePull(record, owner, transformation, width, height, *resultEvent, rotation);
}

bool GetViewerBitmap(const std::string& fileGuid, const std::string& transformation, int width, int height,
                     int rotation, std::string& fileDate, std::unique_ptr<Bitmap32>& bitmap)
{
    // Emptied first, so that each early return below leaves no old picture behind.
    bitmap.reset();
    if (fileGuid.empty())
        return false;
    CT_FileInfo record;
    if (!DB_GetFileInfo(fileGuid, &record) || record.FileGUID.GetValue().empty())
        return false;
    // Must be set before lookUp runs, which captures it by reference and uses it in the cache key.
    fileDate = record.Date.GetValue();
    rotation = NormalizeAngle(rotation);
    const auto lookUp = [&] {
        std::size_t length = 0;
        const MallocBytes bytes = ReadCachedBytes(fileGuid, fileDate, width, height, rotation, transformation, length);
        // The decoded picture has no other owner, so its pixels are moved out rather than copied.
        if (const SharedBitmap picture = bytes ? DecodeCachedBytes(bytes, length) : nullptr)
            bitmap = std::make_unique<Bitmap32>(std::move(*picture));
        return bitmap != nullptr;
    };
    if (lookUp())
        return true;
    std::string path;
    if (!DB_GetFilenameFromGuid(fileGuid, path) || !IsImageFile(path))
        return false;
    const std::unique_ptr<CLiveImageObject> image = CLiveImageDecoder().DecodeToJpeg(
        path, CLiveImageDecoder::kNoTransformation, width, height, 32, kRetrievalJpegQuality, rotation, 0);
    if (!image || !image->HasData())
        return false;
    // Stored under the same key that lookUp reads, or the last step would miss. If it cannot be
    // stored, the call fails, as the bitmap is only ever taken from the cache.
    if (!MediaFileCache_AddImage(fileGuid, fileDate, image->GetSize(), static_cast<const char*>(image->GetData()),
                                 width, height, rotation, transformation, true))
        return false;
    return lookUp();
}

bool WaitForImageRetrieval()
{
    return Threads().WaitForLast();
}

void SetImageRetrievalClock(Clock* clock)
{
    // A job is given its clock when it is created, so a change does not reach jobs already
    // running, and the clock they were given has to outlive them.
    g_clock.store(clock, std::memory_order_release);
}
