#pragma once

#include "platform/akv10/akv10.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ProductTable;
class UpdateInstaller;
class UpdateSettings;

// What stands behind the update library's handle: the preferences of the
// session name, the last feed read, and the download and install worker.
class UpdateSession {
public:
    UpdateSession();
    // Waits for a running job and deletes its files; frees every product
    // list handed out.
    ~UpdateSession();
    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;

    // Reads the preferences of the name.
    void load(std::string_view name);
    // Writes the preferences and forgets them; the getters then answer
    // their defaults.
    void dropSettings();
    const std::string& getName() const { return m_name; }

    std::int32_t getWaitToUpdatePreference() const;
    void setWaitToUpdatePreference(std::int32_t days, std::int64_t now);
    bool isItTimeToUpdate(std::int64_t now) const;
    bool getAlwaysCheckForNewVersionOnStartup() const;
    void setAlwaysCheckForNewVersionOnStartup(bool value);
    std::int32_t getUpgradeLanguagePreference() const;
    void setUpgradeLanguagePreference(std::int32_t value);
    std::uint32_t getLastModifiedDate() const;
    std::string getVersionUrl() const;
    std::u16string getXmlPath() const;

    // Fetches the feed into the cache file when the server has a newer one:
    // 0 (also when nothing changed), 1 the fetch failed, 5 the cache file
    // could not be written.
    int synchronizeFeed();
    // Makes the table the session's; the previous table's version list stays
    // valid for the host until the session ends.
    void replaceTable(std::unique_ptr<ProductTable> table);
    ProductTable* table() const { return m_table.get(); }
    UpdateInstaller& installer() { return *m_installer; }

private:
    std::unique_ptr<ProductTable> m_table;
    std::unique_ptr<UpdateInstaller> m_installer;
    std::unique_ptr<UpdateSettings> m_settings;
    std::string m_name;
    std::vector<AKQProductVersionList*> m_retiredVersions;
};
