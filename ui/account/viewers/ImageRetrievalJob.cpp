#include "ui/account/viewers/ImageRetrievalJob.h"

#include "core/live/ArgList.h"
#include "core/live/LiveDataSink.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/threads/PPL_Thread.h"
#include "database/media/MediaFileCache.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageEncoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LivePicDecoder.h"
#include "imaging/PictureFiles.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "platform/DecodeBudget.h"
#include "platform/image/ImageFilters.h"
#include "platform/image/LiveJpegEncoder.h"
#include "platform/image/LiveJpegStreamDecoder.h"
#include "platform/image/PictureBudget.h"
#include "transfers/PLDataSinkSrc.h"
#include "transfers/TransferManager.h"
#include "transfers/TransferTypes.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/stat.h>

namespace {

// Rows between progress reports, and the largest request kept in memory.
constexpr int kReportRows = 64;
constexpr int kCopyRows = 32;
constexpr int kImageCacheSide = 96;

// A local file read as the stream decoder asks.
class FileStreamSource : public JpegStreamSource {
public:
    explicit FileStreamSource(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {}
    ~FileStreamSource() override
    {
        if (m_file)
            std::fclose(m_file);
    }
    FileStreamSource(const FileStreamSource&) = delete;
    FileStreamSource& operator=(const FileStreamSource&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    std::size_t Read(std::uint8_t* buffer, std::size_t size) override
    {
        return m_file ? std::fread(buffer, 1, size, m_file) : 0;
    }
    std::uint64_t Length() const override
    {
        struct stat status {};
        return m_file && fstat(fileno(m_file), &status) == 0 && status.st_size > 0
                   ? static_cast<std::uint64_t>(status.st_size)
                   : 0;
    }

private:
    std::FILE* m_file;
};

// A cached picture's bytes read as the stream decoder asks.
class MemoryStreamSource : public JpegStreamSource {
public:
    explicit MemoryStreamSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t Read(std::uint8_t* buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, m_bytes.size() - m_read);
        std::memcpy(buffer, m_bytes.data() + m_read, count);
        m_read += count;
        return count;
    }
    std::uint64_t Length() const override { return m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_read = 0;
};

// Encodes the cache's copy of a picture while its rows are still decoding:
// a thread of its own takes each block of rows as the decode hands it over,
// so the copy is ready about when the last row is. Baseline JPEG, which
// streams out row by row (and decodes back so from the cache).
class RowStreamEncoder {
public:
    RowStreamEncoder(const Bitmap32& picture, int quality) : m_picture(picture), m_quality(quality) {}
    ~RowStreamEncoder()
    {
        Abandon();
        if (m_thread.joinable())
            m_thread.join();
    }
    RowStreamEncoder(const RowStreamEncoder&) = delete;
    RowStreamEncoder& operator=(const RowStreamEncoder&) = delete;

    [[nodiscard]] bool Start()
    {
        try {
            m_thread = std::thread(&RowStreamEncoder::Run, this);
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }
    // Rows 0..rows-1 are final: nothing writes them any more.
    void Hand(int rows)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ready = rows;
        }
        m_changed.notify_one();
    }
    // The rows stop coming: the encoding ends without bytes.
    void Abandon()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_abandoned = true;
        }
        m_changed.notify_one();
    }
    // Once every row was handed over: the bytes, null when encoding failed.
    [[nodiscard]] MallocBytes Take(std::size_t& size)
    {
        m_thread.join();
        size = m_size;
        return std::move(m_bytes);
    }

private:
    void Run()
    {
        PPL_SetThreadName("ImageEncode");
        CLiveJpegEncoder encoder;
        encoder.SetQuality(m_quality);
        m_bytes = encoder.Encode(m_picture, m_size, [this](int wanted) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_ready >= wanted || m_abandoned; });
            return m_abandoned ? 0 : m_ready;
        });
    }

    const Bitmap32& m_picture;
    const int m_quality;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_ready = 0;
    bool m_abandoned = false;
    MallocBytes m_bytes;
    std::size_t m_size = 0;
    std::thread m_thread;
};

} // namespace

ImageRetrievalJob::ImageRetrievalJob(CLiveEvent& result, Request request, Clock& clock)
    : m_result(&result), m_request(std::move(request)), m_queue(clock)
{
}

ImageRetrievalJob::~ImageRetrievalJob()
{
    Unsubscribe();
}

bool ImageRetrievalJob::IsNoTransformation(const std::string& transformation)
{
    return transformation.empty() || transformation == std::string(32, '0');
}

void ImageRetrievalJob::SetLocalFile(std::string path, bool progressive)
{
    m_path = std::move(path);
    m_progressive = progressive && m_request.rotation == 0 && IsNoTransformation(m_request.transformation);
}

