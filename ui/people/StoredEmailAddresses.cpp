/*
 * Adds the stored e-mail addresses to the caller's map, keyed by the GUID of each row; a failed
 * fetch leaves the map untouched.
 */
#include "ui/people/StoredEmailAddresses.h"

#include "core/live/CacheStringToPtr.h"
#include "core/live/Object.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/tables/Tables.h"

bool AddStoredEmailAddresses(std::map<std::string, EmailListEntry>& entries)
{
    // The fetch fills the cache with owned records, which it deletes.
    CCacheGroupGuidToListPtr rows;
    if (DB_FetchEmails(&rows) == 0)
        return false;
    for (const auto& [key, value] : rows.Map()) {
        const auto* row = ObjectAs<const CT_Email>(value);
        if (!row)
            continue;
        const std::string guid = row->Guid.GetValue();
        // A stored row replaces an entry already listed under the same GUID.
        entries.insert_or_assign(guid, EmailListEntry{row->Name.GetValue(), guid, row->Address.GetValue(), {}});
    }
    return true;
}
