#include "platform/image/LiveJpegStreamDecoder.h"

#include "platform/image/DecodeWorker.h"
#include "platform/image/DecodeWorkerPool.h"
#include "platform/image/JpegLibrary.h"
#include "platform/image/PictureBudget.h"
#include "platform/image/WorkerData.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kChunk = 2048;

// Passes shown while a progressive picture arrives, before the rest of its
// data is taken at once for the final pass: each pass costs the whole
// picture's inverse transform and colour conversion, so large pictures get
// fewer of them.
constexpr int kMaxShownPasses = 8;
constexpr std::uint64_t kShownPassPixels = std::uint64_t{32} << 20;

// The passes shown of a progressive picture of that many pixels: from 1,
// its final picture only, to kMaxShownPasses.
int ShownPasses(std::uint64_t pixels)
{
    return static_cast<int>(std::clamp<std::uint64_t>(kShownPassPixels / std::max<std::uint64_t>(pixels, 1), 1,
                                                      kMaxShownPasses));
}

// Decoded in the decode workers: the first refresh once this much of the
// data (or a sixteenth of it) is in, each next one once the bytes have
// doubled and this long after the last, so that the refreshes together cost
// less than the final decode and data that comes at once (a local file) has
// a single refresh before it.
constexpr std::uint64_t kFirstRefreshBytes = 64 << 10;
constexpr std::chrono::milliseconds kRefreshGap{150};

// A refresh in a decode worker: the bytes so far go with these.
struct StreamArguments {
    std::uint64_t length = 0; // announced; 0 when unknown
    std::uint64_t maxPixels = 0;
    // Rows of a picture of one scan the caller holds already.
    std::int32_t fromRow = 0;
    // The bytes are all there is: decode to the end.
    std::int32_t whole = 0;
};

// The rows in the answer's data, tightly packed: rows firstRow to
// firstRow + rows - 1 of a width by height picture (none: the data so far
// decode no further row, or no first pass yet).
struct StreamAnswer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t firstRow = 0;
    std::int32_t rows = 0;
};

// The library's source: refills its buffer from the stream a chunk at a
// time; at the end of the data it hands over an end marker, so the library
// finishes with what it received instead of waiting.
struct StreamSourceManager {
    jpeg_source_mgr base{};
    JpegStreamSource* stream = nullptr;
    std::uint8_t buffer[kChunk]{};
    std::uint64_t consumed = 0;
    // The data ended before the picture's end marker.
    bool cut = false;
    // Where the bytes read are kept for the decode workers; null for none.
    std::vector<std::uint8_t>* record = nullptr;
};

void InitSource(j_decompress_ptr /*info*/)
{
}

