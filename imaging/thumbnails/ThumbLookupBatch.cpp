/*
 * Splits a view's thumbnail requests into lookups for local files and requests for remote ones,
 * and hands each group on as a single batch. The caller's `requested` set lasts between calls, so
 * an item is asked for once until its key is erased. Local lookups are collected in one command
 * for the lookup dispatcher, while remote items move to the current requester along with the
 * view's targets.
 */
#include "imaging/thumbnails/ThumbLookupBatch.h"

#include "core/runtime/CurrentInstance.h"
#include "core/threads/Dispatcher.h"
#include "core/live/LiveImageDescriptor.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/Tables.h"
#include "imaging/GetDBThumbCmd.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"
#include "imaging/thumbnails/ThumbDescriptor.h"

#include <memory>
#include <utility>

namespace {

// The lookups of one batch, run in order; on the database thread inside one
// transaction level of the main database, as the batch's begin and commit.
class ThumbLookupBatchCmd : public CLiveCmd {
public:
    explicit ThumbLookupBatchCmd(std::string cullKey) : CLiveCmd(std::move(cullKey)) {}

    void Add(std::unique_ptr<CGetDBThumbCmd> lookup) { m_lookups.push_back(std::move(lookup)); }
    bool IsEmpty() const { return m_lookups.empty(); }

    int Execute() override
    {
        const auto lookUp = [this] {
            for (const auto& lookup : m_lookups)
                (void)lookup->Execute(); // a lookup that finds nothing leaves its item pending
            return 1;
        };
        // On the database thread the call runs them in place inside one level.
        if (OnDatabaseThread())
            (void)DB_Call(lookUp);
        else
            (void)lookUp();
        return 1;
    }

private:
    std::vector<std::unique_ptr<CGetDBThumbCmd>> m_lookups;
};

bool IsNavigation(const CT_FileInfo& record)
{
    const std::string type = record.ContentTypeFlag.GetValue();
    return type == "ALDN" || type == "ALUP";
}

} // namespace

ThumbLookupCounts RunThumbLookupBatch(std::vector<ThumbRequest> requests, std::set<std::string>& requested,
                                      const ThumbLookupTargets& targets)
{
    ThumbLookupCounts counts;
    auto batch = std::make_unique<ThumbLookupBatchCmd>(targets.cullKey);
    std::vector<std::string> localKeys;
    IRemoteThumbRequester::Batch remote;
    for (ThumbRequest& request : requests) {
        CLiveThumbObject* const object = request.object.get();
        const std::string key = object->GetKey().text;
        // Inserting before the other checks also drops a duplicate within the same call. The key
        // stays in the set for items skipped below, so they are not examined again.
        if (!requested.insert(key).second)
            continue;
        const CT_FileInfo* const record = object->GetFileRecord();
        if (!record || IsNavigation(*record))
            continue;
        CLiveImageDescriptor descriptor;
        MakeThumbDescriptor(descriptor, *record);
        if (record->IsLocalFile.IsSet()) {
            batch->Add(std::make_unique<CGetDBThumbCmd>(targets.cullKey, object, targets.collection, targets.lookup,
                                                        targets.cache, targets.images, descriptor));
            localKeys.push_back(key);
        } else {
            // The reference moves out of the request here, after the last use of its object. Both
            // vectors grow together, so descriptor i belongs to object i.
            remote.objects.push_back(std::move(request.object));
            remote.descriptors.push_back(descriptor);
        }
    }
    if (!batch->IsEmpty()) {
        // A true result from PostHead counts as a refusal. A missing lookup dispatcher takes the
        // same branch as a refusal, and the local count then stays 0.
        if (targets.lookup && !targets.lookup->PostHead(std::move(batch))) {
            counts.local = static_cast<int>(localKeys.size());
        } else {
            // Erases just the keys this call added for local files; keys from earlier calls were
            // never put in localKeys.
            for (const std::string& key : localKeys)
                requested.erase(key);
        }
    }
    if (!remote.objects.empty()) {
        IRemoteThumbRequester* const requester = CurrentInstance<IRemoteThumbRequester>::Get();
        // The count has to be read before the batch is moved away.
        counts.remote = static_cast<int>(remote.objects.size());
        if (requester) {
            remote.collection = targets.collection;
            remote.lookup = targets.lookup;
            remote.cache = targets.cache;
            remote.images = targets.images;
            requester->RequestRemoteThumbs(std::move(remote));
        }
    }
    return counts;
}
