#include "fuzz/bodies/adbanner/BannerFuzzBodies.h"
#include "fuzz/bodies/modules/FuzzFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// The reader looks up the products' display flags: a registry of its own,
// removed again at exit.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (FuzzFolder().empty() || setenv("PROJECTTULK_HOME", FuzzFolder().c_str(), 1) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = FuzzBannerFeed(data, size);
    if (fault.empty())
        return 0;
    std::fprintf(stderr, "fuzz check failed: %s\n", fault.c_str());
    std::abort();
}