boolean FillBuffer(j_decompress_ptr info)
{
    auto* const source = reinterpret_cast<StreamSourceManager*>(info->src);
    std::size_t got = source->stream->Read(source->buffer, kChunk);
    if (got == 0) {
        source->cut = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    } else {
        source->consumed += got;
        if (source->record)
            source->record->insert(source->record->end(), source->buffer, source->buffer + got);
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = got;
    return TRUE;
}

void SkipData(j_decompress_ptr info, long count)
{
    auto* const source = reinterpret_cast<StreamSourceManager*>(info->src);
    while (count > 0) {
        if (source->base.bytes_in_buffer == 0)
            (void)FillBuffer(info);
        const auto step = std::min(static_cast<std::size_t>(count), source->base.bytes_in_buffer);
        source->base.next_input_byte += step;
        source->base.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void TermSource(j_decompress_ptr /*info*/)
{
}

} // namespace

struct CLiveJpegStreamDecoder::State {
    explicit State(std::size_t limit) : budget(limit)
    {
        UseJpegErrorManager(error);
        // A progressive picture whose data ends early ends with the scans it
        // received; one that ends in its first scan, or a baseline picture
        // cut short, is no picture.
        error.keepWholeScans = true;
        info.err = &error.base;
        source.base.init_source = InitSource;
        source.base.fill_input_buffer = FillBuffer;
        source.base.skip_input_data = SkipData;
        source.base.resync_to_restart = jpeg_resync_to_restart;
        source.base.term_source = TermSource;
    }
    ~State() { jpeg_destroy_decompress(&info); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    platform::DecodeBudget budget;
    platform::DecodeBudget::Charge coefficients;
    JpegErrorManager error;
    jpeg_decompress_struct info{};
    StreamSourceManager source;
    std::vector<std::uint8_t> row;
    // The bytes read so far, where the pixels decode in the workers.
    std::vector<std::uint8_t> recorded;
    std::uint64_t maxPixels = Bitmap32::kMaxPixels;
};

namespace {

// The bytes left after the header; UINT64_MAX when the source cannot say.
std::uint64_t DataLeft(const StreamSourceManager& source)
{
    const std::uint64_t length = source.stream->Length();
    const std::uint64_t buffered = source.base.bytes_in_buffer;
    const std::uint64_t read = source.consumed > buffered ? source.consumed - buffered : 0;
    if (length == 0)
        return UINT64_MAX;
    return length > read ? length - read : 0;
}

bool OpenWithLibrary(jpeg_decompress_struct& jpeg, JpegErrorManager& error, StreamSourceManager& source,
                     ImageInfo& info, std::uint64_t maxPixels)
{
    if (setjmp(error.jump))
        return false;
    jpeg_create_decompress(&jpeg);
    jpeg.progress = &error.progress;
    jpeg.src = &source.base;
    ReadJpegHeader(jpeg, info);
    std::size_t ignored = 0;
    return Bitmap32::ByteSize(info.width, info.height, ignored, maxPixels) && JpegDataCanFill(jpeg, DataLeft(source));
}

} // namespace

CLiveJpegStreamDecoder::CLiveJpegStreamDecoder() = default;

CLiveJpegStreamDecoder::~CLiveJpegStreamDecoder() = default;

bool CLiveJpegStreamDecoder::Open(JpegStreamSource& source, ImageInfo& info, std::uint64_t maxPixels)
{
    m_state = std::make_unique<State>(PictureBudget::ForBytes(ImageType::Jpeg, source.Length()));
    m_state->source.stream = &source;
    m_pool = DecodeWorkerPool::Current();
    if (m_pool)
        m_state->source.record = &m_state->recorded;
    const platform::DecodeBudget::Scope scope(m_state->budget);
    if (!OpenWithLibrary(m_state->info, m_state->error, m_state->source, info, maxPixels)) {
        m_state.reset();
        return false;
    }
    m_state->maxPixels = maxPixels;
    return true;
}

namespace {

// A refresh in a decode worker: the rows read before the data ran out are
// the picture's own; the library pads the rest with what it made up.
struct PieceWatch {
    const bool* cut = nullptr;
    int goodRows = 0;
};

// Reads the rows of one output pass; false when the callback stopped it, or
// the data of a watched decode ran out.
bool ReadRows(jpeg_decompress_struct& jpeg, Bitmap32& bitmap, std::vector<std::uint8_t>& cmykRow, bool cmyk,
              const CLiveJpegStreamDecoder::Progress& progress, PieceWatch* watch)
{
    while (jpeg.output_scanline < jpeg.output_height) {
        std::uint8_t* const target = bitmap.Row(static_cast<int>(jpeg.output_scanline));
        JSAMPROW row = cmyk ? cmykRow.data() : target;
        if (jpeg_read_scanlines(&jpeg, &row, 1) != 1)
            return true;
        if (watch) {
            // The library reads the data of a band of rows at its first row.
            if (*watch->cut)
                return false;
            watch->goodRows = static_cast<int>(jpeg.output_scanline);
        }
        if (cmyk)
            CmykRowToBgra(cmykRow.data(), target, jpeg.output_width, jpeg.saw_Adobe_marker);
        if (progress && progress(static_cast<int>(jpeg.output_scanline), static_cast<int>(jpeg.output_height)) < 0)
            return false;
    }
    return true;
}

// Takes in the rest of the data, scan by scan, without showing it.
bool ConsumeRest(jpeg_decompress_struct& jpeg)
{
    while (!jpeg_input_complete(&jpeg)) {
        if (jpeg_consume_input(&jpeg) == JPEG_SUSPENDED || jpeg.input_scan_number > kMaxJpegScans)
            return false;
    }
    return true;
}

// A watched decode (a refresh in a decode worker) shows no passes of a
// progressive picture before the one over every scan received, and stops a
// picture of one scan where its data ends.
CLiveJpegStreamDecoder::Result DecodeWithLibrary(jpeg_decompress_struct& jpeg, JpegErrorManager& error,
                                                 const StreamSourceManager& source,
                                                 platform::DecodeBudget::Charge& coefficients, Bitmap32& bitmap,
                                                 std::vector<std::uint8_t>& cmykRow,
                                                 const CLiveJpegStreamDecoder::Progress& progress,
                                                 PieceWatch* watch = nullptr)
{
    if (setjmp(error.jump))
        return CLiveJpegStreamDecoder::Result::Failed;
    const bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
    jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    // The faster, plain upsampling of the colour planes.
    jpeg.do_fancy_upsampling = FALSE;
    jpeg.dct_method = JDCT_FLOAT;
    const bool progressive = jpeg_has_multiple_scans(&jpeg);
    jpeg.buffered_image = progressive ? TRUE : FALSE;
    if (!PrepareJpegDecode(jpeg, DataLeft(source), coefficients))
        return CLiveJpegStreamDecoder::Result::Failed;
    (void)jpeg_start_decompress(&jpeg);
    // Every row is written by the first pass, or the decode fails; a bitmap
    // of the picture's size is the caller's to write into.
    const auto width = static_cast<int>(jpeg.output_width);
    const auto height = static_cast<int>(jpeg.output_height);
    if ((bitmap.Width() != width || bitmap.Height() != height) && !bitmap.CreateZeroed(width, height))
        return CLiveJpegStreamDecoder::Result::Failed;
    cmykRow.resize(cmyk ? bitmap.Stride() : 0);
    if (progressive) {
        const int shown = watch ? 0 : ShownPasses(std::uint64_t{jpeg.output_width} * jpeg.output_height);
        for (int pass = 1; !jpeg_input_complete(&jpeg); ++pass) {
            if (pass >= shown && !ConsumeRest(jpeg))
                return CLiveJpegStreamDecoder::Result::Failed;
            (void)jpeg_start_output(&jpeg, jpeg.input_scan_number);
            if (!ReadRows(jpeg, bitmap, cmykRow, cmyk, progress, nullptr)) {
                jpeg_abort_decompress(&jpeg);
                return CLiveJpegStreamDecoder::Result::Stopped;
            }
            (void)jpeg_finish_output(&jpeg);
        }
    } else if (!ReadRows(jpeg, bitmap, cmykRow, cmyk, progress, watch) && watch) {
        return CLiveJpegStreamDecoder::Result::Failed;
    }
    // A stop leaves rows unread, which makes the finish below fail.
    (void)jpeg_finish_decompress(&jpeg);
    // A baseline picture cut short is not the picture; a progressive one
    // ends with the passes received.
    return source.cut && !progressive ? CLiveJpegStreamDecoder::Result::Failed : CLiveJpegStreamDecoder::Result::Ok;
}

} // namespace

bool CLiveJpegStreamDecoder::WritesRowsOnce() const
{
    return m_state
           && (!jpeg_has_multiple_scans(&m_state->info)
               || ShownPasses(std::uint64_t{m_state->info.image_width} * m_state->info.image_height) == 1);
}

CLiveJpegStreamDecoder::Result CLiveJpegStreamDecoder::GetImage(Bitmap32& bitmap)
{
    bitmap.Clear();
    if (!m_state)
        return Result::Failed;
    const platform::DecodeBudget::Scope scope(m_state->budget);
    const Result result = m_pool ? DecodeInWorkers(bitmap)
                                 : DecodeWithLibrary(m_state->info, m_state->error, m_state->source,
                                                     m_state->coefficients, bitmap, m_state->row, m_progress);
    if (result == Result::Failed)
        bitmap.Clear();
    return result;
}

CLiveJpegStreamDecoder::Result CLiveJpegStreamDecoder::DecodeInto(Bitmap32& bitmap)
{
    if (!m_state || bitmap.Width() != static_cast<int>(m_state->info.image_width)
        || bitmap.Height() != static_cast<int>(m_state->info.image_height))
        return Result::Failed;
    const platform::DecodeBudget::Scope scope(m_state->budget);
    if (m_pool)
        return DecodeInWorkers(bitmap);
    return DecodeWithLibrary(m_state->info, m_state->error, m_state->source, m_state->coefficients, bitmap,
                             m_state->row, m_progress);
}

void CLiveJpegStreamDecoder::Close()
{
    m_state.reset();
    m_pool = nullptr;
}

namespace {

template <class T>
std::span<const std::uint8_t> BytesOf(const T& value)
{
    return {reinterpret_cast<const std::uint8_t*>(&value), sizeof value};
}

// What one refresh in a worker did to the caller's picture.
enum class Refresh { Rows, Nothing, Stopped, Failed };

// Decodes the bytes so far in a worker and writes the rows it gives into
// the bitmap, telling the callback of each: the rows past those the caller
// holds of a picture of one scan (which then holds them too), or a whole
// pass of a progressive one.
Refresh RefreshInWorker(DecodeWorkerPool& pool, StreamArguments& arguments, std::span<const std::uint8_t> bytes,
                        bool multiScan, Bitmap32& bitmap, const CLiveJpegStreamDecoder::Progress& progress)
{
    WorkerJob job;
    job.kind = WorkerKind::JpegStream;
    job.arguments = BytesOf(arguments);
    job.input = bytes;
    // What the whole picture's bytes justify, also for a refresh of a part.
    const std::uint64_t length = arguments.length != 0 ? arguments.length : bytes.size();
    job.memoryBudget = PictureBudget::ForBytes(ImageType::Jpeg, length);
    job.cpuSeconds = PictureBudget::CpuSeconds(ImageType::Jpeg, length);
    StreamAnswer answer;
    WorkerData data;
    if (pool.Call(job, std::span(reinterpret_cast<std::uint8_t*>(&answer), sizeof answer), &data)
        != WorkerOutcome::Done)
        return Refresh::Failed;
    // No row yet; or, at the end, none left of a picture of one scan whose
    // rows all came before.
    if (answer.rows == 0 && !arguments.whole)
        return Refresh::Nothing;
    if (answer.rows == 0)
        return !multiScan && arguments.fromRow == bitmap.Height() ? Refresh::Rows : Refresh::Failed;
    // The answer must be the rows asked for, of this picture.
    const int end = bitmap.Height();
    const bool fits = answer.width == bitmap.Width() && answer.height == end && answer.rows > 0
                      && answer.firstRow == (multiScan ? 0 : arguments.fromRow) && answer.rows <= end - answer.firstRow
                      && (!arguments.whole || answer.firstRow + answer.rows == end);
    const std::size_t size = bitmap.Stride() * static_cast<std::size_t>(fits ? answer.rows : 0);
    if (!fits || data.Size() != size || !data.Read(bitmap.Row(answer.firstRow), size, 0))
        return Refresh::Failed;
    if (!multiScan)
        arguments.fromRow = answer.firstRow + answer.rows;
    for (int row = answer.firstRow + 1; progress && row <= answer.firstRow + answer.rows; ++row) {
        if (progress(row, end) < 0)
            return Refresh::Stopped;
    }
    return Refresh::Rows;
}

} // namespace

CLiveJpegStreamDecoder::Result CLiveJpegStreamDecoder::DecodeInWorkers(Bitmap32& bitmap)
{
    State& state = *m_state;
    const auto width = static_cast<int>(state.info.image_width);
    const auto height = static_cast<int>(state.info.image_height);
    if ((bitmap.Width() != width || bitmap.Height() != height) && !bitmap.CreateZeroed(width, height))
        return Result::Failed;
    const bool multiScan = jpeg_has_multiple_scans(&state.info);
    // A pass is shown only of pictures small enough to show passes here.
    bool showPass = !multiScan || ShownPasses(std::uint64_t(unsigned(width)) * unsigned(height)) > 1;
    std::vector<std::uint8_t> bytes = std::move(state.recorded);
    state.source.record = nullptr;
    JpegStreamSource& source = *state.source.stream;
    StreamArguments arguments;
    arguments.length = source.Length();
    arguments.maxPixels = state.maxPixels;
    bool ended = state.source.cut || (arguments.length != 0 && bytes.size() >= arguments.length);
    std::uint64_t next = std::max<std::uint64_t>(kFirstRefreshBytes, arguments.length / 16);
    auto last = std::chrono::steady_clock::now() - kRefreshGap;
    for (;;) {
        while (!ended && (bytes.size() < next || std::chrono::steady_clock::now() - last < kRefreshGap)) {
            std::uint8_t chunk[kChunk];
            const std::size_t got = source.Read(chunk, kChunk);
            bytes.insert(bytes.end(), chunk, chunk + got);
            ended = got == 0 || (arguments.length != 0 && bytes.size() >= arguments.length);
        }
        if (ended)
            break;
        if (showPass) {
            const Refresh refresh = RefreshInWorker(*m_pool, arguments, bytes, multiScan, bitmap, m_progress);
            if (refresh == Refresh::Failed || (refresh == Refresh::Stopped && !multiScan))
                return Result::Failed;
            if (refresh == Refresh::Stopped)
                return Result::Stopped;
            if (refresh == Refresh::Rows && multiScan)
                showPass = false; // the first pass shows; the next is the final
        }
        last = std::chrono::steady_clock::now();
        next = 2 * bytes.size();
    }
    arguments.whole = 1;
    const Refresh refresh = RefreshInWorker(*m_pool, arguments, bytes, multiScan, bitmap, m_progress);
    if (refresh == Refresh::Stopped && multiScan)
        return Result::Stopped;
    return refresh == Refresh::Rows ? Result::Ok : Result::Failed;
}

namespace {

// The bytes of a refresh, read as a stream of the length announced.
class PieceSource : public JpegStreamSource {
public:
    PieceSource(std::span<const std::uint8_t> bytes, std::uint64_t length) : m_bytes(bytes), m_length(length) {}

    std::size_t Read(std::uint8_t* buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, m_bytes.size() - m_at);
        std::memcpy(buffer, m_bytes.data() + m_at, count);
        m_at += count;
        return count;
    }
    std::uint64_t Length() const override { return m_length; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::uint64_t m_length;
    std::size_t m_at = 0;
};

} // namespace

void ServeJpegStreams(DecodeWorker& worker)
{
    using State = CLiveJpegStreamDecoder::State;
    using Result = CLiveJpegStreamDecoder::Result;
    worker.Serve(WorkerKind::JpegStream, [](std::span<const std::uint8_t> arguments, const WorkerInput& input,
                                            WorkerReply& reply) {
        StreamArguments request;
        if (arguments.size() != sizeof request || input.bytes.empty())
            return false;
        std::memcpy(&request, arguments.data(), sizeof request);
        PieceSource source(input.bytes, request.length);
        const std::uint64_t length = request.length != 0 ? request.length : input.bytes.size();
        State state(PictureBudget::ForBytes(ImageType::Jpeg, length));
        state.source.stream = &source;
        const platform::DecodeBudget::Scope scope(state.budget);
        ImageInfo info;
        if (!OpenWithLibrary(state.info, state.error, state.source, info, request.maxPixels))
            return false;
        const bool multiScan = jpeg_has_multiple_scans(&state.info);
        Bitmap32 bitmap;
        PieceWatch watch{&state.source.cut};
        const Result result = DecodeWithLibrary(state.info, state.error, state.source, state.coefficients, bitmap,
                                                state.row, {}, request.whole ? nullptr : &watch);
        StreamAnswer answer;
        answer.width = bitmap.Width();
        answer.height = bitmap.Height();
        if (result == Result::Ok) {
            // The whole picture: a pass over the scans received, or the rows
            // of one scan the caller lacks.
            answer.firstRow = multiScan ? 0 : std::clamp(request.fromRow, 0, answer.height);
            answer.rows = answer.height - answer.firstRow;
        } else if (!request.whole && state.source.cut && !multiScan) {
            // The rows before the data ran out; nothing where that is
            // before the first row the caller lacks.
            answer.firstRow = std::clamp(request.fromRow, 0, answer.height);
            answer.rows = std::max(0, watch.goodRows - answer.firstRow);
        } else if (request.whole || !state.source.cut) {
            return false; // no picture, or not one in these bytes
        }
        // (A progressive picture cut in its first scan has no pass yet.)
        const std::size_t stride = bitmap.Stride();
        if (answer.rows > 0
            && !reply.AppendData(std::span<const std::uint8_t>(bitmap.Row(answer.firstRow),
                                                               stride * static_cast<std::size_t>(answer.rows))))
            return false;
        reply.SetAnswer(answer);
        return true;
    });
}
