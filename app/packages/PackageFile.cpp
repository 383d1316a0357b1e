/*
 * Describes a package by its header and a table of parts, and fetches the bytes of the parts on
 * demand. Read fills the description from the package file, LoadFromRegistry from a record that
 * SaveToRegistry wrote; both leave the parts unloaded. LoadParts later opens the stored path again
 * and keeps what it reads in the table. RunAction and ExtractIcon call it for the parts they need,
 * and the script engine is made when the script part is first loaded. One of the two filling
 * methods must succeed before there is a part to load.
 */
#include "app/packages/PackageFile.h"

#include "app/packages/HostFunctions.h"
#include "app/packages/IconBytes.h"
#include "core/runtime/Log.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/ImageDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using TrevantaScriptedPackage::CPackageScript;

namespace {

constexpr std::uint8_t kMagic[4] = {'T', 'R', 'S', 'P'};
constexpr std::uint32_t kFormatVersion = 2;
constexpr int kIconLargeAbove = 24;

class File {
public:
    explicit File(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // A failed fstat or anything but a regular file gives 0, which Read rejects as too short and
    // against which no part with bytes fits.
    std::uint64_t Size() const
    {
        struct stat info {};
        return ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    }
    // Every byte, or false.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const
    {
        // pread may return less than asked, so the loop continues behind the bytes it got. It
        // takes an explicit offset and leaves the file position alone, so reads do not depend on
        // their order. End of file counts as failure.
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (length > 0) {
            const ssize_t got = ::pread(m_fd, out, length, static_cast<off_t>(offset));
            if (got <= 0)
                return false;
            out += got;
            offset += static_cast<std::uint64_t>(got);
            length -= static_cast<std::size_t>(got);
        }
        return true;
    }
    // Builds the number from little-endian bytes, so the result does not depend on the machine's
    // byte order.
    bool ReadU32(std::uint64_t offset, std::uint32_t& value) const
    {
        std::uint8_t b[4];
        if (!ReadAt(offset, b, 4))
            return false;
        value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8
            | static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        return true;
    }

private:
    int m_fd;
};

bool EqualsNoCase(const char* a, const char* b)
{
    // The loop ends with the shorter text; the final comparison is true only if both ended there,
    // so "extra" does not equal "extract". The casts are needed because tolower is undefined for
    // negative characters.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Registry values of the record.
void SetString(HKEY key, const std::string& name, const std::string& text)
{
    (void)RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

// The bytes are laid out in the order in which GetDword puts them together, independent of the
// machine.
void SetDword(HKEY key, const std::string& name, DWORD value)
{
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    (void)RegSetValueEx(key, name.c_str(), 0, REG_DWORD, bytes, 4);
}

// Asks for the size first, so an oversized value is refused before memory is reserved for it. The
// type is fetched but not compared, which lets GetDword read a version stored as a string type.
bool GetBytes(HKEY key, const std::string& name, std::vector<BYTE>& bytes, std::size_t maxSize)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size > maxSize)
        return false;
    bytes.assign(size, 0);
    return RegQueryValueEx(key, name.c_str(), nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
}

bool GetString(HKEY key, const std::string& name, std::string& text, std::size_t maxLength)
{
    std::vector<BYTE> bytes;
    if (!GetBytes(key, name, bytes, maxLength + 1))
        return false;
    // The limit of maxLength + 1 leaves room for the terminator. The text ends at the first zero
    // byte, or at the end of the value if there is none.
    text.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), BYTE{0}));
    return true;
}

bool GetDword(HKEY key, const std::string& name, DWORD& value)
{
    std::vector<BYTE> bytes;
    if (!GetBytes(key, name, bytes, 4) || bytes.size() != 4)
        return false;
    value = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16
        | static_cast<DWORD>(bytes[3]) << 24;
    return true;
}

// A prerequisite's version is four raw bytes under the string type, the
// package's own a DWORD: both read as the same four bytes.
bool GetId(HKEY key, const std::string& prefix, PackageId& id)
{
    DWORD version = 0;
    if (!GetString(key, prefix + ".uuid", id.uuid, 32) || !IsPackageUuid(id.uuid)
        || !GetDword(key, prefix + ".version", version))
        return false;
    // The major number is the lowest byte and the minor the next: 0x0201 reads as major 1, minor
    // 2.
    id.major = static_cast<std::uint8_t>(version);
    id.minor = static_cast<std::uint8_t>(version >> 8);
    return true;
}

} // namespace

// The deleter is set even while there is no engine; unique_ptr does not call it for null.
PackageFile::PackageFile() : m_script(nullptr, &DestroyPackageScript) {}

PackageFile::~PackageFile() = default;

