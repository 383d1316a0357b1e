#include "platform/image/LiveJpegEncoder.h"
#include "platform/image/LiveJpegStreamDecoder.h"
#include "tests/platform/image/PictureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace tulk::test;

namespace {

// Hands out the bytes in pieces of at most `piece`, recording the sizes asked.
class PieceSource : public JpegStreamSource {
public:
    PieceSource(Bytes bytes, std::size_t piece) : m_bytes(std::move(bytes)), m_piece(piece) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t size) override
    {
        largestAsk = std::max(largestAsk, size);
        const std::size_t count = std::min({size, m_piece, m_bytes.size() - m_at});
        std::memcpy(buffer, m_bytes.data() + m_at, count);
        m_at += count;
        return count;
    }
    std::uint64_t Length() const override { return m_bytes.size(); }
    std::size_t largestAsk = 0;

private:
    Bytes m_bytes;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

Bytes Photo(bool progressive)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(160, 120));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            std::uint8_t* const pixel = bitmap.Pixel(x, y);
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y * 2);
            pixel[2] = static_cast<std::uint8_t>((x * y) & 0xFF);
        }
    CLiveJpegEncoder encoder;
    encoder.SetQuality(90);
    encoder.SetProgressive(progressive);
    std::size_t size = 0;
    const MallocBytes bytes = encoder.Encode(bitmap, size);
    return Bytes(bytes.get(), bytes.get() + size);
}

CLiveJpegStreamDecoder::Result Decode(Bytes bytes, Bitmap32& bitmap,
                                      const CLiveJpegStreamDecoder::Progress& progress = {}, std::size_t piece = 700)
{
    PieceSource source(std::move(bytes), piece);
    CLiveJpegStreamDecoder decoder;
    decoder.SetProgressCallback(progress);
    ImageInfo info;
    if (!decoder.Open(source, info))
        return CLiveJpegStreamDecoder::Result::Failed;
    EXPECT_EQ(info.width, 160);
    const auto result = decoder.GetImage(bitmap);
    EXPECT_LE(source.largestAsk, 2048u);
    return result;
}

} // namespace

TEST(LiveJpegStreamDecoder, DecodesInChunksWithProgress)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        int calls = 0;
        int lastRows = 0;
        Bitmap32 bitmap;
        ASSERT_EQ(Decode(Photo(progressive), bitmap,
                         [&](int rows, int height) {
                             ++calls;
                             lastRows = rows;
                             EXPECT_EQ(height, 120);
                             return 0;
                         }),
                  CLiveJpegStreamDecoder::Result::Ok);
        EXPECT_EQ(bitmap.Width(), 160);
        EXPECT_EQ(lastRows, 120);
        // A progressive picture reports every pass it shows.
        EXPECT_EQ(calls > 120, progressive);
        EXPECT_NEAR(bitmap.Pixel(100, 50)[0], 100, 12);
    }
}

TEST(LiveJpegStreamDecoder, AStopEndsProgressiveAndFailsBaselineDecodes)
{
    const auto stop = [](int rows, int) { return rows >= 10 ? -1 : 0; };
    Bitmap32 bitmap;
    EXPECT_EQ(Decode(Photo(true), bitmap, stop), CLiveJpegStreamDecoder::Result::Stopped);
    EXPECT_EQ(Decode(Photo(false), bitmap, stop), CLiveJpegStreamDecoder::Result::Failed);
    EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(LiveJpegStreamDecoder, CutDataEndsWithThePassesReceived)
{
    Bytes progressive = Photo(true);
    progressive.resize(progressive.size() * 2 / 3);
    Bitmap32 bitmap;
    ASSERT_EQ(Decode(progressive, bitmap), CLiveJpegStreamDecoder::Result::Ok);
    EXPECT_EQ(bitmap.Height(), 120);
    Bytes baseline = Photo(false);
    baseline.resize(baseline.size() / 2);
    EXPECT_EQ(Decode(baseline, bitmap), CLiveJpegStreamDecoder::Result::Failed);
    EXPECT_EQ(Decode(Bytes{0xFF, 0xD8, 0xFF}, bitmap), CLiveJpegStreamDecoder::Result::Failed);
}
