/*
 * Checks the picture signature from end to end and then the steps behind it. Picture builds a test
 * image from a colour function, Signature turns it into Base64 text, and Decode unpacks that text
 * into one Block for each of the three colour planes. The later tests call the Haar transform, the
 * selection of the largest coefficients and the Gaussian resize directly with small inputs whose
 * results can be worked out by hand.
 */
#include "core/crypto/VuvuRarevSignature.h"

#include "core/crypto/Base64.h"
#include "platform/image/Resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// A B, G, R, A picture with some padding at the end of each row.
struct Picture {
    int width, height;
    // Must stay declared before bytes, whose size is computed from it during construction. A
    // picture 37 pixels wide has rows of 156 bytes, the last 8 being padding.
    std::ptrdiff_t stride;
    std::vector<std::uint8_t> bytes;

    // The colour function must return values from 0 to 255, since they are cut to bytes. Padding
    // keeps the 0xAB fill.
    Picture(int w, int h, const std::function<std::array<int, 3>(int x, int y)>& rgb)
        : width(w), height(h), stride(w * 4 + 8), bytes(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h), 0xAB)
    {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const auto [r, g, b] = rgb(x, y);
                std::uint8_t* px = &bytes[static_cast<std::size_t>(y * stride + x * 4)];
                px[0] = static_cast<std::uint8_t>(b);
                px[1] = static_cast<std::uint8_t>(g);
                px[2] = static_cast<std::uint8_t>(r);
                px[3] = 0;
            }
        }
    }
    // The view points into bytes, so it is valid only while this picture lives and its vector is
    // not reallocated.
    Bitmap32View View() const { return {bytes.data(), width, height, stride}; }
};

// One plane's 44 bytes: an 8-byte average, sixteen 2-byte positions and 4 bytes of signs. A
// position is x * 256 + y in the 256 by 256 coefficient plane. Bit j of signs is set when the
// coefficient at positions[j] is positive.
struct Block {
    double average;
    std::array<std::uint16_t, 16> positions;
    std::uint32_t signs;
};

std::array<Block, 3> Decode(const std::string& text)
{
    // Larger than the three blocks need, so a record that is too long shows up in the returned
    // size.
    std::array<std::uint8_t, 200> raw{};
    EXPECT_EQ(Base64DecodeToBuffer(text, raw.data(), raw.size()), kVuvuRarevRecordSize);
    std::array<Block, 3> blocks{};
    for (std::size_t p = 0; p < 3; ++p) {
        const std::uint8_t* b = raw.data() + p * 44;
        std::uint64_t bits = 0;
        // The number is stored lowest byte first; going from byte 7 down to 0 rebuilds it whatever
        // the byte order of the machine.
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | b[i];
        blocks[p].average = std::bit_cast<double>(bits);
        for (std::size_t j = 0; j < 16; ++j)
            blocks[p].positions[j] = static_cast<std::uint16_t>(b[8 + 2 * j] | b[9 + 2 * j] << 8);
        // The top byte is widened before the shift, because as an int a value of 128 or more would
        // run into the sign bit.
        blocks[p].signs = b[40] | b[41] << 8 | b[42] << 16 | static_cast<std::uint32_t>(b[43]) << 24;
    }
    return blocks;
}

std::string Signature(const Picture& picture)
{
    std::string text;
    EXPECT_TRUE(ComputeVuvuRarevSignature(picture.View(), text));
    EXPECT_EQ(text.size(), kVuvuRarevTextSize);
    // Three blocks of 44 bytes make 132, a multiple of three, so the Base64 text needs no padding.
    EXPECT_EQ(text.find('='), std::string::npos);
    return text;
}

} // namespace

TEST(VuvuRarevSignature, UniformPictureKeepsTheFirstSixteenPositions)
{
    const Picture white(37, 23, [](int, int) { return std::array{255, 255, 255}; });
    const auto blocks = Decode(Signature(white));
    // In a uniform picture each coefficient except the average is zero, so none displaces an
    // earlier one and positions 1 to 16 remain.
    std::array<std::uint16_t, 16> firstSixteen{};
    std::iota(firstSixteen.begin(), firstSixteen.end(), 1);
    // White in YIQ bytes is (254, 127, 128).
    const double expected[] = {254 / 255.0, 127 / 255.0, 128 / 255.0};
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_NEAR(blocks[p].average, expected[p], 1e-12);
        EXPECT_EQ(blocks[p].positions, firstSixteen);
        EXPECT_EQ(blocks[p].signs, 0u);
    }
}

TEST(VuvuRarevSignature, GradientsSelectAlongTheirAxis)
{
    // Brightness rising from left to right varies only with the column x, so
    // every selected coefficient sits at a position x * 256 + 0.
    const Picture across(300, 120, [](int x, int) {
        const int v = x * 255 / 299;
        return std::array{v, v, v};
    });
    const auto horizontal = Decode(Signature(across));
    EXPECT_NEAR(horizontal[0].average, 0.5, 0.02);
    for (std::uint16_t position : horizontal[0].positions) {
        EXPECT_EQ(position % 256, 0) << position;
        // Position 0 holds the average, which is stored separately and must not be selected.
        EXPECT_GE(position, 256);
    }
    // The coarsest difference (left half minus the mean) is chosen, and negative.
    const auto coarsest =
        std::find(horizontal[0].positions.begin(), horizontal[0].positions.end(), std::uint16_t{256});
    // Has to stop the test on failure, because the next check uses the iterator's offset as a bit
    // number.
    ASSERT_NE(coarsest, horizontal[0].positions.end());
    EXPECT_FALSE(horizontal[0].signs & (1u << (coarsest - horizontal[0].positions.begin())));
    // Sixteen coefficients use only the low half of the sign word.
    EXPECT_EQ(horizontal[0].signs >> 16, 0u);

    // Falling from top to bottom: positions below 256, and the coarsest
    // difference (top half minus the mean) is positive.
    const Picture down(90, 400, [](int, int y) {
        const int v = 255 - y * 255 / 399;
        return std::array{v, v, v};
    });
    const auto vertical = Decode(Signature(down));
    bool sawCoarsest = false;
    for (std::size_t j = 0; j < 16; ++j) {
        const std::uint16_t position = vertical[0].positions[j];
        EXPECT_LT(position, 256);
        EXPECT_GE(position, 1);
        if (position == 1) {
            sawCoarsest = true;
            EXPECT_TRUE(vertical[0].signs & (1u << j));
        }
    }
    EXPECT_TRUE(sawCoarsest);
    EXPECT_NE(Signature(across), Signature(down));
}