// The payload starts at offset 0 and the trailer follows it: magic, version and header size in 12
// bytes, the header, then icon and script, each behind a 4-byte length. With a payload of 100
// bytes the trailer is at 100 and the header at 112. The result is 0, -3 for no path, -2 for a
// path that is too long or cannot be opened, or -4 for a malformed file.
int PackageFile::Read(const char* path)
{
    if (!path || !*path)
        return -3;
    // A longer path cannot be kept in the record; cutting it would name another file.
    if (std::strlen(path) > kMaxPath)
        return -2;
    m_path = path;
    const File file(m_path);
    if (!file.IsOpen())
        return -2;
    // Offsets and lengths are stored in 32 bits; the upper limit below ensures that no position
    // within the file is cut by the later casts.
    const std::uint64_t size = file.Size();
    // The last four bytes are the trailer's offset; everything the trailer
    // announces must lie before them.
    if (size < 4 || size > 0xFFFFFFFFull)
        return -4;
    const std::uint64_t end = size - 4;
    std::uint32_t trailer = 0;
    // The offset is widened before the addition; in 32 bits a huge value could wrap around and
    // pass the check.
    if (!file.ReadU32(end, trailer) || std::uint64_t{trailer} + 12 > end)
        return -4;
    std::uint8_t magic[4];
    std::uint32_t version = 0;
    std::uint32_t headerSize = 0;
    if (!file.ReadAt(trailer, magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !file.ReadU32(trailer + 4, version)
        || version != kFormatVersion || !file.ReadU32(trailer + 8, headerSize))
        return -4;
    std::uint64_t at = std::uint64_t{trailer} + 12;
    // The 8 bytes are the two length fields that must follow the header even when icon and script
    // are empty.
    if (headerSize < PackageHeader::kFixedSize || at + headerSize + 8 > end)
        return -4;
    std::vector<std::uint8_t> header(headerSize);
    if (!file.ReadAt(at, header.data(), header.size()) || !PackageHeader::Check(header))
        return -4;
    at += headerSize;
    std::uint32_t iconLength = 0;
    // The last 4 bytes reserve room for the script's length field. If the icon's length stands at
    // 1000 and is 50, the icon begins at 1004, the script's length is at 1054 and the script at
    // 1058.
    if (!file.ReadU32(at, iconLength) || at + 4 + iconLength + 4 > end)
        return -4;
    const std::uint64_t iconAt = at + 4;
    at = iconAt + iconLength;
    std::uint32_t scriptLength = 0;
    if (!file.ReadU32(at, scriptLength) || at + 4 + scriptLength > end)
        return -4;
    // Header and parts are replaced only after every check has passed, so a malformed file leaves
    // the earlier ones in place.
    m_header = PackageHeader(std::move(header));
    m_parts.clear();
    // Everything before the trailer is payload, so the trailer's offset is also the payload's
    // length.
    m_parts.push_back({kPackagePartPayload, 0, trailer, false, {}});
    m_parts.push_back({kPackagePartIcon, static_cast<std::uint32_t>(iconAt), iconLength, false, {}});
    m_parts.push_back({kPackagePartScript, static_cast<std::uint32_t>(at + 4), scriptLength, false, {}});
    m_fromFile = true;
    return 0;
}

// The old contents go first, or numbered values of an earlier, longer record would stay behind.
// The counts are stored because LoadFromRegistry uses them to know how many numbered names to
// read. Only the place of each part is recorded; the bytes stay in the package file.
int PackageFile::SaveToRegistry(HKEY key) const
{
    (void)RegDeleteTree(key, nullptr);
    const PackageId id = m_header.Id();
    SetString(key, "id.uuid", id.uuid);
    // Version 1.2 becomes 1 | 2 << 8, which is 0x0201, the form that GetId takes apart.
    SetDword(key, "id.version", static_cast<DWORD>(id.major | id.minor << 8));
    SetDword(key, "package_type", m_header.PackageType());
    SetString(key, "friendlyname", m_header.FriendlyName());
    SetDword(key, "payload_type", m_header.PayloadType());
    SetString(key, "dispatcher", m_header.Dispatcher());
    SetDword(key, "script_needs_payload", m_header.ScriptNeedsPayload());
    SetDword(key, "placement_count", m_header.PlacementCount());
    SetDword(key, "prerequisite_count", m_header.PrerequisiteCount());
    for (std::size_t i = 0; i < m_header.PlacementCount(); ++i)
        SetString(key, "Placement" + std::to_string(i) + ".placement", m_header.Placement(i));
    for (std::size_t i = 0; i < m_header.PrerequisiteCount(); ++i) {
        const PackageId prerequisite = m_header.Prerequisite(i);
        const std::string prefix = "Prerequisite" + std::to_string(i);
        SetString(key, prefix + ".uuid", prerequisite.uuid);
        const BYTE version[4] = {prerequisite.major, prerequisite.minor, 0, 0};
        (void)RegSetValueEx(key, (prefix + ".version").c_str(), 0, REG_SZ, version, 4);
    }
    SetString(key, "filename", m_path);
    SetDword(key, "nparts", static_cast<DWORD>(m_parts.size()));
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        const std::string prefix = "Part" + std::to_string(i);
        SetDword(key, prefix + ".id", static_cast<DWORD>(m_parts[i].id));
        SetDword(key, prefix + ".offset", m_parts[i].offset);
        SetDword(key, prefix + ".length", m_parts[i].length);
    }
    return 0;
}

