#pragma once

#include "core/live/ArgListQueue.h"
#include "core/live/RefCounted.h"
#include "platform/image/MallocBytes.h"
#include "ui/account/viewers/ImageRetrievalReport.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CLiveEvent;
class CTransferManager;
class Clock;
class JpegStreamSource;

// The JPEG quality of the pictures retrieved for display and of their cache copies.
inline constexpr int kRetrievalJpegQuality = 70;

// One local decode, remote pull or large cached picture for display, run by
// one thread of its own. It reports on the caller's result event: 1 once
// the picture has its size, 2 every 64 rows while a JPEG decodes
// progressively (a remote picture straight from the transfer's pipe while
// it arrives), 3 when every row is in, then, once it is cached as a
// quality-70 JPEG, 5; or 4 on any failure. A progressively decoded picture
// never gets a watermark or a rotation: it is decoded so only when neither
// applies. Its cache copy is encoded on a second thread while the rows
// decode, as a baseline JPEG, which the cache then gives back row by row.
// A picture to be shown turned is reported again, turned (1, 2, 5), once
// the unturned one is done.
//
// A remote pull waits on its queue for the member's answer to the request
// (message 1) and the start of the transfer (message 2): a refusal, or no
// delivery for 60 s, ends it with 4. The member's picture is refused (4,
// nothing allocated, the transfer cancelled) when its header is more than
// twice the requested size; a local file only beyond the pixel cap.
class ImageRetrievalJob {
public:
    struct Request {
        std::string fileGuid;
        // The watermark to apply: empty or 32 zeros for none. Part of the
        // cache key.
        std::string transformation;
        // The file's Date text, part of the media file cache's key.
        std::string fileDate;
        int width = 0;
        int height = 0;
        // Degrees in 0..359.
        int rotation = 0;
    };

    // Queue messages of a remote pull.
    static constexpr std::uint32_t kReplyMessage = 1;
    static constexpr std::uint32_t kStartMessage = 2;
    static constexpr std::uint32_t kStopMessage = 3;
    static constexpr std::uint32_t kEndedMessage = 4;
    static constexpr int kAnswerTimeoutMs = 60000;

    ImageRetrievalJob(CLiveEvent& result, Request request, Clock& clock);
    ~ImageRetrievalJob();
    ImageRetrievalJob(const ImageRetrievalJob&) = delete;
    ImageRetrievalJob& operator=(const ImageRetrievalJob&) = delete;

    // A local decode of the file at the path; progressive when asked, the
    // transformation names no watermark and the rotation is 0.
    void SetLocalFile(std::string path, bool progressive);
    // A picture from the media file cache (a JPEG) decoded here rather than
    // on the caller's thread: row by row, reported 1, 2s, 3, 5 and not
    // cached again; with a turn, whole, then turned and reported 1, 2, 5.
    void SetCachedPicture(MallocBytes bytes, std::size_t length, int turn);
    // A pull whose picture is shown turned by the degrees once it is in.
    void SetTurn(int degrees) { m_turn = degrees; }
    // A remote pull: registers the expected picture with the transfer
    // manager (a picture pipe) and subscribes the job to its start, to its
    // end without a picture (given up or failed) and to the reply event the
    // request is sent with. False when the transfer
    // manager knows no such transfer afterwards.
    [[nodiscard]] bool ExpectRemotePicture(CTransferManager& transfers, const std::string& ownerGuid,
                                           const std::string& fileName, std::string& transferKey);
    // The event the remote request's answer is to fire on.
    CLiveEvent* GetReplyEvent() const { return m_reply.get(); }

    // The thread's work, once.
    void Run();
    // Ends a remote pull's wait without a report (the session ends).
    void Stop() { m_queue.PostEmpty(kStopMessage); }

    static bool IsNoTransformation(const std::string& transformation);

private:
    void RunRemote();
    void DecodeLocalFile();
    void DecodeCachedPicture();
    // Fires 1 and 2s, then finishes; false after a failure (4 fired).
    // `cache` keeps a copy of the picture in the caches.
    [[nodiscard]] bool DecodeProgressive(JpegStreamSource& source, bool cache);
    [[nodiscard]] bool DecodeWhole();
    // 3, the cache, 5, then the turned picture when one is asked for.
    void Finish(const SharedBitmap& picture);
    // 5, then the turned picture when one is asked for.
    void Done(const SharedBitmap& picture);
    void Cache(const Bitmap32& picture, const std::uint8_t* bytes, std::size_t length) const;
    void Report(ImageRetrievalReport::Code code, const SharedBitmap& picture = {}, int first = 0, int second = 0);
    void Unsubscribe();

    RefPtr<CLiveEvent> m_result;
    Request m_request;
    ArgListQueue m_queue;
    std::string m_path;
    MallocBytes m_cachedBytes;
    std::size_t m_cachedLength = 0;
    bool m_cached = false;
    bool m_progressive = false;
    bool m_remote = false;
    // Degrees the finished picture is turned by and shown again; 0 none.
    int m_turn = 0;
    // A remote pull's transfer and events.
    CTransferManager* m_transfers = nullptr;
    std::string m_transferKey;
    RefPtr<CLiveEvent> m_start;
    RefPtr<CLiveEvent> m_reply;
    RefPtr<CLiveEvent> m_ended;
    std::uint32_t m_startCookie = 0;
    std::uint32_t m_replyCookie = 0;
    std::uint32_t m_endedCookie = 0;
};
