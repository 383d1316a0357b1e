#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One key below HKEY_LOCAL_MACHINE "Software\ZepaNetworks\" in the
// registry store (platform/Registry.h), opened (and made when missing) for
// reading and writing. Reads fall back to their default on any failure;
// writes report nothing. Names and texts are kept as UTF-8 (REG_SZ with its
// zero), numbers as REG_DWORD.
class RegistrySettings {
public:
    // `subkey` is appended to the root as it is ("Artwork\<session>").
    explicit RegistrySettings(std::u16string_view subkey);
    ~RegistrySettings();
    RegistrySettings(const RegistrySettings&) = delete;
    RegistrySettings& operator=(const RegistrySettings&) = delete;

    // A narrow text as its characters' low bytes (see toNarrow); the default
    // too, cut to 254 characters, when the value is missing or longer.
    std::string readString(std::u16string_view name, std::string_view defaultValue);
    // The same with 1023 characters.
    std::u16string readWideString(std::u16string_view name, std::u16string_view defaultValue);
    // The default when the value is missing or longer than 4 bytes.
    std::uint32_t readDword(std::u16string_view name, std::uint32_t defaultValue);
    // A narrow text is stored widened (see toWide), byte 0xE9 as U+FFE9.
    void writeString(std::u16string_view name, std::string_view value);
    void writeWideString(std::u16string_view name, std::u16string_view value);
    void writeDword(std::u16string_view name, std::uint32_t value);
    // The names of the key's values, in the order they were first written.
    std::vector<std::u16string> valueNames();
    void deleteValue(std::u16string_view name);

private:
    std::u16string readText(std::u16string_view name, std::u16string_view defaultValue, std::size_t limit);

    platform::HKEY m_key = nullptr;
};

// Deletes every value of the key and then the key itself, unless it has
// subkeys, which stay with it.
void deleteRegistryKey(std::u16string_view subkey);