// Collects everything in local variables and replaces the members at the end, so a missing or
// oversized value gives -8 and leaves the object unchanged. The package file is not opened here;
// whether the parts still fit it is found out in LoadParts.
int PackageFile::LoadFromRegistry(HKEY key)
{
    PackageHeader::Fields fields;
    DWORD packageType = 0, payloadType = 0, needsPayload = 0, placements = 0, prerequisites = 0, parts = 0;
    if (!GetId(key, "id", fields.id) || !GetDword(key, "package_type", packageType)
        || !GetString(key, "friendlyname", fields.friendlyName, PackageHeader::kFriendlyNameSize - 1)
        || !GetDword(key, "payload_type", payloadType)
        || !GetString(key, "dispatcher", fields.dispatcher, PackageHeader::kDispatcherSize - 1)
        || !GetDword(key, "script_needs_payload", needsPayload) || !GetDword(key, "placement_count", placements)
        || !GetDword(key, "prerequisite_count", prerequisites) || placements > 0xFFFF || prerequisites > 0xFFFF)
        return -8;
    fields.packageType = packageType;
    fields.payloadType = payloadType;
    fields.scriptNeedsPayload = static_cast<std::uint8_t>(needsPayload);
    for (DWORD i = 0; i < placements; ++i) {
        std::string placement;
        if (!GetString(key, "Placement" + std::to_string(i) + ".placement", placement, PackageHeader::kPlacementSize - 1))
            return -8;
        fields.placements.push_back(std::move(placement));
    }
    for (DWORD i = 0; i < prerequisites; ++i) {
        PackageId prerequisite;
        if (!GetId(key, "Prerequisite" + std::to_string(i), prerequisite))
            return -8;
        fields.prerequisites.push_back(std::move(prerequisite));
    }
    std::string path;
    // The number of parts is limited before the loop, so a damaged count cannot make the table
    // grow without bound.
    if (!GetString(key, "filename", path, kMaxPath) || !GetDword(key, "nparts", parts) || parts > kMaxParts)
        return -8;
    std::vector<PackagePart> records;
    for (DWORD i = 0; i < parts; ++i) {
        const std::string prefix = "Part" + std::to_string(i);
        DWORD id = 0;
        // The reference stays valid for this pass only, since the next emplace_back may move the
        // records.
        PackagePart& part = records.emplace_back();
        if (!GetDword(key, prefix + ".id", id) || !GetDword(key, prefix + ".offset", part.offset)
            || !GetDword(key, prefix + ".length", part.length))
            return -8;
        part.id = static_cast<int>(id);
    }
    // Read keeps the header bytes of the file; here they are built anew from the single fields.
    m_header = PackageHeader::Build(fields);
    m_path = std::move(path);
    m_parts = std::move(records);
    m_fromFile = true;
    return 0;
}

// Returns the first record with this id, or null. The pointer leads into m_parts and is invalid
// once Read or LoadFromRegistry replaces the table.
PackagePart* PackageFile::FindPartRecord(int id)
{
    const auto found = std::find_if(m_parts.begin(), m_parts.end(), [id](const PackagePart& p) { return p.id == id; });
    return found == m_parts.end() ? nullptr : &*found;
}

const PackagePart* PackageFile::FindPart(int id) const
{
    const auto found = std::find_if(m_parts.begin(), m_parts.end(), [id](const PackagePart& p) { return p.id == id; });
    return found == m_parts.end() ? nullptr : &*found;
}

