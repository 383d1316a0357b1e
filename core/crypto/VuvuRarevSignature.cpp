/*
 * Scales a picture to 256 x 256, splits it into three colour planes, runs a Haar transform over
 * each and packs the average and the strongest coefficients into a fixed record, given out as
 * Base64. All buffers are local to the call, so calls share no state. The byte layout, the
 * selection order and the plane orientation all shape the text, so changing one can make new
 * signatures differ from earlier ones.
 */
#include "core/crypto/VuvuRarevSignature.h"

#include "core/crypto/Base64.h"
#include "core/text/ColourMath.h"
#include "platform/image/Resample.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kSide = 256;
constexpr int kPlaneSize = kSide * kSide;
constexpr int kKept = 16;
// 8 bytes of average, 16 positions of 2 bytes and 4 bytes of signs; three blocks fill the 132-byte
// record.
constexpr std::size_t kBlockSize = 44;

void PutLittleEndian(std::uint8_t* out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void TransformPlane(double* plane)
{
    for (int x = 0; x < kSide; ++x)
        HaarTransform256(plane + x * kSide);
    for (int y = 0; y < kSide; ++y)
        HaarTransformColumn(plane, y);
}

void WriteBlock(const double* plane, std::vector<int>& index, std::uint8_t* block)
{
    PutLittleEndian(block, std::bit_cast<std::uint64_t>(plane[0]), 8);
    // Selection starts past the average, so index 0 means position 1, and the last index, 65534,
    // becomes 65535, which still fits 16 bits.
    SelectLargestMagnitudes(plane + 1, index.data(), kPlaneSize - 1, kKept);
    std::uint32_t signs = 0;
    for (int j = 0; j < kKept; ++j) {
        const int position = index[static_cast<std::size_t>(j)] + 1;
        PutLittleEndian(block + 8 + 2 * j, static_cast<std::uint16_t>(position), 2);
        if (plane[position] > 0.0)
            signs |= std::uint32_t{1} << j;
    }
    PutLittleEndian(block + 40, signs, 4);
}

} // namespace

void HaarTransform256(double* values)
{
    // The results cannot go straight into values: slot h is written before its old value has been
    // read.
    std::array<double, kSide> next;
    int h = kSide;
    // Each pass puts averages in front and differences behind them, and the next pass works on the
    // averages alone. By the same steps, 8 4 6 2 becomes 6 4 2 2, then 5 1 2 2.
    while (h > 1) {
        h /= 2;
        for (int i = 0; i < h; ++i) {
            const double a = (values[2 * i] + values[2 * i + 1]) * 0.5;
            next[static_cast<std::size_t>(i)] = a;
            next[static_cast<std::size_t>(h + i)] = values[2 * i] - a;
        }
        std::copy_n(next.begin(), 2 * h, values);
    }
}

void HaarTransformColumn(double* plane, int column)
{
    std::array<double, kSide> run;
    for (std::size_t r = 0; r < run.size(); ++r)
        run[r] = plane[static_cast<int>(r) * kSide + column];
    HaarTransform256(run.data());
    for (std::size_t r = 0; r < run.size(); ++r)
        plane[static_cast<int>(r) * kSide + column] = run[r];
}

// With values 3 -5 1 4 and n = 2, index starts as 0 1; the 1 is passed over and the 4 displaces
// the 3, leaving 3 1. The chosen are not sorted.
void SelectLargestMagnitudes(const double* values, int* index, int count, int n)
{
    if (n > count)
        n = count;
    if (n <= 0)
        return;
    for (int k = 0; k < count; ++k)
        index[k] = k;
    auto magnitude = [values](int i) { return std::fabs(values[i]); };
    // The first position among index[from, n) whose value is the smallest.
    auto smallestFrom = [&](int from) {
        int best = from;
        for (int k = from + 1; k < n; ++k) {
            if (magnitude(index[k]) < magnitude(index[best]))
                best = k;
        }
        return best;
    };
    const int d = smallestFrom(0);
    if (d > 0)
        std::swap(index[0], index[d]);
    // index[0] always holds the smallest of the chosen.
    for (int j = n; j < count; ++j) {
        const double x = magnitude(index[j]);
        if (x <= magnitude(index[0]))
            continue;
        // With a single choice there is no second smallest, and smallestFrom(1) would point
        // outside the chosen.
        if (n == 1) {
            index[0] = index[j];
            continue;
        }
        const int f = smallestFrom(1);
        if (x <= magnitude(index[f])) {
            index[0] = index[j];
        } else {
            // The second smallest is now the smallest, so it moves to the front and the new value
            // takes its slot.
            index[0] = index[f];
            index[f] = index[j];
        }
    }
}

bool ComputeVuvuRarevSignature(const Bitmap32View& picture, std::string& text)
{
    const std::vector<std::uint8_t> scaled = ResizeGaussian32(picture, kSide, kSide, 1.0);
    if (scaled.empty())
        return false;

    std::vector<double> planes(3 * static_cast<std::size_t>(kPlaneSize));
    double* yPlane = planes.data();
    double* iPlane = yPlane + kPlaneSize;
    double* qPlane = iPlane + kPlaneSize;
    constexpr double kByteScale = 0.00392156862745098;
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            const std::uint8_t* px = &scaled[(static_cast<std::size_t>(row * kSide + column)) * 4];
            std::uint8_t y, i, q;
            RgbToYiq(px[2], px[1], px[0], y, i, q);
            // The planes hold the picture transposed, so the first transform pass runs along
            // picture columns.
            const int element = column * kSide + row;
            yPlane[element] = y * kByteScale;
            iPlane[element] = i * kByteScale;
            qPlane[element] = q * kByteScale;
        }
    }

    std::array<std::uint8_t, kVuvuRarevRecordSize> record{};
    // Selection refills this list each time, so one serves all three planes.
    std::vector<int> index(kPlaneSize - 1);
    for (int p = 0; p < 3; ++p) {
        double* plane = planes.data() + static_cast<std::size_t>(p) * kPlaneSize;
        TransformPlane(plane);
        WriteBlock(plane, index, record.data() + static_cast<std::size_t>(p) * kBlockSize);
    }
    return Base64EncodeToString(record.data(), record.size(), text);
}
