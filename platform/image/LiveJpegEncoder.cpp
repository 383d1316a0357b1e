#include "platform/image/LiveJpegEncoder.h"

#include "platform/image/JpegLibrary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <jerror.h>

namespace {

// A malloc block that grows as the encoder fills it; realloc failing is an
// error of the library's kind, so no exception crosses the library's frames.
struct GrowingDestination {
    jpeg_destination_mgr base{};
    std::uint8_t* block = nullptr;
    std::size_t capacity = 0;
};

void StartBlock(j_compress_ptr info)
{
    auto* const destination = reinterpret_cast<GrowingDestination*>(info->dest);
    destination->block = static_cast<std::uint8_t*>(std::malloc(CLiveJpegEncoder::kFirstBlock));
    if (!destination->block)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    destination->capacity = CLiveJpegEncoder::kFirstBlock;
    destination->base.next_output_byte = destination->block;
    destination->base.free_in_buffer = destination->capacity;
}

boolean GrowBlock(j_compress_ptr info)
{
    auto* const destination = reinterpret_cast<GrowingDestination*>(info->dest);
    // The library calls this only when the block is full.
    const std::size_t used = destination->capacity;
    void* const grown = std::realloc(destination->block, used * 2);
    if (!grown)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);
    destination->block = static_cast<std::uint8_t*>(grown);
    destination->capacity = used * 2;
    destination->base.next_output_byte = destination->block + used;
    destination->base.free_in_buffer = destination->capacity - used;
    return TRUE;
}

void EndBlock(j_compress_ptr /*info*/)
{
}

// The library's state of one call; see JpegErrorManager for the jump.
struct Compressor {
    Compressor()
    {
        UseJpegErrorManager(error);
        info.err = &error.base;
        destination.base.init_destination = StartBlock;
        destination.base.empty_output_buffer = GrowBlock;
        destination.base.term_destination = EndBlock;
    }
    ~Compressor()
    {
        jpeg_destroy_compress(&info);
        std::free(destination.block);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    JpegErrorManager error;
    jpeg_compress_struct info{};
    GrowingDestination destination;
    platform::DecodeBudget::Charge coefficients;
};

struct Settings {
    int quality;
    bool optimize;
    bool progressive;
    int density;
    const std::vector<std::uint8_t>& exif;
    const CLiveJpegEncoder::RowsReady* ready;
};

// The buffer of every coefficient of the picture that the library writes a
// progressive or optimised picture from: each block of each component, in
// whole MCUs (about 3 bytes a pixel at 4:2:0).
std::uint64_t WholePictureCoefficientBytes(const jpeg_compress_struct& info)
{
    int widest = 1;
    int tallest = 1;
    for (int c = 0; c < info.num_components; ++c) {
        widest = std::max(widest, info.comp_info[c].h_samp_factor);
        tallest = std::max(tallest, info.comp_info[c].v_samp_factor);
    }
    const auto blocks = [](std::uint64_t pixels, int factor, int most) {
        const auto f = static_cast<std::uint64_t>(std::max(factor, 1));
        const std::uint64_t samples = (pixels * f + static_cast<std::uint64_t>(most) - 1) / static_cast<std::uint64_t>(most);
        return ((samples + 7) / 8 + f - 1) / f * f;
    };
    std::uint64_t total = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        total += blocks(info.image_width, component.h_samp_factor, widest)
                 * blocks(info.image_height, component.v_samp_factor, tallest);
    }
    return total * sizeof(JBLOCK);
}

// Rows handed to the library per call: two blocks of 4:2:0 samples.
constexpr int kRowsPerWrite = 32;

