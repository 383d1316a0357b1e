/*
 * Reads a media file's facts and video frames either in a decode worker or in this process. Probe
 * and GrabFrames open the file, hand its descriptor with plain argument structs to the current
 * DecodeWorkerPool and check the answer; without a pool they fall to ProbeHere and GrabHere. Those
 * two share one path: Open builds a detector over a loaded source filter, then ReadFacts walks its
 * streams and leaves the video stream current, which the frame grabs build on. Nothing is kept
 * between calls but the path and the source class.
 */
#include "platform/dshow/MediaProbe.h"

#include "platform/DecodeBudget.h"
#include "platform/com/WideText.h"
#include "platform/dshow/MediaDet.h"
#include "platform/dshow/MediaFilterInterfaces.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/MediaWork.h"
#include "platform/dshow/SystemClasses.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/DecodeWire.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/WorkerData.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The file, opened to be handed to a worker as it is.
File OpenFile(const std::string& path)
{
    // The "e" flag closes the descriptor on exec, so a program started meanwhile does not inherit
    // it. A failed open gives a null File, for which unique_ptr never calls fclose.
    return File(std::fopen(path.c_str(), "rbe"), &std::fclose);
}

// What a probe or a frame grab may take in its worker. A decoder's frames
// follow the file's own size: a genuine movie holds megabytes for each
// second of large frames (a second of 4K takes a frame grab about 400 MiB),
// while a hand-made file of a few hundred bytes claiming frames of hundreds
// of megapixels gets the base alone.
constexpr std::uint64_t kBaseMemory = std::uint64_t{128} << 20;
constexpr std::uint64_t kMemoryPerFileByte = 32;
constexpr std::uint64_t kMostMemory = std::uint64_t{1} << 30;
// CPU seconds a frame may take beyond the file's own: a seek, and the
// decode of the frames from the key frame before it.
constexpr std::uint32_t kFrameSeconds = 3;

// The file's size is capped before the multiplication so that a huge size cannot overflow 64 bits.
// A 1 MiB file gets 128 + 32 = 160 MiB; from 28 MiB on the sum reaches the 1 GiB ceiling.
std::uint64_t MemoryFor(std::uint64_t fileBytes)
{
    return std::min(kMostMemory, kBaseMemory + std::min(kMostMemory, fileBytes) * kMemoryPerFileByte);
}

// A file that cannot be examined counts as empty, which leaves it the base memory alone.
std::uint64_t FileBytes(std::FILE* file)
{
    struct stat held {};
    return fstat(fileno(file), &held) == 0 && held.st_size > 0 ? static_cast<std::uint64_t>(held.st_size) : 0;
}

// This is a view, not a copy: the value must outlive every use of the span. Its raw bytes are what
// gets passed, so the type must hold no pointers or owning members.
template <class T>
std::span<const std::uint8_t> AsBytes(const T& value)
{
    return {reinterpret_cast<const std::uint8_t*>(&value), sizeof value};
}

// The source's embedded picture, decoded: taking it out of the file and
// decoding it is one decode of the file's data, under one budget.
bool ReadCover(IMediaDet* detector, Bitmap32& cover)
{
    ComPtr<IUnknown> filter;
    ComPtr<IEmbeddedPicture> embedded;
    if (FAILED(detector->get_Filter(filter.Out())) || !filter || FAILED(filter.As(IID_IEmbeddedPicture, embedded)))
        return false;
    // The scope has to be in place before GetPictureSize, so that the extraction and the charge
    // below fall under this budget.
    DecodeBudget budget;
    const DecodeBudget::Scope scope(budget);
    LONG size = 0;
    // A size of zero or less ends here; a negative one would become an enormous size_t in the
    // casts below.
    if (FAILED(embedded->GetPictureSize(&size)) || size <= 0)
        return false;
    DecodeBudget::Charge bytesCharge;
    // The bytes are charged before the vector allocates them, so a size beyond the budget costs no
    // memory.
    if (!bytesCharge.TakeFromCurrent(static_cast<std::size_t>(size)))
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (FAILED(embedded->GetPicture(bytes.data())))
        return false;
    // The header is checked against the pixel cap before any pixel memory
    // is taken.
    DecodeLimits limits;
    limits.maxPixels = Bitmap32::kMaxPixels;
    ImageInfo info;
    if (!DecodeImage(std::span<const std::uint8_t>(bytes), limits, cover, info)) {
        // A decode that fails midway may have filled part of the bitmap; the caller gets an empty
        // one instead.
        cover.Clear();
        return false;
    }
    return true;
}

} // namespace

