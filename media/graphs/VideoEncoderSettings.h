#pragma once

#include "platform/dshow/ZepaSettingsRecord.h"

// The routines that fill the video encoder's settings record: its
// defaults, a size class, and the dependent fields before it is handed over.

void SetVideoEncoderDefaults(platform::VideoEncoderRecord& record);
// Classes 1 to 4 (176x144 to 1280x720); another class changes nothing.
void ApplyVideoSizeClass(platform::VideoEncoderRecord& record, int sizeClass);
// The 32-bit slots at 72 and 76 cannot hold a pointer of this process; in
// the second-pass modes they hold the offset of the inline log path (460)
// from the start of the record instead, and the encoder reads the path there.
void FinishVideoEncoderSettings(platform::VideoEncoderRecord& record);
