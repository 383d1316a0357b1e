#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

// Where each server message goes: an endpoint per MessageID and a default
// for the rest, both empty until the first network directory is read. The
// directory fetch replaces the whole table while exchanges on other threads
// look it up: readers take the current table under the mutex and keep it
// alive while they read, and writers swap in a new one.
class EndpointTable {
public:
    struct Entries {
        std::map<int, std::string> byMessageId;
        std::string defaultEndpoint;
    };

    // The MessageID's own endpoint, else the default (possibly empty).
    std::string Lookup(int messageId) const;
    // Replaces the MessageID's entry.
    void Set(int messageId, const std::string& endpoint);
    // Replaces the whole table.
    void Replace(Entries entries);
    // Empties the map and the default.
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Entries> m_entries = std::make_shared<const Entries>();
};

// The process's one table, alive until the process has ended.
EndpointTable& GetEndpointTable();