// The file is not touched here; each call opens it anew, so a missing file shows up only in a
// call's result.
MediaProbe::MediaProbe(std::string path, const CLSID& source) : m_path(std::move(path)), m_source(source) {}

HRESULT MediaProbe::Probe(MediaFacts& facts, Bitmap32* cover) const
{
    DecodeWorkerPool* const pool = DecodeWorkerPool::Current();
    if (!pool)
        return ProbeHere(facts, cover);
    // The facts are reset first, so a failure before the worker answers leaves no values from an
    // earlier file.
    facts = MediaFacts{};
    const File file = OpenFile(m_path);
    if (!file)
        return facts.result = E_FAIL;
    MediaProbeArguments arguments;
    arguments.source = m_source;
    arguments.withCover = cover ? 1 : 0;
    WorkerJob job;
    job.kind = WorkerKind::MediaProbe;
    job.arguments = AsBytes(arguments);
    job.file = fileno(file.get());
    job.memoryBudget = MemoryFor(FileBytes(file.get()));
    WorkerData data;
    MediaFacts answer;
    const WorkerOutcome outcome = pool->Call(job, std::span(reinterpret_cast<std::uint8_t*>(&answer), sizeof answer),
                                             &data);
    // A worker that died on the file or overran its limits fails it as a
    // file nothing can read.
    if (outcome == WorkerOutcome::Failed)
        return facts.result = VFW_E_UNKNOWN_FILE_TYPE;
    facts = answer;
    // A refusal keeps the facts the worker sent but must never read as success: an answer still
    // holding S_OK becomes E_FAIL.
    if (outcome == WorkerOutcome::Refused)
        return facts.result = FAILED(facts.result) ? facts.result : E_FAIL;
    if (facts.coverWidth <= 0 || facts.coverHeight <= 0) {
        facts.coverWidth = facts.coverHeight = 0;
        return facts.result;
    }
    // The cover's pixels, where asked, are all the data holds.
    std::size_t bytes = 0;
    // The order matters: the data's size must equal what the claimed dimensions need before the
    // bitmap is created and filled from row 0 in one read. A failure here costs the cover only;
    // the facts and their result stand.
    if (cover
        && !(Bitmap32::ByteSize(facts.coverWidth, facts.coverHeight, bytes) && data.Size() == bytes
             && cover->CreateZeroed(facts.coverWidth, facts.coverHeight) && data.Read(cover->Row(0), bytes, 0))) {
        cover->Clear();
        facts.coverWidth = facts.coverHeight = 0;
    }
    return facts.result;
}

