/*
 * Answers two questions about font files: which installed file serves a family, through
 * fontconfig, and whether a file's table directory lists a signature table, by reading its bytes.
 * The two are independent and keep no state between calls. The signature check looks only for the
 * table's entry; it does not verify a signature.
 */
#include "ui/controls/FontFiles.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QFile>

#include <cctype>
#include <memory>
#include <strings.h>

namespace {

constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
constexpr qint64 kHeaderSize = 12;
constexpr qint64 kRecordSize = 16;

// Font files store numbers big-endian: bytes 00 01 00 00 give 0x00010000. The unsigned view keeps
// bytes above 0x7F from being sign-extended.
std::uint32_t ReadBig32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

} // namespace

bool HasDigitalSignatureTable(const std::string& path)
{
    if (path.empty())
        return false;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // The mapping belongs to the QFile, so the pointer is good only while file lives. A failed
    // mapping also gives null and ends as false.
    const uchar* data = size >= kHeaderSize ? file.map(0, size) : nullptr;
    // Too short for the directory's header: not a font we can read.
    if (data == nullptr)
        return false;
    const char* bytes = reinterpret_cast<const char*>(data);
    // OpenType files with CFF outlines and TrueType collections start with other tags, so they end
    // here as false.
    if (ReadBig32(bytes) != kTrueTypeVersion)
        return false;
    const int tables = (static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]);
    for (int i = 0; i < tables; ++i) {
        // Record 0 covers bytes 12 to 27 and record 2 starts at 12 + 2 * 16 = 44.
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
    // The pattern is empty and so matches every font; the object set names the properties each
    // result carries, and its argument list must end in a null pointer.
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
        // A prefix is enough: "Arial" also accepts "Arial Black" if fontconfig lists that first.
        if (name.size() < face.size() || strncasecmp(name.c_str(), face.c_str(), face.size()) != 0)
            continue;
        displayName = name;
        if (FcPatternGetString(fonts->fonts[i], FC_STYLE, 0, &style) == FcResultMatch)
            displayName += " (" + std::string(reinterpret_cast<const char*>(style)) + ")";
        // The strings belong to the font set, so they are copied out before it is freed on return.
        file = reinterpret_cast<const char*>(path);
        return true;
    }
    return false;
}
