/*
 * Runs two callables alternately, times every call with the steady clock, and reduces the three
 * per-round series to their medians.
 */
#include "bench/TurnTimer.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace {

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Works on its own copy because nth_element reorders it. Needs at least one value; an even count
// gives the upper middle, so 4 values yield index 2.
double Median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

TurnTimer::Medians TurnTimer::Run(int rounds, const std::function<void()>& first,
                                  const std::function<void()>& second)
{
    std::vector<double> firstTimes, secondTimes, ratios;
    // Zero or negative rounds still run once, which keeps Median from getting an empty vector.
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        firstTimes.push_back(Seconds(first));
        secondTimes.push_back(Seconds(second));
        ratios.push_back(firstTimes.back() / secondTimes.back());
    }
    return {Median(firstTimes), Median(secondTimes), Median(ratios)};
}
