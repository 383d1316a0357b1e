/*
 * Feeds arbitrary bytes to the script, icon, package, payload and profile readers and checks rules
 * that must hold for whatever the bytes are. A body returns an empty string when the rules hold,
 * also for input the reader may refuse, and otherwise a message naming the broken rule. The icon
 * and package bodies write their input to one shared scratch file and read it back through
 * PackageFile, so they must not run at the same time in one process. The extraction body builds a
 * small folder tree anew for each input and then looks at what was left in it.
 */
#include "fuzz/bodies/PackageFuzzBody.h"

#include "app/packages/BrisvaneScript.h"
#include "app/packages/PackageExtract.h"
#include "app/packages/PackageFile.h"
#include "app/packages/PackageHeader.h"
#include "app/packages/ProfileFile.h"
#include "fuzz/bodies/modules/FuzzFiles.h"
#include "platform/image/Bitmap32.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// One scratch file per process, reused for every input.
const std::string& ScratchPath()
{
    // Built on the first call, so the folder FuzzFolder() gives at that moment is used for the
    // rest of the process.
    static const std::string path = FuzzFolder() + "/package.pkg";
    return path;
}

// Loads, saves, loads and saves again, then compares the two saved texts. The input itself is not
// compared, since saving may write the same script in another form. Input that does not load
// passes.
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
    // Lowest byte first, whatever the machine's own order: 258 is written as 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>(value >> shift));
}

void WriteScratch(const std::string& bytes)
{
    // Truncation drops the tail of a longer earlier input. The stream closes on return, so the
    // bytes are in the file before a reader opens it.
    std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// Wraps the input in an otherwise well-formed package, so that its bytes reach the icon decoder
// instead of being refused earlier as a broken package.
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
    // The length comes before the bytes. Input of size 0 gives a part of length 0, and ExtractIcon
    // must still answer 1 for it.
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
    // Both pictures may stay empty, as when the bytes are no picture at all, but at most one may
    // be filled.
    if (!icon.IsEmpty() && !bitmap.IsEmpty())
        return "the icon came out as both an icon and a bitmap";
    for (const Bitmap32* picture : {&icon, &bitmap}) {
        // Four bytes a pixel: a 24 by 24 picture must hold 2,304 bytes. The product is taken in
        // size_t, so large sides do not wrap in 32 bits there.
        if (!picture->IsEmpty()
            && picture->Bits().size() != std::size_t(unsigned(picture->Width())) * unsigned(picture->Height()) * 4)
            return "an icon whose pixels do not fill it";
    }
    // The flag is set when either side passes 24: 24 by 24 is not large, 25 by 24 is. It is
    // checked for an icon and not for a bitmap.
    if (!icon.IsEmpty() && large != (icon.Width() > 24 || icon.Height() > 24))
        return "an icon's size and its large flag disagree";
    return {};
}

// Uses the same bytes twice, first as a script's text and then as a whole package file.
std::string FuzzPackageFile(const std::uint8_t* data, std::size_t size)
{
    if (std::string fault = CheckScript(data, size); !fault.empty())
        return fault;
    WriteScratch(std::string(reinterpret_cast<const char*>(data), size));
    PackageFile package;
    const int result = package.Read(ScratchPath().c_str());
    // Arbitrary bytes may be refused with -4. Another failure code, such as one for a file that
    // cannot be opened, would mean the test's own file handling went wrong.
    if (result != 0 && result != -4)
        return "Read answered " + std::to_string(result);
    if (result != 0)
        return {};
    for (const PackagePart& part : package.Parts()) {
        // Added in 64 bits, because in 32 bits an offset of 0xFFFFFFFF with a length of 2 would
        // wrap to 1 and pass.
        if (std::uint64_t{part.offset} + part.length > size)
            return "a part reaches past the file";
    }
    const int loaded = package.LoadParts(kPackagePartIcon | kPackagePartPayload | kPackagePartScript);
    if (loaded < 0 && loaded != -5 && loaded != -7)
        return "LoadParts answered " + std::to_string(loaded);
    // Runs after a refused load too: parts that did load before the failure must still match their
    // records.
    for (const PackagePart& part : package.Parts()) {
        if (part.loaded && part.data.size() != part.length)
            return "a loaded part has another length than its record";
    }
    return {};
}

