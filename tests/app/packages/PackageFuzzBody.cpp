#include "fuzz/bodies/PackageFuzzBody.h"

#include "app/packages/BrisvaneScript.h"
#include "app/packages/PackageFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// One scratch file per process, reused for every input.
const std::string& ScratchPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/tulk-fuzz-package-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        return std::string(name);
    }();
    return path;
}

std::string CheckScript(const std::uint8_t* data, std::size_t size)
{
    CBrisvaneScript first;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (!first.Load(in))
        return {};
    std::ostringstream saved;
    (void)first.Save(saved);
    CBrisvaneScript second;
    std::istringstream again(saved.str());
    if (!second.Load(again))
        return "a loaded script saved to a text that does not load";
    std::ostringstream resaved;
    (void)second.Save(resaved);
    if (resaved.str() != saved.str())
        return "a script saved twice differs";
    return {};
}

} // namespace

std::string FuzzPackageFile(const std::uint8_t* data, std::size_t size)
{
    if (std::string fault = CheckScript(data, size); !fault.empty())
        return fault;
    {
        std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    PackageFile package;
    const int result = package.Read(ScratchPath().c_str());
    if (result != 0 && result != -4)
        return "Read answered " + std::to_string(result);
    if (result != 0)
        return {};
    for (const PackagePart& part : package.Parts()) {
        if (std::uint64_t{part.offset} + part.length > size)
            return "a part reaches past the file";
    }
    const int loaded = package.LoadParts(kPackagePartIcon | kPackagePartPayload | kPackagePartScript);
    if (loaded < 0 && loaded != -5 && loaded != -7)
        return "LoadParts answered " + std::to_string(loaded);
    for (const PackagePart& part : package.Parts()) {
        if (part.loaded && part.data.size() != part.length)
            return "a loaded part has another length than its record";
    }
    return {};
}
