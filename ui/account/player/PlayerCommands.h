#pragma once

#include <Qt>

#include <array>

// The media player's command ids (its frame menu, context menu and
// accelerators), its messages and timers.
namespace player {

inline constexpr unsigned kCmdOpenFile = 57601;
inline constexpr unsigned kCmdCloseFile = 57602;
inline constexpr unsigned kCmdExit = 10326;
inline constexpr unsigned kCmdFitVideo = 10327;
inline constexpr unsigned kCmdFitPlayer = 10328;
inline constexpr unsigned kCmdFullScreen = 10330;
inline constexpr unsigned kCmdStop = 10332;
inline constexpr unsigned kCmdZoom100 = 10337;
inline constexpr unsigned kCmdZoom200 = 10338;
inline constexpr unsigned kCmdPlayPause = 10339;
inline constexpr unsigned kCmdVolumeDown = 10340;
inline constexpr unsigned kCmdMute = 10341;
inline constexpr unsigned kCmdVolumeUp = 10342;
inline constexpr unsigned kCmdEscape = 10357;
inline constexpr unsigned kCmdZoom50 = 10362;
inline constexpr unsigned kCmdStepForward = 10406;
inline constexpr unsigned kCmdStepBack = 10408;

// Window messages of the player.
inline constexpr unsigned kMsgGraphEvent = 1025;
inline constexpr unsigned kMsgStreamNotice = 1026;
inline constexpr unsigned kMsgServerResult = 1027;
inline constexpr unsigned kMsgClientResult = 1028;
inline constexpr unsigned kMsgPlayGraph = 1029;
inline constexpr unsigned kMsgStreamFailed = 1030;

// Timers: the position display, buffering, the full-screen control bar and
// the advertisement, each 200 ms but the bar's 2000 ms.
inline constexpr int kTimerPosition = 1;
inline constexpr int kTimerBuffering = 2;
inline constexpr int kTimerControlBar = 3;
inline constexpr int kTimerAdvertisement = 4;
inline constexpr int kTimerPeriodMs = 200;
inline constexpr int kControlBarTimerMs = 2000;

// One key of the accelerator table: a Qt key with its modifiers.
struct Accelerator {
    int key;
    Qt::KeyboardModifiers modifiers;
    unsigned command;
};

// The accelerator table in its order; the media keys stand where the
// virtual keys 173 to 179 were.
inline const std::array<Accelerator, 23>& Accelerators()
{
    static const std::array<Accelerator, 23> table = {{
        {Qt::Key_C, Qt::ControlModifier, kCmdCloseFile},
        {Qt::Key_O, Qt::ControlModifier, kCmdOpenFile},
        {Qt::Key_P, Qt::ControlModifier, kCmdPlayPause},
        {Qt::Key_MediaTogglePlayPause, Qt::NoModifier, kCmdPlayPause},
        {Qt::Key_Space, Qt::NoModifier, kCmdPlayPause},
        {Qt::Key_S, Qt::ControlModifier, kCmdStop},
        {Qt::Key_MediaStop, Qt::NoModifier, kCmdStop},
        {Qt::Key_2, Qt::AltModifier, kCmdZoom100},
        {Qt::Key_3, Qt::AltModifier, kCmdZoom200},
        {Qt::Key_1, Qt::AltModifier, kCmdZoom50},
        {Qt::Key_Escape, Qt::NoModifier, kCmdEscape},
        {Qt::Key_F4, Qt::AltModifier, kCmdEscape},
        {Qt::Key_F11, Qt::NoModifier, kCmdFullScreen},
        {Qt::Key_F9, Qt::NoModifier, kCmdVolumeDown},
        {Qt::Key_VolumeDown, Qt::NoModifier, kCmdVolumeDown},
        {Qt::Key_F8, Qt::NoModifier, kCmdMute},
        {Qt::Key_VolumeMute, Qt::NoModifier, kCmdMute},
        {Qt::Key_F10, Qt::NoModifier, kCmdVolumeUp},
        {Qt::Key_VolumeUp, Qt::NoModifier, kCmdVolumeUp},
        {Qt::Key_Right, Qt::NoModifier, kCmdStepForward},
        {Qt::Key_Left, Qt::NoModifier, kCmdStepBack},
        {Qt::Key_Up, Qt::NoModifier, kCmdVolumeUp},
        {Qt::Key_Down, Qt::NoModifier, kCmdVolumeDown},
    }};
    return table;
}

// The command of a key, or 0 when the table has none.
unsigned CommandForKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace player