namespace package_fuzz_body {

// Every regular file below the folder, links not followed.
std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code forms keep the walk from throwing. An error on opening the folder or stepping
    // on ends it, and the files found so far are returned.
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            files.push_back(it->path());
    return files;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // Inserting an empty file sets the fail bit on bytes, but str() still answers the empty
    // string, so an empty payload compares equal.
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace package_fuzz_body

// Splits the input at its first two NULs into folder, name and payload: a, NUL, b, NUL, xyz
// extracts xyz as b in folder a. Later NULs belong to the payload. Input with fewer than two NULs
// passes untested.
std::string FuzzPackageExtract(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t folderEnd = input.find('\0');
    const std::size_t nameEnd = folderEnd == std::string_view::npos ? folderEnd : input.find('\0', folderEnd + 1);
    if (nameEnd == std::string_view::npos || FuzzFolder().empty())
        return "";
    const std::string folder(input.substr(0, folderEnd));
    const std::string name(input.substr(folderEnd + 1, nameEnd - folderEnd - 1));
    const std::string_view payload = input.substr(nameEnd + 1);
    const std::filesystem::path place = std::filesystem::path(FuzzFolder()) / "extract";
    const std::filesystem::path root = place / "root";
    std::error_code error;
    // The last input's tree must go first: a leftover file would be counted against this input,
    // and an old link would make the symlink call fail.
    std::filesystem::remove_all(place, error);
    std::filesystem::create_directories(root, error);
    std::filesystem::create_directories(place / "beside", error);
    // The target is relative to the link's own folder, so root/link leads to place/beside. An
    // input whose folder is "link" thus tries to leave the root through a link instead of through
    // "..".
    std::filesystem::create_directory_symlink("../beside", root / "link", error);
    if (error)
        return "the root cannot be made";
    const bool extracted = ExtractPayload(root.string(), folder, name, reinterpret_cast<const std::uint8_t*>(payload.data()),
                                          static_cast<std::uint32_t>(payload.size()));
    // Walks place and not just root, so that a file which went through the link is found under
    // beside.
    const std::vector<std::filesystem::path> files = package_fuzz_body::FilesBelow(place);
    if (!extracted)
        return files.empty() ? "" : "a refused payload left a file";
    if (files.size() != 1)
        return "an extracted payload left other than one file";
    // A file at beside/x becomes ../beside/x here, so a first component of ".." means it lies
    // outside the root.
    const std::filesystem::path relative = files[0].lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return "a payload was extracted outside its root";
    return package_fuzz_body::ReadAll(files[0]) == payload ? "" : "an extracted payload is not whole";
}

std::string FuzzProfileFile(const std::uint8_t* data, std::size_t size)
{
    const std::string path = WriteFuzzFile("settings.ini", data, size);
    if (path.empty())
        return "the file cannot be written";
    ProfileFile profile;
    if (!profile.Load(path))
        return "a written file does not load";
    const std::vector<std::string> sections = profile.SectionNames();
    // Counts one byte after each name and one more for the list's end: the names "ab" and "c" take
    // 1 + 3 + 2 = 6.
    std::size_t listed = 1;
    for (const std::string& section : sections)
        listed += section.size() + 1;
    if (listed > 1024)
        return "the section list is longer than its 1,024 bytes";
    // The keys the file's first lines name, in each of the first sections.
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    // At most 32 lines and 8 sections, so one input costs no more than 512 lookups.
    for (int count = 0; count < 32 && std::getline(lines, line); ++count) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        for (std::size_t s = 0; s < sections.size() && s < 8; ++s) {
            const std::string whole = profile.GetString(sections[s], key, std::string::npos);
            const std::string cut = profile.GetString(sections[s], key, 4);
            // With a limit of 4, "abcdef" must come back as "abcd". A missing or empty value gives
            // an empty cut, which passes.
            if (cut.size() > 4 || whole.compare(0, cut.size(), cut) != 0)
                return "a value cut to a length is not the start of the whole value";
        }
    }
    return "";
}
