/*
 * Pins the exact wording of the control bar's time line and tool tips for given times, volumes and
 * states.
 */
#include "ui/account/player/ControlBarTexts.h"

#include <gtest/gtest.h>

using namespace control_bar_texts;

TEST(ControlBarTextsTest, TheTimeLineShowsHoursOnlyWhenTheTotalHasThem)
{
    // The numbers are hours, minutes and seconds of the current time, then the same of the total.
    EXPECT_EQ(TimeText({0, 0, 30, 1, 5, 9}), "00:00:30 / 01:05:09");
    EXPECT_EQ(TimeText({0, 0, 30, 0, 3, 7}), "00:30 / 03:07");
    EXPECT_EQ(TimeText({}), "00:00 / 00:00");
    EXPECT_EQ(SeekTip({0, 0, 30, 0, 3, 7}), "Seek (00:30 / 03:07)");
}

TEST(ControlBarTextsTest, ToolTipsFollowTheState)
{
    // The percentage is linear over -3500 to 0: -1750 gives 50, and -1, at 99.97, is cut to 99.
    EXPECT_EQ(VolumeTip(-3500, false), "Volume (0%)");
    EXPECT_EQ(VolumeTip(-1750, true), "Volume (50%)(Muted)");
    EXPECT_EQ(VolumeTip(0, false), "Volume (100%)");
    EXPECT_EQ(VolumeTip(-1, false), "Volume (99%)");
    EXPECT_EQ(PlayTip(true), "Pause (Ctrl+P)");
    EXPECT_EQ(PlayTip(false), "Play (Ctrl+P)");
    EXPECT_EQ(StopTip(), "Stop (Ctrl+S)");
    EXPECT_EQ(MuteTip(true), "Mute: Off (F8)");
    EXPECT_EQ(MuteTip(false), "Mute: On (F8)");
    // The first text that is not empty wins, in the order of the arguments.
    EXPECT_EQ(InfoTip("/music/a.mp3", "/cache/b.mp4", "b"), "/music/a.mp3");
    EXPECT_EQ(InfoTip("", "/cache/b.mp4", "b"), "/cache/b.mp4");
    EXPECT_EQ(InfoTip("", "", "b"), "b");
}
