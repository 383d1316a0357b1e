#pragma once

#include "core/threads/RankedMutex.h"
#include "database/tables/GuidCache.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The process-wide set of blocked UserGUIDs that the cached test reads, so
// that refusing a peer's request costs no database read. It is filled from
// the BlockedContacts table on first use and from then on follows the
// table: the blocking commands change it on the database thread right after
// their statement succeeded, in the order the table changed. One lock
// guards the set, the loaded flag and the change count together, and is
// never held across a query.
class BlockedContactCache {
public:
    static BlockedContactCache& Get();

    // Empty and not loaded, for a new signed-in user; a load read before
    // this is not taken.
    void Init();
    bool IsLoaded() const;
    // Whether the GUID is blocked; nothing while the cache is not loaded.
    std::optional<bool> Find(const std::string& userGuid) const;

    // The count of changes so far: taken before the table is read, so that
    // Load refuses a read that a change may have overtaken.
    std::uint64_t ChangeMark() const;
    // The GUIDs read from the table become the content, unless a change ran
    // since the mark or the cache was never made. True when loaded now.
    [[nodiscard]] bool Load(const std::vector<std::string>& userGuids, std::uint64_t mark);

    // After the table changed: kept in step while loaded.
    void Added(const std::string& userGuid);
    void Removed(const std::string& userGuid);
    void Cleared();

private:
    BlockedContactCache() = default;

    mutable RankedMutex m_mutex {LockRanks::kBlockedContactCache};
    CGuidCache m_guids;
    bool m_made = false; // Init ran
    bool m_loaded = false;
    std::uint64_t m_changes = 0;
};
