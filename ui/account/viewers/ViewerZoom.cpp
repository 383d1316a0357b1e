/*
 * Holds the zoom steps, finds the neighbouring step for zooming in or out, and formats a zoom for
 * display.
 */
#include "ui/account/viewers/ViewerZoom.h"

#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"

#include <array>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr std::array kSteps{100,  120,  150,  200,   250,   330,   500,   670,   750,   1000,
                            1100, 1250, 1330, 1500,  1750,  2000,  2500,  3000,  4000,  5000,
                            7500, 10000, 12500, 15000, 17500, 20000, 22500, 25000, 30000};

} // namespace

std::span<const int> ViewerZoomSteps()
{
    return kSteps;
}

int NextViewerZoom(int zoom, bool in)
{
    // At 600 the nearest step is 670 (70 away, against 100 for 500), so zooming in gives 750 and
    // zooming out 500.
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < kSteps.size(); ++i) {
        if (std::abs(kSteps[i] - zoom) < std::abs(kSteps[nearest] - zoom))
            nearest = i;
    }
    if (in)
        return nearest + 1 < kSteps.size() ? kSteps[nearest + 1] : zoom;
    return nearest > 0 ? kSteps[nearest - 1] : zoom;
}

std::string ViewerZoomText(int zoom)
{
    // Integer division drops the fraction: 1234 shows as 123.
    std::string text;
    (void)LoadFormatString(text, IDS_VIEWER_ZOOM, zoom * 100 / 1000);
    return text;
}
