/*
 * Finds thumbnails for one batch of a view's items and asks other members for those it cannot
 * find. Execute tries the image cache and then the thumbnail database for each item, shows what it
 * finds and collects the indexes of the rest. PlanRemotePulls sorts these by owner and hands them
 * to the issuer in pulls of limited size. The indexes refer to the batch's parallel lists of
 * objects and descriptors, so neither list may be reordered between the two steps.
 */
#include "imaging/thumbnails/GetRemoteThumbCmd.h"

#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/StoredThumbnail.h"

#include <map>
#include <memory>
#include <utility>

CGetRemoteThumbCmd::CGetRemoteThumbCmd(IRemoteThumbRequester::Batch batch, IRemotePullIssuer& issuer)
    : CLiveCmd(kNoCullKey), m_batch(std::move(batch)), m_issuer(issuer)
{
}

int CGetRemoteThumbCmd::Execute()
{
    if (!m_batch.cache)
        return 0;
    CLiveThumbDB* const thumbs = GetLiveThumbDB();
    std::vector<std::size_t> pulls;
    // Stops at the shorter list, so an object without a descriptor is not looked at.
    for (std::size_t i = 0; i < m_batch.objects.size() && i < m_batch.descriptors.size(); ++i) {
        CLiveThumbObject* const item = m_batch.objects[i].get();
        const CT_FileInfo* const record = item ? item->GetFileRecord() : nullptr;
        if (!record)
            continue;
        if (CLiveImageObject* const cached = m_batch.cache->Lookup(m_batch.descriptors[i])) {
            item->ShowImage(cached, m_batch.collection);
            continue;
        }
        std::unique_ptr<CLiveImageObject> image;
        // A copy, so that the batch's own descriptor, which a pull would send, stays as the view
        // asked for it.
        CLiveImageDescriptor descriptor = m_batch.descriptors[i];
        const StoredThumbnail stored = thumbs ? ReadStoredThumbnail(*thumbs, record->FileGUID.GetValue(), descriptor,
                                                                    image)
                                              : StoredThumbnail::kNotStored;
        switch (stored) {
        case StoredThumbnail::kFound:
            item->ShowImage(m_batch.cache->Add(descriptor, std::move(image)), m_batch.collection);
            break;
        case StoredThumbnail::kEmpty:
            break;
        case StoredThumbnail::kNotStored:
        case StoredThumbnail::kUnreadable: // its owner has a good one
            pulls.push_back(i);
            break;
        }
    }
    if (!pulls.empty())
        PlanRemotePulls(pulls);
    // Also 1 when a pull could not be started: the issuer's answer does not change the result.
    return 1;
}

void CGetRemoteThumbCmd::PlanRemotePulls(const std::vector<std::size_t>& indexes)
{
    // Ordered by the owner's GUID bytes; each owner's items keep their order.
    std::map<std::string, std::vector<std::size_t>> owners;
    // The record is used without a null check because Execute collects only indexes of items that
    // have one.
    for (const std::size_t i : indexes)
        if (!m_issuer.IsPullPending(m_batch.descriptors[i]))
            owners[m_batch.objects[i]->GetFileRecord()->OwnerClientGUID.GetValue()].push_back(i);
    for (const auto& entry : owners) {
        // A named reference, not a structured binding: the lambda captures it.
        const std::string& owner = entry.first;
        IRemotePullIssuer::Pull pull;
        const auto issue = [&] {
            pull.collection = m_batch.collection;
            pull.database = m_batch.lookup;
            pull.cache = m_batch.cache;
            (void)m_issuer.IssueRemotePull(owner, std::move(pull));
            // The old pull was moved from, so a fresh one is needed before more items are added.
            pull = IRemotePullIssuer::Pull();
        };
        for (const std::size_t i : entry.second) {
            pull.items.push_back(m_batch.objects[i]);
            pull.descriptors.push_back(m_batch.descriptors[i]);
            // Of 50 items for one owner, 24 go, then 24 more, and the last 2 go after the loop.
            // With 48 nothing is left over, and the check there prevents an empty pull.
            if (pull.items.size() == IRemotePullIssuer::kMaxPullItems)
                issue();
        }
        if (!pull.items.empty())
            issue();
    }
}
