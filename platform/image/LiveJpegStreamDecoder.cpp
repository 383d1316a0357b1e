#include "platform/image/LiveJpegStreamDecoder.h"

#include "platform/image/JpegLibrary.h"
#include "platform/image/PictureBudget.h"

#include <algorithm>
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
    bool cmyk = false;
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
    const platform::DecodeBudget::Scope scope(m_state->budget);
    if (!OpenWithLibrary(m_state->info, m_state->error, m_state->source, info, maxPixels)) {
        m_state.reset();
        return false;
    }
    return true;
}

namespace {

// Reads the rows of one output pass; false when the callback stopped it.
bool ReadRows(jpeg_decompress_struct& jpeg, Bitmap32& bitmap, std::vector<std::uint8_t>& cmykRow, bool cmyk,
              const CLiveJpegStreamDecoder::Progress& progress)
{
    while (jpeg.output_scanline < jpeg.output_height) {
        std::uint8_t* const target = bitmap.Row(static_cast<int>(jpeg.output_scanline));
        JSAMPROW row = cmyk ? cmykRow.data() : target;
        if (jpeg_read_scanlines(&jpeg, &row, 1) != 1)
            return true;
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

CLiveJpegStreamDecoder::Result DecodeWithLibrary(jpeg_decompress_struct& jpeg, JpegErrorManager& error,
                                                 const StreamSourceManager& source,
                                                 platform::DecodeBudget::Charge& coefficients, Bitmap32& bitmap,
                                                 std::vector<std::uint8_t>& cmykRow,
                                                 const CLiveJpegStreamDecoder::Progress& progress)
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
        const int shown = ShownPasses(std::uint64_t{jpeg.output_width} * jpeg.output_height);
        for (int pass = 1; !jpeg_input_complete(&jpeg); ++pass) {
            if (pass >= shown && !ConsumeRest(jpeg))
                return CLiveJpegStreamDecoder::Result::Failed;
            (void)jpeg_start_output(&jpeg, jpeg.input_scan_number);
            if (!ReadRows(jpeg, bitmap, cmykRow, cmyk, progress)) {
                jpeg_abort_decompress(&jpeg);
                return CLiveJpegStreamDecoder::Result::Stopped;
            }
            (void)jpeg_finish_output(&jpeg);
        }
    } else {
        // A stop leaves rows unread, which makes the finish below fail.
        (void)ReadRows(jpeg, bitmap, cmykRow, cmyk, progress);
    }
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
    const Result result = DecodeWithLibrary(m_state->info, m_state->error, m_state->source, m_state->coefficients,
                                            bitmap, m_state->row, m_progress);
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
    return DecodeWithLibrary(m_state->info, m_state->error, m_state->source, m_state->coefficients, bitmap,
                             m_state->row, m_progress);
}

void CLiveJpegStreamDecoder::Close()
{
    m_state.reset();
}
