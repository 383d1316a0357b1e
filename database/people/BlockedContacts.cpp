#include "database/people/BlockedContacts.h"

#include "core/live/BaseCollection.h"
#include "core/text/Guid.h"
#include "core/live/LiveObject.h"
#include "core/text/TextFormat.h"
#include "database/people/BlockedContactCache.h"
#include "database/people/BlockedContactCmds.h"
#include "database/people/BlockedContactObject.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/Tables.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Why blocked: the user chose to.
constexpr const char* kBlockedByUser = "0001";

// Every blocked GUID read through a live collection, as lists read them;
// false when the read failed (an empty table is a success).
bool ReadBlockedGuids(std::vector<std::string>& guids)
{
    const std::unique_ptr<CSelfManagedCollection> collection(CSelfManagedCollection::Create());
    if (!collection)
        return false;
    int result = 0;
    CGetAllBlockedContactsCmd command(collection.get(), &result);
    if (!RunDbCommandNow(command) || result != 1)
        return false;
    std::vector<CLiveObject*> objects;
    collection->GetObjects(objects);
    for (CLiveObject* object : objects) {
        const auto* contact = dynamic_cast<CBlockedContactObject*>(object);
        if (const CT_BlockedContacts* record = contact ? contact->GetTableRecord() : nullptr)
            guids.push_back(record->UserGUID.GetValue());
    }
    ReleaseLiveObjects(objects);
    return true;
}

} // namespace

void InitBlockedContactCache()
{
    BlockedContactCache::Get().Init();
}

int DB_IsBlockedContact(const std::string& userGuid)
{
    if (!IsValidGuidString(userGuid))
        return 0;
    int found = 0;
    CIsBlockedContactCmd command(userGuid, &found);
    return RunDbCommandNow(command) ? found : 0;
}

int DB_IsBlockedContactCached(const std::string& userGuid)
{
    if (!IsValidGuidString(userGuid))
        return 0;
    BlockedContactCache& cache = BlockedContactCache::Get();
    if (const std::optional<bool> blocked = cache.Find(userGuid))
        return *blocked ? 1 : 0;
    // Read without the cache's lock (the read waits for the database thread,
    // which changes the cache); a change that overtook the read makes Load
    // refuse it.
    const std::uint64_t mark = cache.ChangeMark();
    std::vector<std::string> guids;
    if (ReadBlockedGuids(guids) && cache.Load(guids, mark)) {
        if (const std::optional<bool> blocked = cache.Find(userGuid))
            return *blocked ? 1 : 0;
    }
    return DB_IsBlockedContact(userGuid);
}

int DB_AddBlockedContact(const std::string& userGuid, const std::string& userName)
{
    if (!IsValidGuidString(userGuid))
        return 0;
    CT_BlockedContacts record;
    record.UserGUID.SetValue(userGuid);
    record.UserName.SetValue(userName);
    record.DateBlocked.SetValue(GetUtcTimestampNow());
    record.ReasonBlockedFlag.SetValue(kBlockedByUser);
    CAddBlockedContactCmd command(&record);
    return RunDbCommandNow(command) ? 1 : 0;
}

bool DB_DeleteBlockedContact(const std::string& userGuid)
{
    CDeleteBlockedContactCmd command(userGuid);
    return RunDbCommandNow(command);
}

void DB_DeleteAllBlockedContacts()
{
    CDeleteAllBlockedContactsCmd command;
    // Nothing to answer: the cache follows only when the delete succeeded.
    static_cast<void>(RunDbCommandNow(command));
}

bool DB_GetAllBlockedContacts(CBaseCollection* collection)
{
    CGetAllBlockedContactsCmd command(collection);
    return RunDbCommandNow(command);
}
