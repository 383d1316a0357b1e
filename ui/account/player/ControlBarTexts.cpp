#include "ui/account/player/ControlBarTexts.h"

#include "core/text/PlayerStringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"

namespace control_bar_texts {

namespace {

std::string Text(unsigned id)
{
    return LoadStringResource(id).value_or("");
}

} // namespace

std::string TimeText(const Times& t)
{
    std::string text;
    if (t.totalHours != 0)
        (void)LoadFormatString(text, IDS_PLAYER_TIME_LONG, t.currentHours, t.currentMinutes, t.currentSeconds,
                               t.totalHours, t.totalMinutes, t.totalSeconds);
    else
        (void)LoadFormatString(text, IDS_PLAYER_TIME_SHORT, t.currentMinutes, t.currentSeconds, t.totalMinutes,
                               t.totalSeconds);
    return text;
}

std::string SeekTip(const Times& times)
{
    std::string text;
    (void)LoadFormatString(text, IDS_PLAYER_SEEK_TIP, TimeText(times).c_str());
    return text;
}

std::string VolumeTip(int volume, bool muted)
{
    std::string text;
    (void)LoadFormatString(text, IDS_PLAYER_VOLUME_TIP, (volume + 3500) * 100 / 3500);
    if (muted)
        text += Text(IDS_PLAYER_MUTED_TIP);
    return text;
}

std::string PlayTip(bool running)
{
    return Text(running ? IDS_PLAYER_PAUSE_TIP : IDS_PLAYER_PLAY_TIP);
}

std::string StopTip()
{
    return Text(IDS_PLAYER_STOP_TIP);
}

std::string MuteTip(bool muted)
{
    return Text(muted ? IDS_PLAYER_MUTE_OFF_TIP : IDS_PLAYER_MUTE_ON_TIP);
}

std::string InfoTip(const std::string& localPath, const std::string& streamedFile, const std::string& title)
{
    if (!localPath.empty())
        return localPath;
    return streamedFile.empty() ? title : streamedFile;
}

} // namespace control_bar_texts
