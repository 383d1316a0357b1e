/*
 * Hands each libFuzzer input to FuzzUploadReply and answers with FuzzVerdict's result.
 */
#include "fuzz/bodies/FuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzVerdict(FuzzUploadReply(data, size));
}
