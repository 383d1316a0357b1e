#pragma once

#include "adbanner/support/RegistrySettings.h"

#include <cstdint>
#include <string>
#include <string_view>

// The update preferences of one session name, kept below the registry key
// "AutoUpdate\<name>": read when made, written back only when destroyed.
class UpdateSettings {
public:
    explicit UpdateSettings(std::string_view name);
    // Writes every value back.
    ~UpdateSettings();
    UpdateSettings(const UpdateSettings&) = delete;
    UpdateSettings& operator=(const UpdateSettings&) = delete;

    std::uint32_t waitToUpdatePreference = 0;
    bool alwaysCheckForNewVersionOnStartup = true;
    std::int32_t upgradeLanguagePreference = 0;
    std::string versionUrl;
    std::u16string xmlPath;
    std::uint32_t lastModifiedDate = 0;

private:
    RegistrySettings m_registry;
};

// A new empty file "aax<unique>.tmp" in $TMPDIR (else /tmp); its path, or
// an empty text when none could be made.
std::u16string makeTempFileName();

// The key below which the installer signatures are checked, from the value
// "updatePublicKey" of "AutoUpdate" (Base64 DER), else the key the build was
// given.
std::string updatePublicKey();
