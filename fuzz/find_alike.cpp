/*
 * Hands each libFuzzer input to FuzzFindAlike and answers with FuzzVerdict's result.
 */
#include "fuzz/bodies/FuzzBodies.h"
#include "fuzz/bodies/FindAlikeFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzVerdict(FuzzFindAlike(data, size));
}