void ImageRetrievalJob::SetCachedPicture(MallocBytes bytes, std::size_t length, int turn)
{
    m_cached = true;
    m_cachedBytes = std::move(bytes);
    m_cachedLength = m_cachedBytes ? length : 0;
    m_turn = turn;
}

bool ImageRetrievalJob::ExpectRemotePicture(CTransferManager& transfers, const std::string& ownerGuid,
                                            const std::string& fileName, std::string& transferKey)
{
    m_remote = true;
    m_progressive = true;
    m_transfers = &transfers;
    transfers.AddDownload(m_request.fileGuid, ownerGuid, fileName, TransferPicture, SinkPicturePipe, m_transferKey);
    transferKey = m_transferKey;
    m_start = transfers.GetDownloadStartEvent(m_transferKey);
    m_ended = transfers.GetDownloadErrorEvent(m_transferKey);
    RefCountImpl<CLiveEvent>* reply = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&reply);
    if (!m_start || !m_ended || !reply) {
        if (reply)
            reply->Release();
        transfers.CancelDownload(m_transferKey);
        return false;
    }
    m_reply = RefPtr<CLiveEvent>::Adopt(reply);
    m_reply->SetName("GetARemoteImage::pState::pMsgEvent");
    m_replyCookie = m_reply->SubscribeQueue(&m_queue, kReplyMessage);
    m_startCookie = m_start->SubscribeQueue(&m_queue, kStartMessage);
    m_endedCookie = m_ended->SubscribeQueue(&m_queue, kEndedMessage);
    return true;
}

void ImageRetrievalJob::Run()
{
    // Everything the job decodes, turns and encodes keeps one budget, of
    // what the picture's bytes justify; a member's picture is bounded by the
    // size asked for.
    platform::DecodeBudget budget(m_cached   ? PictureBudget::ForBytes(ImageType::Jpeg, m_cachedLength)
                                  : m_remote ? platform::DecodeBudget::kDefaultLimit
                                             : PictureBudget::ForFile(m_path));
    const platform::DecodeBudget::Scope scope(budget);
    if (m_cached)
        DecodeCachedPicture();
    else if (m_remote)
        RunRemote();
    else
        DecodeLocalFile();
    Unsubscribe();
}

void ImageRetrievalJob::Unsubscribe()
{
    if (m_reply && m_replyCookie != 0)
        (void)m_reply->Unsubscribe(m_replyCookie);
    if (m_start && m_startCookie != 0)
        (void)m_start->Unsubscribe(m_startCookie);
    if (m_ended && m_endedCookie != 0)
        (void)m_ended->Unsubscribe(m_endedCookie);
    m_replyCookie = m_startCookie = m_endedCookie = 0;
}

void ImageRetrievalJob::RunRemote()
{
    for (;;) {
        std::uint32_t message = 0;
        ArgList delivery;
        if (m_queue.Wait(&message, &delivery, kAnswerTimeoutMs) == 0) {
            m_transfers->CancelDownload(m_transferKey);
            Report(ImageRetrievalReport::Error);
            return;
        }
        if (message == kStopMessage) {
            delivery.Release();
            m_transfers->CancelDownload(m_transferKey);
            return;
        }
        const auto cookie = delivery.size() > 1 ? delivery.Get<std::uint32_t>(1) : 0;
        delivery.Release();
        if (message == kEndedMessage) {
            // Given up by the viewer or failed before the picture started:
            // the pull ends now rather than at its time-out.
            if (ArgList* const ended = m_ended->PopArgs(cookie))
                ended->Release();
            Report(ImageRetrievalReport::Error);
            return;
        }
        if (message == kReplyMessage) {
            ArgList* const reply = m_reply->PopArgs(cookie);
            const bool refused = reply && !reply->empty() && reply->Get<std::uint32_t>(0) != 0;
            if (reply)
                reply->Release();
            if (refused) {
                m_transfers->CancelDownload(m_transferKey);
                Report(ImageRetrievalReport::Error);
                return;
            }
            continue;
        }
        if (message != kStartMessage)
            continue;
        ArgList* const started = m_start->PopArgs(cookie);
        if (!started)
            continue;
        // The list holds the receiver's reference to the sink; this one keeps
        // it while the picture is read.
        RefPtr<CLiveDataSink> sink(started->size() > 1 ? started->Get<CLiveDataSink*>(0) : nullptr);
        if (const auto* const transformation = started->size() > 1 ? started->Get<const std::string*>(1) : nullptr)
            m_request.transformation = *transformation;
        started->Release();
        auto* const pipe = dynamic_cast<PLDataSinkSrc*>(sink.get());
        if (!pipe || !DecodeProgressive(*pipe, true)) {
            if (!pipe)
                Report(ImageRetrievalReport::Error);
            m_transfers->CancelDownload(m_transferKey);
        }
        return;
    }
}

