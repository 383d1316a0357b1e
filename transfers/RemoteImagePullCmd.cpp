/*
 * Carries out one pull from start to end on a pool thread. A single local queue receives the
 * completions, the failures and the pool's stop message, so one loop can wait for all downloads at
 * once and store each picture as it completes. The queue is registered with the pools for as long
 * as the pull runs, which is how a stop reaches it. The command deletes itself at the end of Run
 * or in Stop, so nothing may touch it after either call.
 */
#include "transfers/RemoteImagePullCmd.h"

#include "core/live/ArgList.h"
#include "core/live/ArgListQueue.h"
#include "core/live/LiveDataSink.h"
#include "core/live/LiveEvent.h"
#include "core/text/Guid.h"
#include "core/threads/Dispatcher.h"
#include "database/tables/Tables.h"
#include "imaging/AddThumbCmd.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "transfers/ITransferHost.h"
#include "transfers/RemotePullPools.h"
#include "transfers/TransferManager.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// These share the queue with kStopMessage (3), so the three values must stay distinct.
constexpr std::uint32_t kFailed = 1;
constexpr std::uint32_t kCompleted = 2;

// One item's download and the subscriptions of the pull's queue to its ending.
struct Waiting {
    // The index into the pull's items and descriptors. Skipped items make it differ from the
    // position in the waiting list.
    std::size_t item = 0;
    std::string id;
    // The references keep both events usable for PopArgs and Unsubscribe until the pull is over.
    RefPtr<CLiveEvent> complete;
    RefPtr<CLiveEvent> error;
    std::uint32_t completeCookie = 0;
    std::uint32_t errorCookie = 0;
    bool ended = false;
};

} // namespace

CRemoteImagePullCmd::CRemoteImagePullCmd(CRemotePullPools& pools, std::string ownerGuid, IRemotePullIssuer::Pull pull)
    : m_pools(pools), m_owner(std::move(ownerGuid)), m_pull(std::move(pull))
{
}

int CRemoteImagePullCmd::Run(std::uintptr_t)
{
    {
        // The queue must outlive EndPull, because until then a stopping pool may post to it.
        ArgListQueue queue(m_pools.m_clock);
        if (m_pools.BeginPull(queue)) {
            Pull(queue);
            m_pools.EndPull(queue);
        }
    }
    // Comes after the pictures are cached, so their descriptors count as pending until then, and
    // also when BeginPull refused. It reads a member, so it has to precede the delete.
    m_pools.ForgetPending(m_pull.descriptors);
    delete this;
    return 1;
}

// Leaves the pending list alone: IssueRemotePull calls this for a refused command while holding
// the pools' lock, which ForgetPending would take again.
int CRemoteImagePullCmd::Stop()
{
    // Only a pull that never ran is stopped: the pool drops it.
    delete this;
    return 1;
}

