#pragma once

#include <cstdint>
#include <string>

class CLiveOption;
struct EncoderProfile;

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

// Plays a sound file, asynchronously.
class IUiSoundPlayer {
public:
    virtual ~IUiSoundPlayer() = default;
    virtual void Play(const std::string& path) = 0;
};

// The UI sound of the index (0 a chat message, 1 an inbox item) from the
// "Sounds" folder of `programFolder` when "PlaySounds" is on; the value of
// "PlaySounds" (1 when it cannot be read).
std::uint32_t PlayUiSound(int index, CLiveOption& userSettings, IUiSoundPlayer& player,
                          const std::string& programFolder);
