#include "fuzz/bodies/filters/FilterFuzzBodies.h"

#include "filters/cinebridge/QuickTimeSourceFilter.h"
#include "filters/spindle/Mp3FrameStream.h"
#include "filters/spindle/Mp3SourceFilter.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/MediaSample.h"
#include "platform/dshow/filters/FrameDecoder.h"
#include "platform/dshow/filters/MediaDemuxer.h"
#include "platform/image/ImageDecoder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace platform;

namespace {

// The bytes as a file that has a path and no place on the disk.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : m_fd(memfd_create("fuzz", MFD_CLOEXEC))
    {
        for (std::size_t at = 0; m_fd >= 0 && at < size;) {
            const ssize_t written = write(m_fd, data + at, size - at);
            if (written <= 0)
                break;
            at += static_cast<std::size_t>(written);
        }
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::u16string Path() const
    {
        std::u16string wide;
        (void)Utf8ToUtf16("/proc/self/fd/" + std::to_string(m_fd), wide);
        return wide;
    }

private:
    int m_fd;
};

// A sample over a buffer with a guard area after it that nothing may touch.
class GuardedSample {
public:
    explicit GuardedSample(LONG size)
        : m_buffer(static_cast<std::size_t>(size) + kGuard, kFill), m_sample(nullptr, m_buffer.data(), size)
    {
    }
    IMediaSample* Get() { return &m_sample; }
    const BYTE* Data() const { return m_buffer.data(); }
    bool GuardIntact() const
    {
        return std::all_of(m_buffer.end() - kGuard, m_buffer.end(), [](BYTE b) { return b == kFill; });
    }

private:
    static constexpr std::size_t kGuard = 64;
    static constexpr BYTE kFill = 0xA5;
    std::vector<BYTE> m_buffer;
    CMediaSample m_sample;
};

std::string CheckCover(IEmbeddedPicture& cover)
{
    LONG size = 0;
    const HRESULT found = cover.GetPictureSize(&size);
    if (found == VFW_E_NOT_FOUND)
        return "";
    if (found != S_OK)
        return "GetPictureSize answers neither a cover nor none";
    if (size <= 0 || static_cast<std::size_t>(size) > spindle::Mp3SourceFilter::kMaxPicture)
        return "a cover of a size outside the cap";
    GuardedSample buffer(size);
    BYTE* into = nullptr;
    (void)buffer.Get()->GetPointer(&into);
    if (cover.GetPicture(into) != S_OK)
        return "GetPicture fails after GetPictureSize found a cover";
    if (!buffer.GuardIntact())
        return "GetPicture wrote past the size it answered";
    // Decoded as the media plug-in decodes a cover, under the program's cap.
    Bitmap32 picture;
    ImageInfo info;
    if (!DecodeImage(std::span<const std::uint8_t>(into, static_cast<std::size_t>(size)), DecodeLimits{}, picture,
                     info))
        return picture.IsEmpty() ? "" : "a cover that did not decode left a bitmap";
    return picture.Width() == info.width && picture.Height() == info.height ? ""
                                                                            : "a cover decoded at another size";
}

std::string CheckFrames(spindle::Mp3SourceFilter& filter, std::size_t fileSize)
{
    auto* const pin = static_cast<spindle::Mp3FrameStream*>(filter.GetPin(0));
    CMediaType type;
    if (pin->GetMediaType(0, &type) != S_OK)
        return filter.Index().Entries().empty() ? "" : "frames were indexed but the pin offers no type";
    const auto& entries = filter.Index().Entries();
    if (entries.empty())
        return "the pin offers a type without frames";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const spindle::Mp3FrameEntry& entry = entries[i];
        if (entry.offset >= fileSize || entry.length == 0 || entry.length > filter.Index().MaxFrameLength())
            return "an indexed frame lies outside the file or its largest length";
        if (entry.start >= entry.end)
            return "an indexed frame has no duration";
        if (i > 0 && (entry.offset < entries[i - 1].offset + entries[i - 1].length || entry.start != entries[i - 1].end))
            return "indexed frames overlap or leave a gap in time";
    }
    GuardedSample sample(static_cast<LONG>(filter.Index().MaxFrameLength()));
    std::size_t served = 0;
    for (; served <= entries.size(); ++served) {
        const HRESULT filled = pin->FillBuffer(sample.Get());
        if (filled == S_FALSE)
            break;
        if (filled != S_OK)
            return "the pin fails a frame it indexed";
        if (!sample.GuardIntact())
            return "a frame was written past its sample";
        const spindle::Mp3FrameEntry& entry = entries[served];
        const auto expected = static_cast<LONG>(std::min<std::uint64_t>(entry.length, fileSize - entry.offset));
        if (sample.Get()->GetActualDataLength() != expected)
            return "a served frame is not as long as its entry";
    }
    return served == entries.size() ? "" : "the pin served other than every indexed frame once";
}

} // namespace

