#pragma once

#include "platform/image/Bitmap32.h"
#include "platform/image/ImageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class DecodeWorker;
class DecodeWorkerPool;

// Where a streamed JPEG comes from: bytes as they arrive.
class JpegStreamSource {
public:
    virtual ~JpegStreamSource() = default;
    // Up to size bytes into buffer; 0 at the end of the data.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t size) = 0;
    // The bytes the source holds or announced in all, the first read ones
    // too; 0 when it cannot know. A header claiming more picture than that
    // many bytes can fill is refused before anything is allocated for it.
    virtual std::uint64_t Length() const = 0;
};

// Decodes a JPEG that arrives while it is shown: reads its data 2048 bytes
// at a time, reports decoded rows to a callback that can stop the decode,
// and decodes progressive pictures pass by pass (a few passes, then the
// rest of the data at once and the final picture). When the data ends early
// a progressive picture ends with the passes received. The decode keeps a
// budget of its own (platform::DecodeBudget) of what the source's length
// justifies (PictureBudget), part of the one current where Open is called:
// the caller's pictures of the same decode count with it. Never throws.
//
// Where a DecodeWorkerPool is current at Open, only the header is read here
// (a walk over the markers, bounded by the bytes): the pixels are decoded in
// the decode workers, which hold whatever a hostile scan costs to their
// limits. The bytes read so far are decoded afresh at each refresh, a few
// times while they arrive: the rows of a picture of one scan as far as its
// data reaches (those rows are the final ones, so the caller's rows are
// written once), a progressive picture's one pass over the scans received
// where it is small enough to show passes; then all of them, which gives the
// very picture the decode here gives. A refresh waits until the bytes have
// doubled and some time has passed since the last, so that the refreshes
// cost less than the final decode. A worker that fails fails the picture.
class CLiveJpegStreamDecoder {
public:
    enum class Result {
        Ok,
        // A progressive decode the callback stopped ("End of stream reached").
        Stopped,
        // Bad data, a refused size, or a baseline decode stopped or cut short.
        Failed,
    };
    // (rows decoded, rows in all) -> a negative answer stops the decode.
    using Progress = std::function<int(int rows, int height)>;

    CLiveJpegStreamDecoder();
    ~CLiveJpegStreamDecoder();
    CLiveJpegStreamDecoder(const CLiveJpegStreamDecoder&) = delete;
    CLiveJpegStreamDecoder& operator=(const CLiveJpegStreamDecoder&) = delete;

    void SetProgressCallback(Progress progress) { m_progress = std::move(progress); }

    // Reads the header from the source, which must outlive the decode.
    [[nodiscard]] bool Open(JpegStreamSource& source, ImageInfo& info,
                            std::uint64_t maxPixels = Bitmap32::kMaxPixels);
    // Whether the open picture's rows are written once, in order: a picture
    // of one scan, or one of several scans (progressive, or its colours in
    // scans of their own) so large that its scans are taken in unseen and
    // only the final picture is decoded. Other multi-scan pictures decode in
    // passes, each of which rewrites every row.
    bool WritesRowsOnce() const;
    // Decodes the open picture; after the last progressive pass the bitmap
    // holds the final picture.
    [[nodiscard]] Result GetImage(Bitmap32& bitmap);
    // Decodes the open picture into a zeroed bitmap of its size that the
    // caller made, rows in order, without another picture's memory: a
    // caller can show the rows it was told of while the rest decode (of a
    // picture that decodes in one pass). Failed, leaving the rows written,
    // for a bitmap of another size.
    [[nodiscard]] Result DecodeInto(Bitmap32& bitmap);
    void Close();

private:
    struct State;
    friend void ServeJpegStreams(DecodeWorker& worker);

    [[nodiscard]] Result DecodeInWorkers(Bitmap32& bitmap);

    std::unique_ptr<State> m_state;
    Progress m_progress;
    // The pool current at Open; null decodes here.
    DecodeWorkerPool* m_pool = nullptr;
};

// Registers the streamed JPEGs' refreshes on a decode worker
// (WorkerKind::JpegStream).
void ServeJpegStreams(DecodeWorker& worker);