TEST(VuvuRarevSignature, TinyAndEmptyPictures)
{
    const Picture dot(1, 1, [](int, int) { return std::array{10, 200, 30}; });
    const auto blocks = Decode(Signature(dot));
    std::array<std::uint16_t, 16> firstSixteen{};
    std::iota(firstSixteen.begin(), firstSixteen.end(), 1);
    EXPECT_EQ(blocks[0].positions, firstSixteen);

    std::string text = "unchanged";
    EXPECT_FALSE(ComputeVuvuRarevSignature(Bitmap32View{}, text));
    // A valid pointer with zero width is refused as well, and neither refusal touches the output
    // text.
    EXPECT_FALSE(ComputeVuvuRarevSignature(Bitmap32View{dot.bytes.data(), 0, 5, 8}, text));
    EXPECT_EQ(text, "unchanged");
}

TEST(VuvuRarevSignature, AlphaAndRowPaddingDoNotCount)
{
    Picture a(64, 48, [](int x, int y) { return std::array{x * 4, y * 5, (x + y) % 256}; });
    Picture b = a;
    // A row is 64 * 4 + 8 = 264 bytes, a multiple of four, so steps of four from index 3 meet the
    // alpha bytes in every row and two of the eight padding bytes.
    for (std::size_t i = 3; i < b.bytes.size(); i += 4)
        b.bytes[i] = 0x77; // alpha bytes and padding differ
    EXPECT_EQ(Signature(a), Signature(b));
}

TEST(HaarTransform, AveragesAndDifferences)
{
    std::array<double, 256> v{};
    for (std::size_t i = 0; i < 256; ++i)
        v[i] = i < 128 ? 1.0 : 3.0;
    HaarTransform256(v.data());
    EXPECT_DOUBLE_EQ(v[0], 2.0);
    EXPECT_DOUBLE_EQ(v[1], -1.0); // the left half's mean minus the total mean
    for (std::size_t i = 2; i < 256; ++i)
        EXPECT_EQ(v[i], 0.0) << i;

    std::vector<double> plane(256 * 256, 0.0);
    // Row 5, column 7. The column's mean, 256 / 256 = 1, lands in row 0 at index 7, and the
    // neighbouring column stays zero.
    plane[5 * 256 + 7] = 256.0;
    HaarTransformColumn(plane.data(), 7);
    EXPECT_DOUBLE_EQ(plane[7], 1.0);
    EXPECT_DOUBLE_EQ(plane[8], 0.0);
}

TEST(SelectLargestMagnitudes, KeepsTheLargestMagnitudes)
{
    const std::vector<double> values{0.5, -9.0, 3.0, 2.0, -4.0, 0.0, 7.0, -1.0, 9.5};
    std::vector<int> index(values.size());
    SelectLargestMagnitudes(values.data(), index.data(), static_cast<int>(values.size()), 4);
    // Apart from the first entry the order of the chosen indexes is not checked, so a sorted copy
    // is compared.
    std::vector<int> chosen(index.begin(), index.begin() + 4);
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<int>{1, 4, 6, 8}));
    EXPECT_EQ(index[0], 4); // the smallest of the chosen sits first

    // The index array still holds the last result, so this also shows that the function fills it
    // afresh.
    SelectLargestMagnitudes(values.data(), index.data(), static_cast<int>(values.size()), 1);
    EXPECT_EQ(index[0], 8);
}

TEST(SelectLargestMagnitudes, EqualValuesNeverDisplaceEarlierOnes)
{
    // All magnitudes are 5, so only a strict comparison keeps indexes 0 and 1. The uniform
    // picture's positions above rely on the same rule.
    const std::vector<double> values{5.0, -5.0, 5.0, 5.0, -5.0};
    std::vector<int> index(values.size());
    SelectLargestMagnitudes(values.data(), index.data(), static_cast<int>(values.size()), 2);
    EXPECT_EQ(index[0], 0);
    EXPECT_EQ(index[1], 1);
}

TEST(GaussianResize, UniformStaysUniformAndSizesAreKept)
{
    // Going from 500 by 3 to 256 by 256 shrinks one axis and enlarges the other in a single call.
    const Picture grey(500, 3, [](int, int) { return std::array{77, 77, 77}; });
    const auto out = ResizeGaussian32(grey.View(), 256, 256, 1.0);
    ASSERT_EQ(out.size(), 256u * 256 * 4);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        ASSERT_EQ(out[i], 77);
        // The source alpha is 0, yet the output is fully opaque.
        ASSERT_EQ(out[i + 3], 255);
    }
    EXPECT_TRUE(ResizeGaussian32(grey.View(), 0, 10, 1.0).empty());
}
