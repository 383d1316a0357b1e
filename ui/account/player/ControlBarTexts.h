#pragma once

#include <string>

// The texts of the player's control bar and information strip: the time
// line and the tool-tips, from the player's state.
namespace control_bar_texts {

struct Times {
    int currentHours = 0;
    int currentMinutes = 0;
    int currentSeconds = 0;
    int totalHours = 0;
    int totalMinutes = 0;
    int totalSeconds = 0;
};

// "current / total", with hours only when the total has hours.
std::string TimeText(const Times& times);
std::string SeekTip(const Times& times);
// The volume -3500..0 as a percentage, "(Muted)" right after it when muted.
std::string VolumeTip(int volume, bool muted);
std::string PlayTip(bool running);
std::string StopTip();
// What pressing the mute button would do.
std::string MuteTip(bool muted);
// The strip's tool-tip: the local path, else the streamed file's path or
// name, else the title.
std::string InfoTip(const std::string& localPath, const std::string& streamedFile, const std::string& title);

} // namespace control_bar_texts