// With a pool, the callback first runs after the worker has answered for all frames, so a decode
// failure hands over none. GrabHere decodes and hands over one at a time, so there earlier frames
// may already have been delivered.
HRESULT MediaProbe::GrabFrames(double first, double step, std::uint32_t count, LONG width, LONG height,
                               const std::function<HRESULT(std::span<const BYTE> dib)>& frame) const
{
    DecodeWorkerPool* const pool = DecodeWorkerPool::Current();
    if (!pool)
        return GrabHere(first, step, count, width, height, frame);
    const LONG dibSize = MediaDet::DibSize(width, height);
    if (dibSize == 0)
        return E_INVALIDARG;
    const File file = OpenFile(m_path);
    if (!file)
        return VFW_E_UNKNOWN_FILE_TYPE;
    const std::uint64_t fileBytes = FileBytes(file.get());
    MovieFrameArguments arguments;
    arguments.source = m_source;
    arguments.first = first;
    arguments.step = step;
    arguments.count = count;
    arguments.width = width;
    arguments.height = height;
    WorkerJob job;
    job.kind = WorkerKind::MovieFrame;
    job.arguments = AsBytes(arguments);
    job.file = fileno(file.get());
    job.memoryBudget = MemoryFor(fileBytes);
    // The allowance grows with the frames asked: four add 12 seconds to what the file's size
    // gives.
    job.cpuSeconds = decodewire::CpuSeconds(fileBytes) + kFrameSeconds * count;
    WorkerData data;
    MovieFrameAnswer answer;
    const WorkerOutcome outcome = pool->Call(job, std::span(reinterpret_cast<std::uint8_t*>(&answer), sizeof answer),
                                             &data);
    if (outcome == WorkerOutcome::Failed)
        return VFW_E_UNKNOWN_FILE_TYPE;
    if (outcome == WorkerOutcome::Refused)
        return FAILED(answer.result) ? answer.result : E_FAIL;
    const auto size = static_cast<std::size_t>(dibSize);
    // The frames lie back to back without gaps, so a short or overlong answer is refused before
    // any reaches the callback. The product is taken in 64 bits, as the total may exceed what one
    // frame's size type is sure to hold.
    if (answer.frames != count || data.Size() != std::uint64_t{size} * count)
        return E_FAIL;
    // One buffer serves every frame, so the span is good only during the callback. With frames of
    // 1000 bytes, the third is read from offset 2000.
    std::vector<BYTE> dib(size);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!data.Read(dib.data(), size, std::uint64_t{size} * i))
            return E_FAIL;
        if (const HRESULT hr = frame(dib); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The source must have loaded its file before put_Filter, since the detector takes its streams
// from the source's output pins.
HRESULT MediaProbe::Open(ComPtr<IMediaDet>& detector) const
{
    HRESULT hr = CoCreateMediaInstance(CLSID_MediaDet, nullptr, CLSCTX_ALL, IID_IMediaDet, detector.OutVoid());
    if (FAILED(hr))
        return hr;
    // A creation that reports success yet yields no object is turned into a failure, so callers
    // may use the detector whenever this succeeds.
    if (!detector)
        return E_POINTER;
    std::u16string wide;
    if (!Utf8ToUtf16(m_path, wide))
        return E_INVALIDARG;
    ComPtr<IBaseFilter> source;
    hr = CoCreateMediaInstance(m_source, nullptr, CLSCTX_ALL, IID_IBaseFilter, source.OutVoid());
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSourceFilter> load;
    if (!source || FAILED(source.As(IID_IFileSourceFilter, load)))
        return E_POINTER;
    // The asynchronous reader reads AVI files alone (FileSourceClass), whose
    // name in a worker no longer says what they are.
    AM_MEDIA_TYPE avi{};
    avi.majortype = MEDIATYPE_Stream;
    avi.subtype = MEDIASUBTYPE_Avi;
    hr = load->Load(wide.c_str(), m_source == CLSID_AsyncReader ? &avi : nullptr);
    if (FAILED(hr))
        return hr;
    return detector->put_Filter(source.Get());
}

// Failure on one stream fails the whole file, though facts gathered so far stay filled in; callers
// must go by the result.
HRESULT MediaProbe::ReadFacts(IMediaDet* detector, MediaFacts& facts)
{
    facts = MediaFacts{};
    if (!detector)
        return facts.result = E_POINTER;
    LONG count = 0;
    HRESULT hr = detector->get_OutputStreams(&count);
    if (FAILED(hr))
        return facts.result = hr;
    LONG video = -1;
    for (LONG i = 0; i < count; ++i) {
        GUID type{};
        hr = detector->put_CurrentStream(i);
        if (SUCCEEDED(hr))
            hr = detector->get_StreamType(&type);
        if (FAILED(hr))
            return facts.result = hr;
        if (type == MEDIATYPE_Audio)
            ++facts.audioStreams;
        // Later video streams are passed over, while audio streams go on being counted to the end.
        if (!(type == MEDIATYPE_Video) || video >= 0)
            continue;
        CMediaType media;
        hr = detector->get_StreamMediaType(&media);
        if (FAILED(hr))
            return facts.result = hr;
        if (!media.Format())
            return facts.result = E_POINTER;
        // The block's size is checked before its header is read.
        BITMAPINFOHEADER header{};
        if (!GetVideoHeader(media, &header))
            return facts.result = VFW_E_INVALIDMEDIATYPE;
        hr = detector->get_FrameRate(&facts.frameRate);
        if (SUCCEEDED(hr))
            hr = detector->get_StreamLength(&facts.videoLength);
        if (FAILED(hr))
            return facts.result = hr;
        facts.width = header.biWidth;
        // A negative height marks a top-down picture, so -480 is reported as 480. The smallest
        // LONG has no positive counterpart and becomes 0.
        facts.height = header.biHeight == std::numeric_limits<LONG>::min() ? 0 : std::abs(header.biHeight);
        facts.hasVideo = 1;
        video = i;
    }
    // Stream 0 gives the overall length whatever its type, so it may differ from the video's.
    // Selecting the video stream afterwards leaves this result unchanged.
    hr = detector->put_CurrentStream(0);
    if (SUCCEEDED(hr))
        hr = detector->get_StreamLength(&facts.length);
    // Pictures come from the video stream.
    if (video >= 0)
        (void)detector->put_CurrentStream(video);
    return facts.result = hr;
}

HRESULT MediaProbe::ProbeHere(MediaFacts& facts, Bitmap32* cover) const
{
    facts = MediaFacts{};
    ComPtr<IMediaDet> detector;
    const HRESULT hr = Open(detector);
    if (FAILED(hr))
        return facts.result = hr;
    // An embedded picture is looked for only in a file without video.
    if (FAILED(ReadFacts(detector.Get(), facts)) || facts.hasVideo)
        return facts.result;
    Bitmap32 picture;
    // The cover's size is reported even when the caller wants no pixels. It is read before the
    // move empties the picture, and a missing cover does not fail the probe.
    if (ReadCover(detector.Get(), picture)) {
        facts.coverWidth = picture.Width();
        facts.coverHeight = picture.Height();
        if (cover)
            *cover = std::move(picture);
    }
    return facts.result;
}

HRESULT MediaProbe::GrabHere(double first, double step, std::uint32_t count, LONG width, LONG height,
                             const std::function<HRESULT(std::span<const BYTE> dib)>& frame) const
{
    ComPtr<IMediaDet> detector;
    HRESULT hr = Open(detector);
    MediaFacts facts;
    // The facts themselves go unused here; the call checks the file and leaves the detector on its
    // video stream.
    if (SUCCEEDED(hr))
        hr = ReadFacts(detector.Get(), facts);
    if (FAILED(hr))
        return hr;
    std::vector<char> dib;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Multiplying by the index keeps rounding errors from adding up over many frames: first
        // 1.0 and step 0.5 put frame 3 at 2.5.
        const double time = first + step * i;
        LONG size = 0;
        // The null buffer asks for the byte count alone; the second call fills a buffer of that
        // size.
        hr = detector->GetBitmapBits(time, &size, nullptr, width, height);
        if (FAILED(hr))
            return hr;
        if (size <= 0)
            return E_FAIL;
        dib.resize(static_cast<std::size_t>(size));
        hr = detector->GetBitmapBits(time, &size, dib.data(), width, height);
        if (SUCCEEDED(hr))
            hr = frame(std::span<const BYTE>(reinterpret_cast<const BYTE*>(dib.data()), dib.size()));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace platform
