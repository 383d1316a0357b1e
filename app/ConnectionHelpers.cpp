/*
 * Plays a UI sound unless the user's PlaySounds setting is 0.
 */
#include "app/ConnectionHelpers.h"

#include "core/settings/LiveOption.h"
#include "ui/controls/UiTheme.h"

std::uint32_t PlayUiSound(const UiTheme& theme, int index, CLiveOption& userSettings, IUiSoundPlayer& player,
                          const std::string& programFolder)
{
    std::uint32_t on = 1;
    if (!userSettings.GetDWORD("PlaySounds", on))
        on = 1;
    if (on == 0)
        return 0;
    // The folder needs its trailing slash: "app/" gives "app/Sounds/". When it is empty nothing
    // plays, yet the setting is still returned.
    if (!programFolder.empty())
        player.Play(programFolder + "Sounds/" + theme.GetSoundName(index));
    return on;
}