// Hands the bitmap's rows to the library, a block at a time, each block
// once it is ready; false when the rows stop coming. Apart from the setjmp
// frame, so that its counters are not the jump's to clobber.
bool WriteRows(jpeg_compress_struct& info, const Bitmap32& bitmap, const CLiveJpegEncoder::RowsReady* ready)
{
    const int height = bitmap.Height();
    int readyRows = ready ? 0 : height;
    std::array<JSAMPROW, kRowsPerWrite> rows{};
    while (info.next_scanline < info.image_height) {
        const int next = static_cast<int>(info.next_scanline);
        if (next >= readyRows) {
            readyRows = (*ready)(std::min(next + kRowsPerWrite, height));
            if (readyRows <= next)
                return false;
        }
        const int count = std::min(readyRows - next, kRowsPerWrite);
        // The library reads the samples only; its row type is not const.
        for (int i = 0; i < count; ++i)
            rows[static_cast<std::size_t>(i)] = const_cast<std::uint8_t*>(bitmap.Row(next + i));
        (void)jpeg_write_scanlines(&info, rows.data(), static_cast<JDIMENSION>(count));
    }
    return true;
}

bool EncodeWithLibrary(Compressor& encoder, const Bitmap32& bitmap, const Settings& settings)
{
    jpeg_compress_struct& info = encoder.info;
    if (setjmp(encoder.error.jump))
        return false;
    jpeg_create_compress(&info); // clears every field but the error manager
    info.dest = &encoder.destination.base;
    info.image_width = static_cast<JDIMENSION>(bitmap.Width());
    info.image_height = static_cast<JDIMENSION>(bitmap.Height());
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(settings.quality, 1, 100), TRUE);
    info.optimize_coding = settings.optimize ? TRUE : FALSE;
    const int densityX = settings.density > 0 ? settings.density : bitmap.ResolutionX();
    const int densityY = settings.density > 0 ? settings.density : bitmap.ResolutionY();
    if (densityX > 0 && densityY > 0 && densityX <= 0xFFFF && densityY <= 0xFFFF) {
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(densityX);
        info.Y_density = static_cast<UINT16>(densityY);
    }
    if (settings.progressive)
        jpeg_simple_progression(&info);
    // Inside a decode the coefficients of a progressive or optimised picture
    // are the decode's, beside the picture itself. Where its budget cannot
    // hold them, the rows stream out as a baseline picture of the standard
    // tables, which holds no second picture.
    if ((settings.progressive || settings.optimize)
        && !encoder.coefficients.TakeFromCurrent(
            static_cast<std::size_t>(std::min<std::uint64_t>(WholePictureCoefficientBytes(info), SIZE_MAX)))) {
        info.scan_info = nullptr;
        info.num_scans = 0;
        info.optimize_coding = FALSE;
    }
    jpeg_start_compress(&info, TRUE);
    if (!settings.exif.empty() && settings.exif.size() <= 0xFFFF - 2)
        jpeg_write_marker(&info, JPEG_APP0 + 1, settings.exif.data(), static_cast<unsigned int>(settings.exif.size()));
    if (!WriteRows(info, bitmap, settings.ready))
        return false;
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

MallocBytes CLiveJpegEncoder::Encode(const Bitmap32& bitmap, std::size_t& size) const
{
    return EncodeRows(bitmap, size, nullptr);
}

MallocBytes CLiveJpegEncoder::Encode(const Bitmap32& bitmap, std::size_t& size, const RowsReady& ready) const
{
    return EncodeRows(bitmap, size, &ready);
}

MallocBytes CLiveJpegEncoder::EncodeRows(const Bitmap32& bitmap, std::size_t& size, const RowsReady* ready) const
{
    size = 0;
    if (bitmap.IsEmpty())
        return nullptr;
    Compressor encoder;
    if (!EncodeWithLibrary(encoder, bitmap, Settings{m_quality, m_optimize, m_progressive, m_density, m_exif, ready}))
        return nullptr;
    size = encoder.destination.capacity - encoder.destination.base.free_in_buffer;
    // The block is trimmed to the picture: a thumbnail fills a few KiB of
    // the first block and is kept in memory for the rest of the run. A
    // refused trim keeps the larger block, which holds the same bytes.
    if (size > 0 && size < encoder.destination.capacity) {
        if (void* const trimmed = std::realloc(encoder.destination.block, size)) {
            encoder.destination.block = static_cast<std::uint8_t*>(trimmed);
            encoder.destination.capacity = size;
        }
    }
    return MallocBytes(std::exchange(encoder.destination.block, nullptr));
}
