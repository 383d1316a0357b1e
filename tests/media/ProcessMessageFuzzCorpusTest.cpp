#include "fuzz/bodies/RemoteControlFuzzBody.h"
#include "fuzz/bodies/media/TranscoderWireFuzzBody.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"

#include <gtest/gtest.h>

// The seeds of the fuzzers of what other processes and viewers send the
// media code pass their checks in the normal test run.
TEST(ProcessMessageFuzzCorpus, TranscoderMessagesPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "transcoder_wire", &FuzzTranscoderWire);
}

TEST(ProcessMessageFuzzCorpus, RemoteControlCommandsPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "remote_control", &FuzzRemoteControl);
}
