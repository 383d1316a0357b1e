#pragma once

#include <cstdint>
#include <string>

class CLiveOption;
class UiTheme;

// Plays a sound file, asynchronously.
class IUiSoundPlayer {
public:
    virtual ~IUiSoundPlayer() = default;
    virtual void Play(const std::string& path) = 0;
};

// The theme's UI sound of the index (0 a chat message, 1 an inbox item) from
// the "Sounds" folder of `programFolder` when "PlaySounds" is on; the value
// of "PlaySounds" (1 when it cannot be read).
std::uint32_t PlayUiSound(const UiTheme& theme, int index, CLiveOption& userSettings, IUiSoundPlayer& player,
                          const std::string& programFolder);
