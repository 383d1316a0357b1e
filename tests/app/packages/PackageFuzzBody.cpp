#include "fuzz/bodies/PackageFuzzBody.h"

#include "app/packages/BrisvaneScript.h"
#include "app/packages/PackageFile.h"
#include "app/packages/PackageHeader.h"
#include "platform/image/Bitmap32.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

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

void PutU32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>(value >> shift));
}

void WriteScratch(const std::string& bytes)
{
    std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

std::string FuzzPackageIcon(const std::uint8_t* data, std::size_t size)
{
    // A package with no payload and no script whose icon part is the input.
    PackageHeader::Fields fields;
    fields.id.uuid = "0123456789ABCDEF0123456789ABCDEF";
    const PackageHeader built = PackageHeader::Build(fields);
    const std::vector<std::uint8_t>& header = built.Bytes();
    std::string file = "TRSP";
    PutU32(file, 2);
    PutU32(file, static_cast<std::uint32_t>(header.size()));
    file.append(header.begin(), header.end());
    PutU32(file, static_cast<std::uint32_t>(size));
    file.append(reinterpret_cast<const char*>(data), size);
    PutU32(file, 0);
    PutU32(file, 0); // the trailer starts the file
    WriteScratch(file);
    PackageFile package;
    if (package.Read(ScratchPath().c_str()) != 0)
        return "a package around the icon does not read";
    bool large = false;
    Bitmap32 icon;
    Bitmap32 bitmap;
    if (package.ExtractIcon(large, icon, bitmap) != 1)
        return "a package with an icon part answers that it has none";
    if (!icon.IsEmpty() && !bitmap.IsEmpty())
        return "the icon came out as both an icon and a bitmap";
    for (const Bitmap32* picture : {&icon, &bitmap}) {
        if (!picture->IsEmpty()
            && picture->Bits().size() != std::size_t(unsigned(picture->Width())) * unsigned(picture->Height()) * 4)
            return "an icon whose pixels do not fill it";
    }
    if (!icon.IsEmpty() && large != (icon.Width() > 24 || icon.Height() > 24))
        return "an icon's size and its large flag disagree";
    return {};
}

std::string FuzzPackageFile(const std::uint8_t* data, std::size_t size)
{
    if (std::string fault = CheckScript(data, size); !fault.empty())
        return fault;
    WriteScratch(std::string(reinterpret_cast<const char*>(data), size));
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
