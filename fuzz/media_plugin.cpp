#include "fuzz/bodies/FuzzBodies.h"
#include "fuzz/bodies/imaging/PluginFuzzBodies.h"
#include "fuzz/bodies/modules/FuzzModules.h"

// The program's modules of this build, beside the program.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetFuzzModuleFolder(TULK_FUZZ_MODULES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzVerdict(FuzzMediaPlugin(data, size));
}
