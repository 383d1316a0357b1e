/*
 * Runs each libFuzzer input through FuzzHttpTransfer; a fault is printed and the process aborted,
 * which libFuzzer records as a crash.
 */
#include "fuzz/bodies/adbanner/BannerFuzzBodies.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = FuzzHttpTransfer(data, size);
    if (fault.empty())
        return 0;
    std::fprintf(stderr, "fuzz check failed: %s\n", fault.c_str());
    std::abort();
}
