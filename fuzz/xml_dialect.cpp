#include "fuzz/bodies/adbanner/XmlDialectFuzzBody.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // As FuzzVerdict does, without the main program's checks linked in.
    const std::string fault = FuzzXmlDialect(data, size);
    if (fault.empty())
        return 0;
    std::fprintf(stderr, "fuzz check failed: %s\n", fault.c_str());
    std::abort();
}
