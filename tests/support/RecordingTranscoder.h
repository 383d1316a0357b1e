#pragma once

#include "database/media/MediaTranscodeMgr.h"

#include <vector>

namespace tulk::test {

// The transcode manager's worker while this lives: nothing is transcoded,
// the notify flag of every start is kept and the stops are counted.
class RecordingTranscoder : public ITranscodeControl {
public:
    RecordingTranscoder() { MediaTranscodeMgr::GetInstance()->SetControl(this); }
    ~RecordingTranscoder() override { MediaTranscodeMgr::GetInstance()->SetControl(nullptr); }
    RecordingTranscoder(const RecordingTranscoder&) = delete;
    RecordingTranscoder& operator=(const RecordingTranscoder&) = delete;

    bool Stop() override
    {
        ++stops;
        return false;
    }
    int Start(int notify) override
    {
        starts.push_back(notify);
        return 1;
    }
    bool IsRunning() const override { return false; }

    std::vector<int> starts;
    int stops = 0;
};

} // namespace tulk::test