void CRemoteImagePullCmd::Pull(ArgListQueue& queue)
{
    CTransferManager& transfers = m_pools.m_transfers;
    const std::string member = m_owner.substr(0, GuidKey::kLength);
    std::vector<Waiting> waiting;
    std::vector<ImageRequestItem> requests;
    // Bounded by both lists, since StorePulledPicture uses the same index for each.
    for (std::size_t i = 0; i < m_pull.items.size() && i < m_pull.descriptors.size(); ++i) {
        const CT_FileInfo* const record = m_pull.items[i] ? m_pull.items[i]->GetFileRecord() : nullptr;
        if (!record)
            continue;
        Waiting download;
        download.item = i;
        transfers.AddDownload(record->FileGUID.GetValue(), member, record->Name.GetValue(), TransferThumbnail,
                              SinkMemory, download.id);
        download.complete = transfers.GetDownloadCompleteEvent(download.id);
        download.error = transfers.GetDownloadErrorEvent(download.id);
        if (!download.complete || !download.error)
            continue;
        // Subscribed before the request goes out, so that no ending can be missed. The second
        // argument is the message the queue will deliver.
        download.completeCookie = download.complete->SubscribeQueue(&queue, kCompleted);
        download.errorCookie = download.error->SubscribeQueue(&queue, kFailed);
        ImageRequestItem request;
        request.FileGUID = record->FileGUID.GetValue();
        request.Token = download.id;
        request.TransformationGUID = CLiveImageDecoder::kNoTransformation;
        int width = 0;
        int height = 0;
        m_pull.descriptors[i].GetRequestedSize(width, height);
        request.ResX = width;
        request.ResY = height;
        requests.push_back(std::move(request));
        waiting.push_back(std::move(download));
    }
    // One that is not sent ends in the time-out.
    if (!requests.empty())
        (void)RequestImagesFromPeer(requests, member);

    std::size_t remaining = waiting.size();
    const int timeout = static_cast<int>(CRemotePullPools::kAnswerTimeout.count());
    while (remaining > 0) {
        std::uint32_t message = 0;
        ArgList delivery;
        // The time-out applies to each wait, not to the whole pull: with a limit of 30 s, three
        // pictures arriving 20 s apart are all received, although that takes 60 s.
        if (queue.Wait(&message, &delivery, timeout) == 0) {
            m_pools.m_host.LogWindow("Transfer failure: timed out\n");
            for (const Waiting& download : waiting)
                if (!download.ended)
                    transfers.FailDownload(download.id);
            transfers.FailWaitingDownloadsFromPeer(member);
            break;
        }
        // A stop cancels the open downloads, where the time-out fails them.
        if (message == kStopMessage) {
            delivery.Release();
            for (const Waiting& download : waiting)
                if (!download.ended)
                    transfers.CancelDownload(download.id);
            break;
        }
        const auto* const event = delivery.Get<CLiveEvent*>(0);
        const auto cookie = delivery.Get<std::uint32_t>(1);
        for (Waiting& download : waiting) {
            // Skipping ended downloads keeps `remaining` right: a second message about the same
            // one matches nothing and is not counted again.
            if (download.ended || (event != download.complete.get() && event != download.error.get()))
                continue;
            download.ended = true;
            --remaining;
            if (message != kCompleted)
                break;
            // The delivery only names the event and the subscription. The sink and the
            // transformation are fetched from the event itself with that cookie.
            if (ArgList* const args = download.complete->PopArgs(cookie)) {
                const auto* const sink = dynamic_cast<const CLiveMemSink*>(args->Get<CLiveDataSink*>(0));
                const auto* const transformation = args->Get<const std::string*>(1);
                if (sink && transformation)
                    (void)StorePulledPicture(download.item, *sink, *transformation);
                // Released only after storing, as the sink and the transformation are plain
                // pointers taken from this list.
                args->Release();
            }
            break;
        }
        delivery.Release();
    }
    // Runs however the loop ended, and before Run destroys the queue, so no event is left
    // subscribed to a dead one.
    for (Waiting& download : waiting) {
        (void)download.complete->Unsubscribe(download.completeCookie);
        (void)download.error->Unsubscribe(download.errorCookie);
    }
}

bool CRemoteImagePullCmd::StorePulledPicture(std::size_t item, const CLiveMemSink& sink,
                                             const std::string& transformation)
{
    const std::size_t length = sink.GetLength();
    // The limit also keeps the later cast of the length to int in range.
    if (length == 0 || length > static_cast<std::size_t>(kMaxThumbnailBytes) || !m_pull.cache)
        return false;
    void* const bytes = std::malloc(length);
    if (!bytes)
        return false;
    (void)sink.CopyOut(static_cast<std::uint8_t*>(bytes));
    // A copy, because the size and transformation set below would change it, while ForgetPending
    // must find the pull's own descriptors as they were issued.
    CLiveImageDescriptor descriptor = m_pull.descriptors[item];
    int width = 0;
    int height = 0;
    // For 96 x 96 asked, a picture wider or higher than 192 is refused below.
    descriptor.GetRequestedSize(width, height);
    // Takes the bytes; a header that does not read, or a picture more than
    // twice the size asked, is refused.
    std::unique_ptr<CLiveImageObject> image =
        CLiveImageDecoder().WrapPulledJpeg(bytes, static_cast<int>(length), width, height);
    if (!image)
        return false;
    // Not null, and with a file record: Pull starts downloads only for such items.
    CLiveThumbObject* const thumb = m_pull.items[item].get();
    // Taken from the image before it is moved into the cache, where `image` becomes null.
    descriptor.SetImageSize(image->GetWidth(), image->GetHeight());
    descriptor.SetTransformGuidText(transformation);
    image->SetGuidText(thumb->GetFileRecord()->FileGUID.GetValue());
    // The cache may hold this variant already: what it answers is shown.
    CLiveImageObject* const cached = m_pull.cache->Add(descriptor, std::move(image));
    if (m_pull.database) // one refused is freed: the picture is pulled again in the next session
        (void)m_pull.database->PostTail(std::make_unique<CAddThumbCmd>(thumb, cached));
    // Shown whether or not the thumbnail could be queued for storing.
    thumb->ShowImage(cached, m_pull.collection);
    return true;
}