void ImageRetrievalJob::DecodeLocalFile()
{
    if (!m_progressive) {
        (void)DecodeWhole();
        return;
    }
    FileStreamSource source(m_path);
    if (!source.IsOpen()) {
        Report(ImageRetrievalReport::Error);
        return;
    }
    (void)DecodeProgressive(source, true);
}

void ImageRetrievalJob::DecodeCachedPicture()
{
    const std::span<const std::uint8_t> bytes(m_cachedBytes.get(), m_cachedLength);
    int quarters = 0;
    if (!RotationToQuarterTurns(m_turn, quarters)) {
        MemoryStreamSource source(bytes);
        (void)DecodeProgressive(source, false);
        return;
    }
    // A turned picture is shown once it is whole and turned.
    CLivePicDecoder decoder(-1, -1);
    Bitmap32 picture;
    auto turned = std::make_shared<Bitmap32>();
    if (!decoder.OpenMemory(bytes) || !decoder.IsJpeg() || !decoder.GetImage(picture)
        || !RotateQuarterTurns(picture, quarters, *turned)) {
        Report(ImageRetrievalReport::Error);
        return;
    }
    Report(ImageRetrievalReport::Started, turned, turned->Width(), turned->Height());
    Report(ImageRetrievalReport::Progress, turned, turned->Height());
    Report(ImageRetrievalReport::Done, turned);
}

bool ImageRetrievalJob::DecodeProgressive(JpegStreamSource& source, bool cache)
{
    CLiveJpegStreamDecoder decoder;
    ImageInfo info;
    // A member's picture more than twice the size asked is refused from its
    // header, before anything is allocated for it.
    const std::int64_t boxWidth = 2 * std::int64_t{m_request.width};
    const std::int64_t boxHeight = 2 * std::int64_t{m_request.height};
    if (!decoder.Open(source, info)
        || (m_remote && (m_request.width <= 0 || m_request.height <= 0 || info.width > boxWidth
                         || info.height > boxHeight))) {
        Report(ImageRetrievalReport::Error);
        return false;
    }
    // The shown picture's rows cost memory as the data fills them.
    auto shown = std::make_shared<Bitmap32>();
    if (!shown->CreateZeroed(info.width, info.height)) {
        Report(ImageRetrievalReport::Error);
        return false;
    }
    shown->SetResolution(info.resolutionX, info.resolutionY);
    shown->SetHasAlpha(info.hasAlpha);
    Report(ImageRetrievalReport::Started, shown, info.width, info.height);

    // A picture whose rows are written once (one pass, or a large one
    // decoded in its final pass only) is decoded into the shown picture,
    // whose rows are final once written: the view reads only the rows
    // reported, and the job holds the picture once. A multi-pass picture is
    // decoded into a bitmap of the decoder's: the rows of its first pass are
    // copied into the shown picture before they are reported, and never
    // written there again, so the view reads only rows that no thread writes
    // any more. Later passes only sharpen the decoder's bitmap, which then
    // becomes the finished picture.
    const bool inPlace = decoder.WritesRowsOnce();
    Bitmap32 decoded;
    int copied = 0;
    bool multiPass = false;
    std::optional<RowStreamEncoder> copy;
    if (cache) {
        copy.emplace(*shown, kRetrievalJpegQuality);
        if (!copy->Start())
            copy.reset(); // encoded once decoded instead
    }
    decoder.SetProgressCallback([&](int rows, int height) {
        if (rows < copied && !multiPass) {
            multiPass = true;
            if (copy)
                copy->Abandon(); // the finished picture is another bitmap
        }
        if (multiPass || rows <= copied || (rows % kCopyRows != 0 && rows != height))
            return 0;
        if (!inPlace)
            std::memcpy(shown->Row(copied), decoded.Row(copied),
                        decoded.Stride() * static_cast<std::size_t>(rows - copied));
        copied = rows;
        if (copy)
            copy->Hand(rows);
        if (rows % kReportRows == 0)
            Report(ImageRetrievalReport::Progress, shown, rows);
        return 0;
    });
    const CLiveJpegStreamDecoder::Result result = inPlace ? decoder.DecodeInto(*shown) : decoder.GetImage(decoded);
    const Bitmap32& target = inPlace ? *shown : decoded;
    if (result != CLiveJpegStreamDecoder::Result::Ok || target.Width() != info.width
        || target.Height() != info.height) {
        Report(ImageRetrievalReport::Error);
        return false;
    }
    decoder.Close();
    SharedBitmap finished = shown;
    if (!multiPass && copied == info.height) {
        decoded.Clear();
    } else {
        if (copy)
            copy->Abandon();
        copy.reset();
        decoded.SetResolution(info.resolutionX, info.resolutionY);
        decoded.SetHasAlpha(info.hasAlpha);
        finished = std::make_shared<Bitmap32>(std::move(decoded));
    }
    if (!cache) {
        Report(ImageRetrievalReport::Decoded, finished);
        Done(finished);
    } else if (!copy) {
        Finish(finished);
    } else {
        Report(ImageRetrievalReport::Decoded, finished);
        std::size_t length = 0;
        const MallocBytes bytes = copy->Take(length);
        if (!bytes || length == 0 || length > std::numeric_limits<std::uint32_t>::max()) {
            Report(ImageRetrievalReport::Error);
            return true;
        }
        Cache(*finished, bytes.get(), length);
        Done(finished);
    }
    return true;
}

