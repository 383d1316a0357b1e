#pragma once

#include "database/media/MediaTranscodeMgr.h"

// A transcode worker that only counts its starts.
class CountingTranscoder : public ITranscodeControl {
public:
    bool Stop() override { return false; }
    int Start(int /*notify*/) override { return ++starts; }
    bool IsRunning() const override { return false; }
    int starts = 0;
};