// The ids serve as bits of the mask. The result counts the requested parts now in memory,
// including those loaded earlier: asking for icon and script when only the icon fits gives 1. A
// file that cannot be opened gives 0, and a negative result comes from MakeScript. The script is
// handled last, so its failure does not keep the other parts from loading.
int PackageFile::LoadParts(int mask)
{
    const File file(m_path);
    if (!file.IsOpen())
        return 0;
    const std::uint64_t size = file.Size();
    int loaded = 0;
    for (const int id : {kPackagePartIcon, kPackagePartPayload, kPackagePartScript}) {
        if ((mask & id) == 0)
            continue;
        PackagePart* part = FindPartRecord(id);
        if (!part)
            continue;
        if (!part->loaded) {
            // A record from the registry may describe a file that changed
            // since: a part that no longer fits is not loaded.
            if (std::uint64_t{part->offset} + part->length > size)
                continue;
            // The bytes go into a local buffer first, so a failed read leaves the record unloaded
            // and a later call can try again.
            std::vector<std::uint8_t> data(part->length);
            if (!file.ReadAt(part->offset, data.data(), data.size()))
                continue;
            part->data = std::move(data);
            part->loaded = true;
            // The part is already marked as loaded here and stays so if the engine fails; later
            // calls do not build it again, which is why RunAction tests m_script as well.
            if (id == kPackagePartScript && !m_script) {
                if (const int result = MakeScript(*part); result < 0)
                    return result;
            }
        }
        ++loaded;
    }
    return loaded;
}

// Gives -5 if the header names a dispatcher and -7 if the engine cannot be made or rejects the
// stream.
int PackageFile::MakeScript(const PackagePart& part)
{
    if (const std::string dispatcher = m_header.Dispatcher(); !dispatcher.empty()) {
        PPL_LogPrint(2, "Package %s: dispatcher module %s refused, only the program's own engine runs",
                     m_header.Id().uuid.c_str(), dispatcher.c_str());
        return -5;
    }
    // The local owner destroys the engine on a failed Load, so m_script only receives one that
    // loaded completely.
    std::unique_ptr<CPackageScript, ScriptDeleter> script(CreatePackageScript(), &DestroyPackageScript);
    if (!script)
        return -7;
    // The string is built from a range and not from a C string, so zero bytes in the script are
    // kept.
    std::istringstream stream(std::string(part.data.begin(), part.data.end()));
    if (!script->Load(stream))
        return -7;
    m_script = std::move(script);
    return 0;
}

// Returns 0 without running anything when there is no script part or no engine, and otherwise the
// engine's own result. A null action becomes an empty name.
int PackageFile::RunAction(const char* clientId, const char* action, std::uintptr_t value1, std::uintptr_t value2)
{
    (void)LoadParts(kPackagePartScript);
    if (!FindPart(kPackagePartScript) || !m_script)
        return 0;
    const char* name = action ? action : "";
    // The payload is read only for "extract", in any letter case, or when the header asks for it,
    // which saves holding it in memory for other actions.
    if (EqualsNoCase(name, "extract") || m_header.ScriptNeedsPayload() != 0)
        (void)LoadParts(kPackagePartPayload);
    TrevantaScriptedPackage::PackageRunContext context;
    context.clientId = clientId ? clientId : "";
    context.actionName = name;
    context.value1 = value1;
    context.value2 = value2;
    context.packageFile = m_path.c_str();
    context.payloadType = m_header.PayloadType();
    // The test is whether the payload is loaded, not whether this action asked for it, so one
    // loaded by an earlier call is passed on too. payloadData points into the part's own buffer,
    // which must stay unchanged while the script runs.
    if (const PackagePart* payload = FindPart(kPackagePartPayload); payload && payload->loaded) {
        context.payloadData = payload->data.data();
        context.payloadLength = static_cast<std::uint32_t>(payload->data.size());
    }
    return m_script->Run(&context, nullptr);
}

// Fills at most one of the two pictures: bitmap for bytes starting with "BM", icon for an icon
// directory. A result of 1 means that the icon part was loaded, not that a picture was decoded, so
// the caller has to look at the pictures.
int PackageFile::ExtractIcon(bool& large, Bitmap32& icon, Bitmap32& bitmap)
{
    large = false;
    icon.Clear();
    bitmap.Clear();
    (void)LoadParts(kPackagePartIcon);
    const PackagePart* part = FindPart(kPackagePartIcon);
    if (!part || !part->loaded)
        return 0;
    const std::span<const std::uint8_t> bytes(part->data);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        ImageInfo info;
        // A bitmap counts as large whatever its size.
        large = true;
        (void)MakeImageDecoder(ImageType::Bmp)->Decode(bytes, DecodeLimits{}, bitmap, info);
    } else if (DecodeIconBytes(bytes, icon)) {
        // One side above the limit is enough: 24 by 24 is small, 32 by 32 or 16 by 32 is large.
        large = icon.Width() > kIconLargeAbove || icon.Height() > kIconLargeAbove;
    }
    return 1;
}