std::string FuzzMp3Source(const std::uint8_t* data, std::size_t size)
{
    const MemoryFile file(data, size);
    ComPtr<IBaseFilter> filter;
    if (spindle::CreateMp3SourceFilter(filter.Out()) != S_OK)
        return "the MP3 source cannot be made";
    ComPtr<IFileSourceFilter> load;
    ComPtr<IEmbeddedPicture> cover;
    if (filter.As(IID_IFileSourceFilter, load) != S_OK || filter.As(IID_IEmbeddedPicture, cover) != S_OK)
        return "the MP3 source lacks its interfaces";
    if (load->Load(file.Path().c_str(), nullptr) != S_OK)
        return size == 0 ? "" : "a file in memory does not load";
    if (std::string fault = CheckCover(*cover.Get()); !fault.empty())
        return fault;
    return CheckFrames(*static_cast<spindle::Mp3SourceFilter*>(filter.Get()), size);
}

namespace {

// The demultiplexer over the bytes: at most this many packets are read from
// the start and again after a seek to the middle.
constexpr int kPackets = 64;

// The decoder the program puts after a demuxer's stream, writing into
// buffers of exactly the size it asks for.
class StreamDecoder {
public:
    // Video offers two output types; the input's last byte picks one, so
    // that the fuzzer reaches both.
    bool Open(const CMediaType& type, std::uint8_t choice)
    {
        if (!FrameDecoder::CanDecode(type) || m_decoder.Open(type) != S_OK)
            return false;
        CMediaType output;
        m_decoder.OutputType(choice % m_decoder.OutputTypeCount(), &output);
        // A large picture takes seconds to decode and check, and what goes
        // wrong in a frame's layout shows at small sizes as well.
        if (m_decoder.SetOutputType(output) != S_OK || m_decoder.OutputSize() <= 0
            || m_decoder.OutputSize() > (4 << 20))
            return false;
        m_frame = std::make_unique<GuardedSample>(m_decoder.OutputSize());
        return true;
    }
    // Hands over one packet (none drains) and takes every frame it gives.
    std::string Decode(const DemuxPacket* packet)
    {
        if (packet)
            (void)m_decoder.Send(packet->data.data(), static_cast<LONG>(packet->data.size()), packet->hasStart,
                                 packet->start);
        else
            (void)m_decoder.Send(nullptr, 0, false, 0);
        BYTE* buffer = nullptr;
        (void)m_frame->Get()->GetPointer(&buffer);
        const LONG size = m_frame->Get()->GetSize();
        DecodedFrame frame;
        for (int i = 0; i < kFramesPerPacket && m_decoder.Receive(buffer, size, frame) == S_OK; ++i) {
            if (!m_frame->GuardIntact())
                return "a decoded frame was written past its buffer";
            if (frame.length < 0 || frame.length > size)
                return "a decoded frame is longer than its buffer";
        }
        return "";
    }
    void Flush() { m_decoder.Flush(); }

private:
    static constexpr int kFramesPerPacket = 64;
    FrameDecoder m_decoder;
    std::unique_ptr<GuardedSample> m_frame;
};

std::string CheckDemuxer(const std::uint8_t* data, std::size_t size)
{
    MediaDemuxer demuxer;
    const auto read = [&](std::int64_t position, BYTE* buffer, long length) -> long {
        if (position < 0 || length < 0)
            return -1;
        if (static_cast<std::uint64_t>(position) >= size)
            return 0;
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(length), size - static_cast<std::size_t>(position));
        std::memcpy(buffer, data + position, count);
        return static_cast<long>(count);
    };
    if (FAILED(demuxer.Open(read, static_cast<std::int64_t>(size))))
        return "";
    const int streams = demuxer.StreamCount();
    for (int stream = 0; stream < streams; ++stream) {
        const CMediaType& type = demuxer.StreamType(stream);
        if (type.cbFormat > 0 && type.pbFormat == nullptr)
            return "a stream's media type has a format size without a format";
    }
    std::vector<std::unique_ptr<StreamDecoder>> decoders(static_cast<std::size_t>(streams));
    for (int stream = 0; stream < streams; ++stream) {
        auto decoder = std::make_unique<StreamDecoder>();
        if (decoder->Open(demuxer.StreamType(stream), size > 0 ? data[size - 1] : 0))
            decoders[static_cast<std::size_t>(stream)] = std::move(decoder);
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            if (FAILED(demuxer.Seek(demuxer.Duration() / 2)))
                break;
            for (const auto& decoder : decoders)
                if (decoder)
                    decoder->Flush();
        }
        DemuxPacket packet;
        for (int i = 0; i < kPackets && demuxer.Read(packet) == S_OK; ++i) {
            if (packet.stream < 0 || packet.stream >= streams)
                return "a packet names a stream that is not there";
            if (const auto& decoder = decoders[static_cast<std::size_t>(packet.stream)])
                if (std::string fault = decoder->Decode(&packet); !fault.empty())
                    return fault;
        }
    }
    for (const auto& decoder : decoders)
        if (decoder)
            if (std::string fault = decoder->Decode(nullptr); !fault.empty())
                return fault;
    return "";
}

