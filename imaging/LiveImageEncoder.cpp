/*
 * Sets up a CLiveJpegEncoder for each call, so calls share no state; the two public methods differ
 * only in the progressive flag.
 */
#include "imaging/LiveImageEncoder.h"

#include "platform/image/LiveJpegEncoder.h"

namespace {

MallocBytes Encode(const Bitmap32& bitmap, std::size_t& length, int quality, bool progressive)
{
    CLiveJpegEncoder encoder;
    encoder.SetQuality(quality);
    encoder.SetOptimizeCoding(true);
    encoder.SetProgressive(progressive);
    MallocBytes bytes = encoder.Encode(bitmap, length);
    // The length decides: a block that came with length 0 is freed on return, and the caller sees
    // null.
    if (length == 0)
        return nullptr;
    return bytes;
}

} // namespace

MallocBytes CLiveImageEncoder::EncodeJpeg(const Bitmap32& bitmap, std::size_t& length, int quality) const
{
    return Encode(bitmap, length, quality, true);
}

MallocBytes CLiveImageEncoder::EncodeBaselineJpeg(const Bitmap32& bitmap, std::size_t& length, int quality) const
{
    return Encode(bitmap, length, quality, false);
}
