/*
 * Builds the computer's report as a list of named texts, one from each getter. The screen size is
 * shared state: SetPrimaryScreenSize stores it and each later report reads it afresh, so a report
 * built before the first call says "0, 0".
 */
#include "netcore/signin/ComponentStats.h"

#include "core/text/TextFormat.h"
#include "protocol/AccountMessages.h"

#include <atomic>

namespace {

// Atomic, so one thread may set the size while another builds a report.
std::atomic<int> s_width {0};
std::atomic<int> s_height {0};

void Append(csm::ComponentStats& stats, const char* field, std::string value)
{
    auto entry = std::make_unique<csm::ComponentValue>();
    entry->Field = field;
    entry->Value = std::move(value);
    stats.Values.push_back(std::move(entry));
}

} // namespace

std::unique_ptr<csm::ComponentStats> BuildComponentStats()
{
    auto stats = std::make_unique<csm::ComponentStats>();
    Append(*stats, "Windows", GetWindowsVersionText());
    Append(*stats, "ScreenResolution", GetScreenResolutionText());
    Append(*stats, "InternetExplorer", GetBrowserVersionText());
    return stats;
}

std::string GetWindowsVersionText()
{
    return "Unknown";
}

std::string GetScreenResolutionText()
{
    // A stored 1920 by 1080 gives "1920, 1080".
    return FormatString("%d, %d", s_width.load(), s_height.load());
}

std::string GetBrowserVersionText()
{
    return "Unknown";
}

void SetPrimaryScreenSize(int width, int height)
{
    s_width = width;
    s_height = height;
}
