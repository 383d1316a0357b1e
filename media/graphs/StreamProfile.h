#pragma once

#include <cstdint>

class CLiveOption;
struct EncoderProfile;

// The profile a stream to a peer is encoded with, by the user's connection
// and upload slots.

// The bandwidth, in bits per second, that each "ConnectionType" stands for.
inline constexpr std::uint32_t kConnectionBandwidth[3] = {57344, 393216, 4194304};

// False exactly while "HasAskedForConnectionType", "ConnectionType" and
// "TotalSlots" all hold their defaults.
[[nodiscard]] bool IsConnectionTypeSet(CLiveOption& userSettings);
// How many streams of the smallest profile the connection type carries,
// at most 10; 0 for a type that is not defined.
unsigned GetSuggestedSlotCount(int connectionType);
// The largest built-in profile whose bitrates times "TotalSlots" stay
// below the connection's bandwidth; null (and index -1) when none does.
const EncoderProfile* SelectEncoderProfileForConnection(CLiveOption& userSettings, int& profileIndex);
// The stream writer's name for the same choice.
inline const EncoderProfile* ChooseStreamProfile(CLiveOption& userSettings, int& profileIndex)
{
    return SelectEncoderProfileForConnection(userSettings, profileIndex);
}
