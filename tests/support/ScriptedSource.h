#pragma once

#include "platform/dshow/SourceStream.h"

#include <vector>

namespace tulk::test {

// A source whose one pin plays a script: each sample's times, first byte and length,
// in order, from an allocator of `buffers` buffers; then the end of the stream.
class ScriptedSource : public platform::CSource {
public:
    struct Step {
        platform::REFERENCE_TIME start = 0;
        platform::REFERENCE_TIME stop = 0;
        int firstByte = 0;
        bool timed = true;
        bool fail = false; // FillBuffer answers E_FAIL here
        platform::LONG length = 1; // data bytes, each the first byte
        bool discontinuity = false; // besides the first sample, which always is
    };

    ScriptedSource(const platform::CMediaType& type, std::vector<Step> steps, int buffers = 2);

    // How many samples FillBuffer has filled so far.
    int Filled() const;
    // While closed, FillBuffer waits before its next sample.
    void SetGate(bool open);
};

// A new scripted source with one reference.
ScriptedSource* MakeScriptedSource(const platform::CMediaType& type, std::vector<ScriptedSource::Step> steps,
                                   int buffers = 2);
// Steps at `count` times `period` apart, first bytes 0, 1, 2, ...
std::vector<ScriptedSource::Step> EvenSteps(int count, platform::REFERENCE_TIME period);

} // namespace tulk::test
