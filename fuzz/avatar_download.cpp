/*
 * Runs the avatar download check on each input, aborting on a fault.
 */
#include "fuzz/bodies/FuzzBodies.h"
#include "fuzz/bodies/AvatarFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzVerdict(FuzzAvatarDownload(data, size));
}
