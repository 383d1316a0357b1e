/*
 * Reads and writes the values of one registry key below a fixed root, turning UTF-16 names and
 * texts into UTF-8 on the way in and back on the way out. The constructor opens the key once and
 * the methods share that handle until the destructor closes it. The handle is null when opening
 * failed: reads then answer their default, valueNames an empty list, and writes and deletions do
 * nothing. Narrow texts pass through the wide path. deleteRegistryKey stands apart and works on a
 * handle of its own.
 */
#include "adbanner/support/RegistrySettings.h"

#include "adbanner/support/StringUtils.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::u16string_view kRoot = u"Software\\ZepaNetworks\\";
// The Windows buffers held this many characters with the terminating zero.
constexpr std::size_t kNarrowBuffer = 255;
constexpr std::size_t kWideBuffer = 1024;

// The caller owns the returned key and has to close it: the class does so in its destructor,
// deleteRegistryKey before it removes the key. Null means the key could be neither opened nor
// made.
platform::HKEY OpenKey(std::u16string_view subkey)
{
    const std::string path = wideToUtf8(std::u16string(kRoot) + std::u16string(subkey));
    platform::HKEY key = nullptr;
    if (platform::RegCreateKeyEx(platform::HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr,
                                 platform::REG_OPTION_NON_VOLATILE,
                                 platform::KEY_QUERY_VALUE | platform::KEY_SET_VALUE, nullptr, &key,
                                 nullptr) != platform::ERROR_SUCCESS)
        return nullptr;
    return key;
}

void SetValue(platform::HKEY key, std::u16string_view name, platform::DWORD type, const std::string& data)
{
    if (!key)
        return;
    // As RegSetValueExW's answer, not looked at: a lost write is not reported.
    (void)platform::RegSetValueEx(key, wideToUtf8(name).c_str(), 0, type,
                                  reinterpret_cast<const platform::BYTE*>(data.data()),
                                  static_cast<platform::DWORD>(data.size()));
}

} // namespace

RegistrySettings::RegistrySettings(std::u16string_view subkey)
    : m_key(OpenKey(subkey))
{
}

RegistrySettings::~RegistrySettings()
{
    if (m_key)
        (void)platform::RegCloseKey(m_key); // nothing to do about a failed close
}

std::u16string RegistrySettings::readText(std::u16string_view name, std::u16string_view defaultValue,
                                          std::size_t limit)
{
    // `limit` counts the terminating zero and must be at least 1, as limit - 1 would wrap at 0.
    // With 255, a default of 300 characters is cut to 254.
    const std::u16string fallback(defaultValue.substr(0, limit - 1));
    if (!m_key)
        return fallback;
    const std::string valueName = wideToUtf8(name);
    platform::DWORD size = 0;
    // Asked twice: this call has no buffer and only learns the size in bytes, the next one fetches
    // the data into a buffer of that size.
    if (platform::RegQueryValueEx(m_key, valueName.c_str(), nullptr, nullptr, nullptr, &size) !=
        platform::ERROR_SUCCESS)
        return fallback;
    std::vector<platform::BYTE> data(size);
    if (size > 0 &&
        platform::RegQueryValueEx(m_key, valueName.c_str(), nullptr, nullptr, data.data(), &size) !=
            platform::ERROR_SUCCESS)
        return fallback;
    // The type is not looked at: any stored bytes read as text up to their
    // first zero. The Windows buffer refused a value that did not fit it.
    std::u16string text = utf8ToWide(std::string_view(reinterpret_cast<const char*>(data.data()), size));
    // Counted in UTF-16 units after decoding, stored zero included: 254 characters and their zero
    // make 255 and pass readString's limit, 255 and their zero make 256 and give the default.
    if (text.size() > limit)
        return fallback;
    text.resize(std::min(text.find(u'\0'), limit - 1));
    return text;
}

std::string RegistrySettings::readString(std::u16string_view name, std::string_view defaultValue)
{
    // The default survives the round trip through wide text, since toNarrow undoes toWide: byte
    // 0xE9 becomes U+FFE9 and then 0xE9 again.
    return toNarrow(readText(name, toWide(defaultValue), kNarrowBuffer));
}

