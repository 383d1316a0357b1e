#include "ui/controls/FontFiles.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QFile>

#include <array>
#include <cctype>
#include <memory>
#include <strings.h>

namespace {

constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
constexpr qint64 kHeaderSize = 12;
constexpr qint64 kRecordSize = 16;

std::uint32_t ReadBig32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

struct VersionRow {
    int platform;
    int major;
    int minorLow;
    int minorHigh;
    int buildLow;   // -1: any
    int buildHigh;  // -1: no upper bound
    const char* name;
    int code;
};

constexpr std::array<VersionRow, 12> kVersions = {{
    {1, 4, 0, 9, 950, 950, "Windows 95", 1},
    {1, 4, 0, 9, 951, 1080, "Windows 95 SP1", 2},
    {1, 4, 0, 9, 1081, -1, "Windows 95 OSR2", 3},
    {1, 4, 10, 10, 1998, 1998, "Windows 98", 4},
    {1, 4, 10, 10, 1999, 2182, "Windows 98 SP1", 5},
    {1, 4, 10, 10, 2183, -1, "Windows 98 SE", 6},
    {1, 4, 90, 90, -1, -1, "Windows ME", 7},
    {2, 3, 51, 51, -1, -1, "Windows NT 3.51", 101},
    {2, 4, 0, 0, -1, -1, "Windows NT 4", 102},
    {2, 5, 0, 0, -1, -1, "Windows 2000", 103},
    {2, 5, 1, 1, -1, -1, "Windows XP", 104},
    {3, -1, -1, -1, -1, -1, "Windows CE", 201},
}};

} // namespace

bool HasDigitalSignatureTable(const std::string& path)
{
    if (path.empty())
        return false;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const uchar* data = size >= kHeaderSize ? file.map(0, size) : nullptr;
    // Too short for the directory's header: not a font we can read.
    if (data == nullptr)
        return false;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (ReadBig32(bytes) != kTrueTypeVersion)
        return false;
    const int tables = (static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]);
    for (int i = 0; i < tables; ++i) {
        const qint64 offset = kHeaderSize + i * kRecordSize;
        // Every record is checked against the file's end before it is read.
        if (offset + kRecordSize > size)
            return false;
        const char* tag = bytes + offset;
        if (tag[0] == 0)
            return false;
        if (strncasecmp(tag, "dsig", 4) == 0)
            return true;
    }
    return false;
}

bool FindFontFile(const std::string& face, std::string& displayName, std::string& file)
{
    displayName.clear();
    file.clear();
    if (face.empty())
        return false;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, nullptr), FcObjectSetDestroy);
    const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(nullptr, pattern.get(), objects.get()), FcFontSetDestroy);
    if (!fonts)
        return false;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        FcChar8* path = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
            FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch)
            continue;
        const std::string name = reinterpret_cast<const char*>(family);
        if (name.size() < face.size() || strncasecmp(name.c_str(), face.c_str(), face.size()) != 0)
            continue;
        displayName = name;
        if (FcPatternGetString(fonts->fonts[i], FC_STYLE, 0, &style) == FcResultMatch)
            displayName += " (" + std::string(reinterpret_cast<const char*>(style)) + ")";
        file = reinterpret_cast<const char*>(path);
        return true;
    }
    return false;
}

WindowsVersion NameWindowsVersion(int platform, int major, int minor, int build)
{
    const int low = build & 0xFFFF;
    for (const VersionRow& row : kVersions) {
        if (row.platform != platform)
            continue;
        if (row.major != -1 && (major != row.major || minor < row.minorLow || minor > row.minorHigh))
            continue;
        if ((row.buildLow != -1 && low < row.buildLow) || (row.buildHigh != -1 && low > row.buildHigh))
            continue;
        return {row.code, row.name};
    }
    return {};
}

bool GetWindowsVersionName(int& code, std::string& text)
{
    const WindowsVersion unknown;
    code = unknown.code;
    text = unknown.name;
    return false;
}