// Samples each pin of the movie source fills.
constexpr int kSamples = 8;

std::string CheckMovieSource(const std::uint8_t* data, std::size_t size)
{
    const MemoryFile file(data, size);
    ComPtr<IBaseFilter> filter;
    if (cinebridge::CreateQuickTimeSourceFilter(filter.Out()) != S_OK)
        return "the movie source cannot be made";
    ComPtr<IFileSourceFilter> load;
    if (filter.As(IID_IFileSourceFilter, load) != S_OK)
        return "the movie source cannot load";
    if (FAILED(load->Load(file.Path().c_str(), nullptr)))
        return "";
    auto* const source = static_cast<cinebridge::QuickTimeSourceFilter*>(filter.Get());
    for (int p = 0; p < source->GetPinCount(); ++p) {
        auto* const pin = static_cast<CSourceStream*>(source->GetPin(p));
        CMediaType type;
        if (pin->GetMediaType(0, &type) != S_OK)
            continue;
        CMediaType none;
        if (pin->GetMediaType(1, &none) == S_OK)
            return "a pin offers more than one media type";
        // The largest sample the pin's type or its allocator asks for.
        const LONG bytes = type.bFixedSizeSamples && type.lSampleSize > 0 ? static_cast<LONG>(type.lSampleSize) : 65536;
        if (bytes > (64 << 20))
            continue; // what a graph would allocate, not what the pin reads

        GuardedSample sample(bytes);
        for (int i = 0; i < kSamples; ++i) {
            if (pin->FillBuffer(sample.Get()) != S_OK)
                break;
            if (!sample.GuardIntact() || sample.Get()->GetActualDataLength() > bytes)
                return "a pin filled a sample past its buffer";
        }
    }
    return "";
}

} // namespace

std::string FuzzMovieSource(const std::uint8_t* data, std::size_t size)
{
    if (std::string fault = CheckDemuxer(data, size); !fault.empty())
        return fault;
    return CheckMovieSource(data, size);
}