std::u16string RegistrySettings::readWideString(std::u16string_view name, std::u16string_view defaultValue)
{
    return readText(name, defaultValue, kWideBuffer);
}

std::uint32_t RegistrySettings::readDword(std::u16string_view name, std::uint32_t defaultValue)
{
    if (!m_key)
        return defaultValue;
    // Preset with the default, as the Windows call left it: a shorter value
    // replaces only its own bytes; a longer one is refused.
    platform::BYTE value[4] = {static_cast<platform::BYTE>(defaultValue), static_cast<platform::BYTE>(defaultValue >> 8),
                               static_cast<platform::BYTE>(defaultValue >> 16),
                               static_cast<platform::BYTE>(defaultValue >> 24)};
    platform::DWORD size = sizeof value;
    if (platform::RegQueryValueEx(m_key, wideToUtf8(name).c_str(), nullptr, nullptr, value, &size) !=
        platform::ERROR_SUCCESS)
        return defaultValue;
    // Put together low byte first, the order writeDword stores, whatever the machine's own order.
    // With the default 0x11223344, a stored single byte 0x05 reads as 0x11223305.
    return std::uint32_t{value[0]} | std::uint32_t{value[1]} << 8 | std::uint32_t{value[2]} << 16 |
           std::uint32_t{value[3]} << 24;
}

void RegistrySettings::writeString(std::u16string_view name, std::string_view value)
{
    writeWideString(name, toWide(value));
}

void RegistrySettings::writeWideString(std::u16string_view name, std::u16string_view value)
{
    // The added zero counts in the data's size and so is stored with the text; readText cuts at
    // the first zero it meets.
    SetValue(m_key, name, platform::REG_SZ, wideToUtf8(value) + '\0');
}

void RegistrySettings::writeDword(std::u16string_view name, std::uint32_t value)
{
    // Low byte first: 258 (0x102) is stored as the bytes 02 01 00 00.
    const std::string bytes{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                            static_cast<char>(value >> 24)};
    SetValue(m_key, name, platform::REG_DWORD, bytes);
}

std::vector<std::u16string> RegistrySettings::valueNames()
{
    std::vector<std::u16string> names;
    if (!m_key)
        return names;
    // Three bytes for each character, and one for the zero: a UTF-16 unit needs no more in UTF-8,
    // as a surrogate pair takes four bytes for its two units.
    std::vector<char> name(platform::kMaxValueNameLength * 3 + 1);
    for (platform::DWORD index = 0;; ++index) {
        // Set anew each round, because the call replaces the buffer's size with the length of the
        // name it found.
        auto length = static_cast<platform::DWORD>(name.size());
        if (platform::RegEnumValue(m_key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
            platform::ERROR_SUCCESS)
            break;
        names.push_back(utf8ToWide(std::string_view(name.data(), length)));
    }
    return names;
}

void RegistrySettings::deleteValue(std::u16string_view name)
{
    if (m_key)
        (void)platform::RegDeleteValue(m_key, wideToUtf8(name).c_str()); // a value already gone is no fault
}

void deleteRegistryKey(std::u16string_view subkey)
{
    // Opening makes a missing key, so the deletion at the end also has to take away a key that
    // only this call created.
    const platform::HKEY key = OpenKey(subkey);
    if (!key)
        return;
    // Always the first value, until there is none.
    std::vector<char> name(platform::kMaxValueNameLength * 3 + 1);
    while (true) {
        auto length = static_cast<platform::DWORD>(name.size());
        // A failed deletion must end the loop too: the same value would stay first and come back
        // for ever.
        if (platform::RegEnumValue(key, 0, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
                platform::ERROR_SUCCESS ||
            platform::RegDeleteValue(key, name.data()) != platform::ERROR_SUCCESS)
            break;
    }
    (void)platform::RegCloseKey(key);
    // Refused while subkeys are left, which then keep the key.
    const std::string path = wideToUtf8(std::u16string(kRoot) + std::u16string(subkey));
    (void)platform::RegDeleteKey(platform::HKEY_LOCAL_MACHINE, path.c_str());
}
