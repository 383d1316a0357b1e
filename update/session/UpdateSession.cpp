/*
 * Keeps the state of one update session: the loaded settings, the product table and the installer.
 * Getters read the settings and fall back to fixed defaults while none are loaded, and setters
 * then do nothing. synchronizeFeed uses the stored URL, path and date to refresh the cached feed
 * file.
 */
#include "update/session/UpdateSession.h"

#include "adbanner/support/FileUtils.h"
#include "adbanner/support/HttpTransfer.h"
#include "update/session/ProductTable.h"
#include "update/session/UpdateInstaller.h"
#include "update/session/UpdateSettings.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

} // namespace

UpdateSession::UpdateSession()
    : m_installer(std::make_unique<UpdateInstaller>())
{
}

UpdateSession::~UpdateSession()
{
    // The installer goes first, which ends its job before the rest of the session is torn down.
    // The retired lists were taken from their tables by replaceTable and are freed only here.
    m_installer.reset();
    m_table.reset();
    for (AKQProductVersionList* versions : m_retiredVersions)
        akvDeallocateAKQProductVersionList(versions);
}

void UpdateSession::load(std::string_view name)
{
    m_settings = std::make_unique<UpdateSettings>(name);
    m_name = name;
}

void UpdateSession::dropSettings()
{
    m_settings.reset();
}

// Gives the stored moment in seconds, not the number of days handed to the setter.
std::int32_t UpdateSession::getWaitToUpdatePreference() const
{
    return m_settings ? static_cast<std::int32_t>(m_settings->waitToUpdatePreference) : 0;
}

void UpdateSession::setWaitToUpdatePreference(std::int32_t days, std::int64_t now)
{
    if (!m_settings)
        return;
    // In 64 bits, then held to what the stored DWORD can say.
    std::int64_t value = days * kSecondsPerDay;
    // Zero days stays 0, which isItTimeToUpdate treats as already due. Seven days at 1,700,000,000
    // store 1,700,604,800.
    if (value != 0)
        value += now;
    m_settings->waitToUpdatePreference =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

bool UpdateSession::isItTimeToUpdate(std::int64_t now) const
{
    const std::int64_t stored = m_settings ? m_settings->waitToUpdatePreference : 0;
    return stored <= now;
}

bool UpdateSession::getAlwaysCheckForNewVersionOnStartup() const
{
    return m_settings ? m_settings->alwaysCheckForNewVersionOnStartup : true;
}

void UpdateSession::setAlwaysCheckForNewVersionOnStartup(bool value)
{
    if (m_settings)
        m_settings->alwaysCheckForNewVersionOnStartup = value;
}

std::int32_t UpdateSession::getUpgradeLanguagePreference() const
{
    return m_settings ? m_settings->upgradeLanguagePreference : 0;
}

void UpdateSession::setUpgradeLanguagePreference(std::int32_t value)
{
    if (m_settings)
        m_settings->upgradeLanguagePreference = value;
}

std::uint32_t UpdateSession::getLastModifiedDate() const
{
    return m_settings ? m_settings->lastModifiedDate : 0;
}

std::string UpdateSession::getVersionUrl() const
{
    return m_settings ? m_settings->versionUrl : std::string();
}

std::u16string UpdateSession::getXmlPath() const
{
    return m_settings ? m_settings->xmlPath : std::u16string();
}

// Returns 0 when the cached feed is current or newly written, 1 when the transfer failed and 5
// when the file could not be written.
int UpdateSession::synchronizeFeed()
{
    const std::u16string path = getXmlPath();
    std::int64_t since = getLastModifiedDate();
    // Without a cached feed the server must send one: a time long past.
    if (!fileExists(path) || fileSize(path) == 0)
        since = 10;
    TransferStatus status = transferFailed;
    std::int64_t fileTime = 0;
    TransferBuffer buffer;
    {
        HttpTransfer transfer;
        transfer.initialize();
        buffer = transfer.downloadToMemory(getVersionUrl(), since, true, status, fileTime);
        transfer.cleanup();
    }
    if (status == transferNotModified)
        return 0;
    if (status != transferOk)
        return 1;
    if (!writeWholeFile(path, buffer.bytes.data(), static_cast<std::int32_t>(buffer.bytes.size())))
        return 5;
    // A feed without a file time asks unconditionally next time.
    if (m_settings)
        m_settings->lastModifiedDate = static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(fileTime, 0, std::numeric_limits<std::uint32_t>::max()));
    return 0;
}

void UpdateSession::replaceTable(std::unique_ptr<ProductTable> table)
{
    if (m_table)
        m_retiredVersions.push_back(m_table->releaseVersions());
    m_table = std::move(table);
}
