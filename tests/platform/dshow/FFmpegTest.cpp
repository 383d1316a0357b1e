#include "platform/dshow/filters/FFmpeg.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace platform;

namespace {

struct ParametersFree {
    void operator()(AVCodecParameters* parameters) const { avcodec_parameters_free(&parameters); }
};

} // namespace

// A stream's size comes from the file: a picture whose bytes do not fit the
// header's image size gets the largest size there is, not a product that
// overflowed into a small one.
TEST(FFmpegTest, AVideoStreamsImageSizeNeverWrapsAround)
{
    struct Case {
        int width;
        int height;
        DWORD imageSize;
    };
    constexpr DWORD kLargest = std::numeric_limits<DWORD>::max();
    for (const Case& c : {Case{12, 10, 360}, Case{65536, 65536, kLargest}, Case{2030050164, 1869834608, kLargest}}) {
        const std::unique_ptr<AVCodecParameters, ParametersFree> parameters(avcodec_parameters_alloc());
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->codec_id = AV_CODEC_ID_MPEG4;
        parameters->width = c.width;
        parameters->height = c.height;
        CMediaType type;
        ASSERT_TRUE(ffmpeg::MediaTypeFromParameters(*parameters, AVRational{10, 1}, &type));
        BITMAPINFOHEADER header;
        ASSERT_TRUE(GetVideoHeader(type, &header));
        EXPECT_EQ(header.biWidth, c.width);
        EXPECT_EQ(header.biSizeImage, c.imageSize) << c.width << " by " << c.height;
    }
}
