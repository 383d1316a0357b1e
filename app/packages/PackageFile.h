#pragma once

#include "app/packages/PackageHeader.h"
#include "app/packages/PackageScript.h"
#include "platform/Registry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bitmap32;

// Part ids; bit values, so that one mask names several.
inline constexpr int kPackagePartIcon = 1;
inline constexpr int kPackagePartPayload = 2;
inline constexpr int kPackagePartScript = 4;

struct PackagePart {
    int id = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool loaded = false;
    std::vector<std::uint8_t> data;
};

// One scripted package: the header, where its parts lie in the package file,
// the parts loaded so far and the script made from its script part.
//
// The file is outside input (a package can arrive from a peer as an album
// file): Read refuses with -4 every header or part that does not fit the
// file, and allocates nothing that size fields ask for before they are
// checked against the file's size.
class PackageFile {
public:
    static constexpr std::size_t kMaxParts = 32;
    static constexpr std::size_t kMaxPath = 259;

    PackageFile();
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    // 0; -3 no path, -2 cannot open, -4 anything about the contents.
    [[nodiscard]] int Read(const char* path);
    // 0, or -8 when a value is missing or does not fit.
    [[nodiscard]] int LoadFromRegistry(platform::HKEY key);
    int SaveToRegistry(platform::HKEY key) const;
    // The number of the requested parts now loaded, or -5 (a dispatcher module
    // other than the program, never loaded), -7 (no script could be made).
    [[nodiscard]] int LoadParts(int mask);
    // The script's result; 0 when the package has no usable script.
    int RunAction(const char* clientId, const char* action, std::uintptr_t value1, std::uintptr_t value2);
    // Decodes the icon part from memory; 1, or 0 when the package has no icon
    // part. A bitmap goes to `bitmap` and counts as large, an icon to `icon`,
    // large above 24 pixels.
    int ExtractIcon(bool& large, Bitmap32& icon, Bitmap32& bitmap);

    const PackageHeader& Header() const { return m_header; }
    const std::vector<PackagePart>& Parts() const { return m_parts; }
    const std::string& FilePath() const { return m_path; }
    bool IsFromFile() const { return m_fromFile; }
    TrevantaScriptedPackage::CPackageScript* Script() const { return m_script.get(); }
    // The part's record, or null.
    const PackagePart* FindPart(int id) const;

private:
    using ScriptDeleter = void (*)(TrevantaScriptedPackage::CPackageScript*);

    PackagePart* FindPartRecord(int id);
    // Builds the script from the loaded script part; 0 or -5 / -7.
    int MakeScript(const PackagePart& part);

    PackageHeader m_header;
    std::unique_ptr<TrevantaScriptedPackage::CPackageScript, ScriptDeleter> m_script;
    std::vector<PackagePart> m_parts;
    bool m_fromFile = false;
    std::string m_path;
};
