#include "platform/image/Resample.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// The source taps and normalised weights of one destination pixel.
struct Contribution {
    int first = 0;
    std::vector<double> weights;
};

// The filter's weight at x (in source pixels of an enlargement) and how far
// from the centre it reaches.
struct Kernel {
    double (*weight)(double x, double radius);
    double radius;
};

double GaussianWeight(double x, double radius)
{
    return std::abs(x) <= radius ? std::exp(-2.0 * x * x / (radius * radius)) : 0.0;
}

double TriangleWeight(double x, double radius)
{
    return std::max(0.0, 1.0 - std::abs(x) / radius);
}

// The taps of destination pixels first .. first + count - 1 of a row (or
// column) destSize long.
std::vector<Contribution> Contributions(int sourceSize, int destSize, int first, int count, const Kernel& kernel)
{
    const double radius = kernel.radius;
    const double scale = static_cast<double>(destSize) / sourceSize;
    // Reducing widens the filter so every source pixel counts.
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = radius * stretch;
    std::vector<Contribution> result(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        const double centre = (static_cast<double>(first) + n + 0.5) / scale - 0.5;
        const int low = static_cast<int>(std::clamp(std::floor(centre - support), 0.0, sourceSize - 1.0));
        const int high = static_cast<int>(std::clamp(std::ceil(centre + support), 0.0, sourceSize - 1.0));
        Contribution& c = result[static_cast<std::size_t>(n)];
        double total = 0.0;
        for (int s = low; s <= high; ++s) {
            const double x = (s - centre) / stretch;
            const double w = kernel.weight(x, radius);
            c.weights.push_back(w);
            total += w;
        }
        c.first = low;
        if (total <= 0.0) {
            // No tap inside the support: take the nearest source pixel.
            c.first = std::clamp(static_cast<int>(std::lround(centre)), 0, sourceSize - 1);
            c.weights.assign(1, 1.0);
            continue;
        }
        for (double& w : c.weights)
            w /= total;
    }
    return result;
}

std::uint8_t ToByte(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The part of the source resampled to width x height; only the part's
// pixels are computed.
std::vector<std::uint8_t> Resample(const Bitmap32View& source, int width, int height, const ResampleWindow& part,
                                   const Kernel& kernel, bool keepAlpha)
{
    if (!source.bits || source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0 || kernel.radius <= 0.0
        || part.left < 0 || part.top < 0 || part.width <= 0 || part.height <= 0
        || part.width > width - part.left || part.height > height - part.top)
        return {};
    const auto across = Contributions(source.width, width, part.left, part.width, kernel);
    const auto down = Contributions(source.height, height, part.top, part.height, kernel);

    auto resampleRow = [&](int y) {
        std::vector<double> out(across.size() * 4);
        const std::uint8_t* row = source.bits + y * source.stride;
        for (std::size_t x = 0; x < across.size(); ++x) {
            const Contribution& c = across[x];
            double sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < c.weights.size(); ++k) {
                const std::uint8_t* px = row + (static_cast<std::size_t>(c.first) + k) * 4;
                for (std::size_t channel = 0; channel < 4; ++channel)
                    sum[channel] += c.weights[k] * px[channel];
            }
            std::copy_n(sum, 4, &out[x * 4]);
        }
        return out;
    };

    // Each destination row needs a few horizontally resampled source rows; the
    // taps move down monotonically, so a sliding window of those rows keeps
    // memory bounded by the filter's height, not the picture's.
    std::deque<std::vector<double>> window;
    int windowFirst = 0;
    std::vector<std::uint8_t> result(static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height)
                                     * 4);
    for (int y = 0; y < part.height; ++y) {
        const Contribution& c = down[static_cast<std::size_t>(y)];
        const int last = c.first + static_cast<int>(c.weights.size()) - 1;
        if (c.first < windowFirst)
            window.clear();
        while (!window.empty() && windowFirst < c.first) {
            window.pop_front();
            ++windowFirst;
        }
        if (window.empty())
            windowFirst = c.first;
        while (windowFirst + static_cast<int>(window.size()) <= last)
            window.push_back(resampleRow(windowFirst + static_cast<int>(window.size())));

        std::uint8_t* out = &result[static_cast<std::size_t>(y) * static_cast<std::size_t>(part.width) * 4];
        for (std::size_t x = 0; x < across.size(); ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < c.weights.size(); ++k) {
                const double* px = &window[static_cast<std::size_t>(c.first - windowFirst) + k][x * 4];
                for (std::size_t channel = 0; channel < 4; ++channel)
                    sum[channel] += c.weights[k] * px[channel];
            }
            for (std::size_t channel = 0; channel < 3; ++channel)
                out[x * 4 + channel] = ToByte(sum[channel]);
            out[x * 4 + 3] = keepAlpha ? ToByte(sum[3]) : 255;
        }
    }
    return result;
}

} // namespace

std::vector<std::uint8_t> ResizeGaussian32(const Bitmap32View& source, int width, int height, double radius)
{
    return Resample(source, width, height, ResampleWindow{0, 0, width, height}, Kernel{GaussianWeight, radius}, false);
}

std::vector<std::uint8_t> ResizeBilinear32(const Bitmap32View& source, int width, int height)
{
    return ResizeBilinear32(source, width, height, ResampleWindow{0, 0, width, height});
}

std::vector<std::uint8_t> ResizeBilinear32(const Bitmap32View& source, int width, int height,
                                           const ResampleWindow& window)
{
    return Resample(source, width, height, window, Kernel{TriangleWeight, 1.0}, true);
}
