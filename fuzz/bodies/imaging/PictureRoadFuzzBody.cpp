/*
 * Sends one picture file through the fitting decoder, the maker of a contact's JPEG and the file
 * probe, and holds the results against the box byte 0 picks or the header read first. A file whose
 * header does not read ends the check without a fault. The fitting decoder reads from memory; the
 * other two take the path of one MemoryFile, which lives until both are done.
 */
#include "fuzz/bodies/imaging/PictureRoadFuzzBody.h"

#include "fuzz/bodies/MemoryFile.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LivePicDecoder.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/JpegDecoder.h"

#include <array>
#include <memory>
#include <span>

namespace {

struct Box {
    int width;
    int height;
};

constexpr std::array<Box, 4> kBoxes = {Box{96, 96}, Box{640, 480}, Box{2048, 2048}, Box{-1, -1}};

// A box side below 1 sets no limit, so the box of -1 x -1 takes any picture of at least 1 x 1.
bool Fits(int width, int height, const Box& box)
{
    return width >= 1 && height >= 1 && (box.width < 1 || width <= box.width) && (box.height < 1 || height <= box.height);
}

std::string CheckFitted(std::span<const std::uint8_t> file, const Box& box, const ImageInfo& header)
{
    CLivePicDecoder decoder(box.width, box.height);
    if (!decoder.OpenMemory(file))
        return "";
    Bitmap32 picture;
    if (!decoder.GetImage(picture))
        return picture.IsEmpty() ? "" : "a fitted decode that failed left a bitmap";
    if (!Fits(picture.Width(), picture.Height(), box))
        return "a fitted picture lies outside its box";
    // The box alone would let a small picture be enlarged: 50 x 50 blown up to 96 x 96 fits the
    // first box but fails here.
    if (picture.Width() > header.width || picture.Height() > header.height)
        return "a fitted picture is larger than its header";
    return "";
}

std::string CheckContactJpeg(const MemoryFile& file, const Box& box, int quarters)
{
    const std::unique_ptr<CLiveImageObject> image = CLiveImageDecoder().DecodeToJpeg(
        file.Path(), CLiveImageDecoder::kNoTransformation, box.width, box.height, 24, 70, 90 * quarters, 0);
    if (!image)
        return "";
    // One or three quarter turns swap the sides, while the box applies to the picture before its
    // turn. A result of 480 x 640 after one quarter is therefore tested as 640 x 480.
    const bool across = quarters % 2 == 1;
    const int width = across ? image->GetHeight() : image->GetWidth();
    const int height = across ? image->GetWidth() : image->GetHeight();
    if (!image->HasData() || !Fits(width, height, box))
        return "a contact's JPEG lies outside its box";
    int readWidth = 0;
    int readHeight = 0;
    // Compared without the swap, since the JPEG's own header describes the picture as turned.
    if (!ReadJpegFrameSize(static_cast<const std::uint8_t*>(image->GetData()), image->GetSize(), readWidth, readHeight)
        || readWidth != image->GetWidth() || readHeight != image->GetHeight())
        return "a contact's JPEG is not of the size it claims";
    return "";
}

} // namespace

std::string FuzzPictureRoad(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return "";
    const Box& box = kBoxes[data[0] & 3U];
    const int quarters = (data[0] >> 2) & 3;
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    ImageInfo header;
    if (!ReadImageInfo(file, header))
        return "";
    if (std::string fault = CheckFitted(file, box, header); !fault.empty())
        return fault;
    const MemoryFile named(data + 1, size - 1);
    if (std::string fault = CheckContactJpeg(named, box, quarters); !fault.empty())
        return fault;
    int width = 0;
    int height = 0;
    // A probe that fails is no fault; only a size that differs from the header's is.
    if (CLiveImageDecoder().ProbeImageFile(named.Path(), width, height)
        && (width != header.width || height != header.height))
        return "the probe reads another size than the header";
    return "";
}
