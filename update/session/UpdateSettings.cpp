/*
 * Carries one session name's preferences from the registry into public fields and back, with the
 * destructor storing whatever the fields then hold. The cache path takes the same round trip, so a
 * generated one is reused next time. The signature key is read apart from this, from the parent
 * key that all names share.
 */
#include "update/session/UpdateSettings.h"

#include "adbanner/support/StringUtils.h"
#include "update/session/UpdateKey.h"

#include <cstdlib>
#include <unistd.h>

UpdateSettings::UpdateSettings(std::string_view name)
    : m_registry(u"AutoUpdate\\" + toWide(name))
{
    waitToUpdatePreference = m_registry.readDword(u"waitToUpdatePreference", 0);
    // Only the low byte counts: 0x100 reads as false, 0x101 as true.
    alwaysCheckForNewVersionOnStartup = (m_registry.readDword(u"alwaysCheckForNewVersionOnStartup", 1) & 0xFF) != 0;
    upgradeLanguagePreference = static_cast<std::int32_t>(m_registry.readDword(u"upgradeLanguagePreference", 0));
    versionUrl = m_registry.readString(u"versionUrl", "");
    // A fresh cache file only when none is named yet: each one stays behind.
    xmlPath = m_registry.readWideString(u"xmlPath", u"");
    // If creation fails the path stays empty, is stored empty, and the next construction tries
    // again.
    if (xmlPath.empty())
        xmlPath = makeTempFileName();
    lastModifiedDate = m_registry.readDword(u"lastModifiedDate", 0);
}

UpdateSettings::~UpdateSettings()
{
    m_registry.writeDword(u"waitToUpdatePreference", waitToUpdatePreference);
    m_registry.writeDword(u"alwaysCheckForNewVersionOnStartup", alwaysCheckForNewVersionOnStartup ? 1 : 0);
    m_registry.writeDword(u"upgradeLanguagePreference", static_cast<std::uint32_t>(upgradeLanguagePreference));
    m_registry.writeString(u"versionUrl", versionUrl);
    m_registry.writeWideString(u"xmlPath", xmlPath);
    m_registry.writeDword(u"lastModifiedDate", lastModifiedDate);
}

std::u16string makeTempFileName()
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/aaxXXXXXX.tmp";
    // The 4 is the length of ".tmp", which must follow the six X's; they are replaced in place, so
    // path then holds the real name.
    const int file = ::mkstemps(path.data(), 4);
    if (file < 0)
        return {};
    ::close(file);
    return utf8ToWide(path);
}

std::string updatePublicKey()
{
    RegistrySettings registry(u"AutoUpdate");
    // Read as a wide text: a key is longer than the narrow texts' limit.
    return toNarrow(registry.readWideString(u"updatePublicKey", toWide(kBuiltInUpdateKey)));
}