bool ImageRetrievalJob::DecodeWhole()
{
    CLivePicDecoder decoder(m_request.width, m_request.height);
    auto picture = std::make_shared<Bitmap32>();
    if (!decoder.OpenFile(m_path) || !decoder.GetImage(*picture)) {
        Report(ImageRetrievalReport::Error);
        return false;
    }
    if (int quarters = 0; RotationToQuarterTurns(m_request.rotation, quarters)) {
        auto turned = std::make_shared<Bitmap32>();
        if (!RotateQuarterTurns(*picture, quarters, *turned)) {
            Report(ImageRetrievalReport::Error);
            return false;
        }
        picture = std::move(turned);
    }
    GetWatermarkManager().ApplyWatermark(m_request.transformation, *picture);
    Report(ImageRetrievalReport::Started, picture, picture->Width(), picture->Height());
    Finish(picture);
    return true;
}

void ImageRetrievalJob::Finish(const SharedBitmap& picture)
{
    Report(ImageRetrievalReport::Decoded, picture);
    std::size_t length = 0;
    const MallocBytes bytes = CLiveImageEncoder().EncodeJpeg(*picture, length, kRetrievalJpegQuality);
    if (!bytes || length == 0 || length > std::numeric_limits<std::uint32_t>::max()) {
        Report(ImageRetrievalReport::Error);
        return;
    }
    Cache(*picture, bytes.get(), length);
    Done(picture);
}

void ImageRetrievalJob::Done(const SharedBitmap& picture)
{
    Report(ImageRetrievalReport::Done, picture);
    int quarters = 0;
    if (!RotationToQuarterTurns(m_turn, quarters))
        return;
    auto turned = std::make_shared<Bitmap32>();
    if (!RotateQuarterTurns(*picture, quarters, *turned)) {
        Report(ImageRetrievalReport::Error);
        return;
    }
    Report(ImageRetrievalReport::Started, turned, turned->Width(), turned->Height());
    Report(ImageRetrievalReport::Progress, turned, turned->Height());
    Report(ImageRetrievalReport::Done, turned);
}

void ImageRetrievalJob::Cache(const Bitmap32& picture, const std::uint8_t* bytes, std::size_t length) const
{
    const Request& r = m_request;
    if (r.width > kImageCacheSide || r.height > kImageCacheSide) {
        (void)MediaFileCache_AddImage(r.fileGuid, r.fileDate, static_cast<std::int64_t>(length),
                                      reinterpret_cast<const char*>(bytes), r.width, r.height, r.rotation,
                                      r.transformation, true);
        return;
    }
    auto* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache());
    void* const copy = cache ? std::malloc(length) : nullptr;
    if (!copy)
        return;
    std::memcpy(copy, bytes, length);
    auto image = std::make_unique<CLiveImageObject>();
    image->SetData(copy, static_cast<std::uint32_t>(length));
    image->SetWidth(picture.Width());
    image->SetHeight(picture.Height());
    image->SetGuidText(r.fileGuid);
    CLiveImageDescriptor descriptor;
    descriptor.SetFileGuidText(r.fileGuid);
    if (!IsNoTransformation(r.transformation))
        descriptor.SetTransformGuidText(r.transformation);
    descriptor.SetRequestedSize(r.width, r.height);
    descriptor.SetImageSize(picture.Width(), picture.Height());
    descriptor.SetRotation(r.rotation);
    (void)cache->Add(descriptor, std::move(image));
}

void ImageRetrievalJob::Report(ImageRetrievalReport::Code code, const SharedBitmap& picture, int first, int second)
{
    // The fired copy owns what Make added; this list is never released.
    ArgList args;
    ImageRetrievalReport::Make(args, code, picture, first, second, m_request.fileGuid);
    m_result->Fire(args);
}
