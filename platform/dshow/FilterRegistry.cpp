/*
 * Stores the description of a filter (merit, pins, media types) in the registry and reads such
 * descriptions back. Registration packs the pins and merit into one little-endian binary value,
 * written beside the class id and a UTF-8 name under a key named after the class id. Reading
 * enumerates those keys, unpacks each record through a bounds-checked cursor and leaves out
 * entries that do not parse. The packing and parsing code must agree on field order and sizes,
 * because the record holds no field tags, only a version at its front. The module functions pair
 * this record with the in-process server registration.
 */
#include "platform/dshow/FilterRegistry.h"

#include "platform/Registry.h"
#include "platform/com/ComActivation.h"
#include "platform/com/ComRegistration.h"
#include "platform/com/GuidText.h"
#include "platform/com/WideText.h"

#include <cstring>

namespace platform {

namespace {

// The legacy filter category, where filters of modules are listed.
const std::string kInstanceKey =
    std::string(kClassesRoot) + "\\CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance";
constexpr std::uint32_t kFilterDataVersion = 2;
constexpr std::uint32_t kPinOutput = 0x1;
// A record larger than this is not ours.
constexpr std::size_t kMaxFilterData = 64 * 1024;

// Writes the lowest byte first whatever the host's byte order, so 2 becomes 02 00 00 00.
// Reader::U32 rebuilds the value with the same shifts.
void PutU32(std::vector<BYTE>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// Always appends 16 bytes: the three integer fields little-endian, then Data4 in its stored order.
// The fields are written one by one so the layout does not depend on the struct in memory.
void PutGuid(std::vector<BYTE>& out, const GUID& guid)
{
    PutU32(out, guid.Data1);
    out.push_back(static_cast<BYTE>(guid.Data2));
    out.push_back(static_cast<BYTE>(guid.Data2 >> 8));
    out.push_back(static_cast<BYTE>(guid.Data3));
    out.push_back(static_cast<BYTE>(guid.Data3 >> 8));
    out.insert(out.end(), guid.Data4, guid.Data4 + 8);
}

// A forward-only cursor over bytes it does not own, so the buffer must outlive it. A failed read
// leaves the position unchanged, and m_pos never passes m_size, which keeps the unsigned
// subtraction in the bounds checks from wrapping.
class Reader {
public:
    Reader(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}
    bool U32(std::uint32_t& value)
    {
        if (m_size - m_pos < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(m_data[m_pos + static_cast<std::size_t>(i)]) << (8 * i);
        m_pos += 4;
        return true;
    }
    bool Guid(GUID& guid)
    {
        if (m_size - m_pos < 16)
            return false;
        const BYTE* p = m_data + m_pos;
        guid.Data1 = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
            | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        guid.Data2 = static_cast<std::uint16_t>(p[4] | p[5] << 8);
        guid.Data3 = static_cast<std::uint16_t>(p[6] | p[7] << 8);
        std::memcpy(guid.Data4, p + 8, 8);
        m_pos += 16;
        return true;
    }
    std::size_t Left() const { return m_size - m_pos; }

private:
    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Asks for type and size first, so that a missing value, a wrong type or an oversized record is
// refused before anything is allocated. Strings come back as raw bytes, including any terminator
// that was stored.
bool ReadValue(HKEY key, const char* name, DWORD wantedType, std::vector<BYTE>& data)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != wantedType
        || size > kMaxFilterData)
        return false;
    data.resize(size);
    return RegQueryValueEx(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
}

// Layout: version, merit and pin count, then for each pin its flags, type count and major/minor
// GUID pairs. One pin with one type takes 12 + 8 + 32 = 52 bytes. On failure the filter may be
// partly filled, so the caller must discard it.
bool ParseFilterData(const std::vector<BYTE>& data, RegisteredFilter& filter)
{
    Reader reader(data.data(), data.size());
    std::uint32_t version = 0;
    std::uint32_t pins = 0;
    if (!reader.U32(version) || version != kFilterDataVersion || !reader.U32(filter.merit) || !reader.U32(pins))
        return false;
    // Each pin takes at least 8 bytes: a count beyond what is there is bad.
    if (pins > reader.Left() / 8)
        return false;
    for (std::uint32_t p = 0; p < pins; ++p) {
        std::uint32_t flags = 0;
        std::uint32_t types = 0;
        // Each type is two 16-byte GUIDs. With 40 bytes left, at most 40 / 32 = 1 type is
        // accepted, so a corrupt count fails here before the loop starts.
        if (!reader.U32(flags) || !reader.U32(types) || types > reader.Left() / 32)
            return false;
        RegisteredPin pin;
        pin.output = (flags & kPinOutput) != 0;
        for (std::uint32_t t = 0; t < types; ++t) {
            GUID major;
            GUID minor;
            if (!reader.Guid(major) || !reader.Guid(minor))
                return false;
            pin.types.emplace_back(major, minor);
        }
        filter.pins.push_back(std::move(pin));
    }
    return true;
}

} // namespace

// GUID_NULL in a registered type is a wildcard for that half of the pair; a GUID_NULL argument
// gets no such treatment and matches only a wildcard. An input pin registered without types
// accepts nothing.
bool RegisteredFilter::AcceptsInput(const GUID& major, const GUID& minor) const
{
    for (const RegisteredPin& pin : pins) {
        if (pin.output)
            continue;
        for (const auto& [pinMajor, pinMinor] : pin.types)
            if ((pinMajor == GUID_NULL || pinMajor == major) && (pinMinor == GUID_NULL || pinMinor == minor))
                return true;
    }
    return false;
}

HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& filter)
{
    if (!filter.clsID)
        return E_POINTER;
    std::vector<BYTE> data;
    PutU32(data, kFilterDataVersion);
    PutU32(data, filter.dwMerit);
    PutU32(data, filter.nPins);
    for (unsigned p = 0; p < filter.nPins; ++p) {
        const AMOVIESETUP_PIN& pin = filter.lpPin[p];
        PutU32(data, pin.bOutput ? kPinOutput : 0);
        PutU32(data, pin.nMediaTypes);
        for (unsigned t = 0; t < pin.nMediaTypes; ++t) {
            const REGPINTYPES& type = pin.lpMediaType[t];
            // An absent GUID is stored as GUID_NULL, which AcceptsInput later treats as matching
            // anything.
            PutGuid(data, type.clsMajorType ? *type.clsMajorType : GUID_NULL);
            PutGuid(data, type.clsMinorType ? *type.clsMinorType : GUID_NULL);
        }
    }
    std::string name;
    // Checked before the key is created, so a name that cannot be converted leaves the registry
    // untouched. A null name is stored as an empty string.
    if (filter.strName && !Utf16ToUtf8(filter.strName, name))
        return E_INVALIDARG;
    const std::string clsid = GuidToRegistryText(*filter.clsID);
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, (kInstanceKey + "\\" + clsid).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                       &key, nullptr)
        != ERROR_SUCCESS)
        return REGDB_E_WRITEREGDB;
    // String sizes count the terminating zero, hence the + 1. After the first failed write the
    // remaining ones are skipped, but the key is still closed.
    bool written = RegSetValueEx(key, "CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                                 static_cast<DWORD>(clsid.size() + 1))
        == ERROR_SUCCESS;
    written = written
        && RegSetValueEx(key, "FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                         static_cast<DWORD>(name.size() + 1))
            == ERROR_SUCCESS;
    written = written
        && RegSetValueEx(key, "FilterData", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()))
            == ERROR_SUCCESS;
    (void)RegCloseKey(key);
    return written ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT UnregisterFilterSetup(const CLSID& clsid)
{
    const std::string path = kInstanceKey + "\\" + GuidToRegistryText(clsid);
    const LONG result = RegDeleteTree(HKEY_LOCAL_MACHINE, path.c_str());
    // A key that is already absent counts as success, so unregistering twice is harmless.
    if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) {
        (void)RegDeleteKey(HKEY_LOCAL_MACHINE, path.c_str());
        return S_OK;
    }
    return REGDB_E_WRITEREGDB;
}

// Returns filters in registry enumeration order, not by merit. If the category key cannot be
// opened the result is empty, the same as when nothing is registered.
std::vector<RegisteredFilter> ReadRegisteredFilters()
{
    std::vector<RegisteredFilter> filters;
    HKEY root = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kInstanceKey.c_str(), 0, KEY_READ, &root) != ERROR_SUCCESS)
        return filters;
    for (DWORD index = 0;; ++index) {
        char name[kMaxKeyNameLength + 1];
        // Must be reset on each pass: RegEnumKeyEx takes the buffer size here and overwrites it
        // with the length of the name found.
        DWORD length = sizeof name;
        if (RegEnumKeyEx(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        RegisteredFilter filter;
        std::vector<BYTE> clsid;
        std::vector<BYTE> friendly;
        std::vector<BYTE> data;
        std::string text;
        // Class id and filter data are both required. Going through c_str() ends the class id text
        // at its first zero, dropping the stored terminator.
        const bool read = ReadValue(key, "CLSID", REG_SZ, clsid) && ReadValue(key, "FilterData", REG_BINARY, data)
            && GuidFromRegistryText(std::string(clsid.begin(), clsid.end()).c_str(), filter.clsid)
            && ParseFilterData(data, filter);
        // The name is optional: if it is missing or is not valid UTF-8, the filter is still listed
        // with an empty name.
        if (read && ReadValue(key, "FriendlyName", REG_SZ, friendly)) {
            text.assign(friendly.begin(), friendly.end());
            if (const auto zero = text.find('\0'); zero != std::string::npos)
                text.resize(zero);
            if (!Utf8ToUtf16(text, filter.name))
                filter.name.clear();
        }
        (void)RegCloseKey(key);
        if (read)
            filters.push_back(std::move(filter));
    }
    (void)RegCloseKey(root);
    return filters;
}

// Registers the server first and writes the filter record only if that succeeded, so a failure
// there adds no entry for ReadRegisteredFilters to find.
HRESULT RegisterFilterModule(const void* moduleAddress, const std::string& progId, const std::string& description,
                             const AMOVIESETUP_FILTER& filter)
{
    std::string path;
    if (!ModulePathOf(moduleAddress, path))
        return E_FAIL;
    const HRESULT hr = RegisterInprocServer(*filter.clsID, progId, description, path, "Both");
    return FAILED(hr) ? hr : RegisterFilterSetup(filter);
}

// The outcome of removing the filter record is ignored, so the server registration is removed
// regardless and alone decides the result.
HRESULT UnregisterFilterModule(const CLSID& clsid, const std::string& progId)
{
    (void)UnregisterFilterSetup(clsid);
    return UnregisterInprocServer(clsid, progId);
}

} // namespace platform
