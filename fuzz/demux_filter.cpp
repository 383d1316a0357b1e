/*
 * Hands each libFuzzer input to FuzzDemuxFilter and answers with FuzzVerdict's result.
 */
#include "fuzz/bodies/FuzzBodies.h"
#include "fuzz/bodies/filters/FilterFuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzVerdict(FuzzDemuxFilter(data, size));
}
