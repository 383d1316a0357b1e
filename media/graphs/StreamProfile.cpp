/*
 * Turns the user's connection type and slot count into an encoder profile or a suggested number of
 * slots. Both calculations compare a profile's video plus audio bitrate with the entry for the
 * type in kConnectionBandwidth.
 */
#include "media/graphs/StreamProfile.h"

#include "core/settings/LiveOption.h"
#include "media/graphs/EncoderProfile.h"

#include <algorithm>

namespace {

std::uint32_t Read(CLiveOption& settings, const char* name, std::uint32_t fallback)
{
    std::uint32_t value = fallback;
    if (!settings.GetDWORD(name, value))
        value = fallback;
    return value;
}

} // namespace

bool IsConnectionTypeSet(CLiveOption& userSettings)
{
    return Read(userSettings, "HasAskedForConnectionType", 0) != 0 || Read(userSettings, "ConnectionType", 1) != 1
           || Read(userSettings, "TotalSlots", 1) != 1;
}

unsigned GetSuggestedSlotCount(int connectionType)
{
    if (connectionType < 0 || connectionType > 2)
        return 0;
    const EncoderProfile* smallest = GetEncoderProfile(0);
    const auto perStream = static_cast<std::uint32_t>(smallest->videoBitrate + smallest->audioBitrate);
    // Whole streams only: at 20000 bits per second per stream, type 0 gives 57344 / 20000 = 2, and
    // type 2 gives 209, cut to 10.
    return std::min<unsigned>(kConnectionBandwidth[connectionType] / perStream, 10);
}

const EncoderProfile* SelectEncoderProfileForConnection(CLiveOption& userSettings, int& profileIndex)
{
    profileIndex = -1;
    const std::uint32_t slotCount = Read(userSettings, "TotalSlots", 0);
    // A missing type reads as 3, which the check below refuses, so no profile is chosen on a
    // guess.
    const std::uint32_t type = Read(userSettings, "ConnectionType", 3);
    if (slotCount == 0 || type > 2)
        return nullptr;
    const EncoderProfile* chosen = nullptr;
    for (unsigned i = 0; i < kEncoderProfileCount; ++i) {
        const EncoderProfile* profile = GetEncoderProfile(i);
        // Unsigned 32-bit arithmetic as the bandwidth check has always used.
        const std::uint32_t need =
            (static_cast<std::uint32_t>(profile->videoBitrate) + static_cast<std::uint32_t>(profile->audioBitrate))
            * slotCount;
        // Strictly less: with two slots on type 0, bitrates adding up to 28672 need exactly 57344
        // and do not fit. The loop goes on after a fit, so the last fitting index wins.
        if (need < kConnectionBandwidth[type]) {
            chosen = profile;
            profileIndex = static_cast<int>(i);
        }
    }
    return chosen;
}
