/*
 * Hands each libFuzzer input to FuzzWatermarkRecord and answers with FuzzVerdict's result.
 */
#include "fuzz/bodies/FuzzBodies.h"
#include "fuzz/bodies/imaging/WatermarkFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzVerdict(FuzzWatermarkRecord(data, size));
}
