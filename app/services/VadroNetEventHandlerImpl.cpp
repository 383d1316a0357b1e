/*
 * Answers the network core's callbacks by turning them into UI events, contact records and
 * transfer streams. For an upload the access policy is asked first, then the transfer manager
 * opens a source, which goes back to the core wrapped in a reference-counted handle; the read and
 * close calls unwrap it again. Downloads take the same path with a sink, but without the policy.
 * The stream's status links the separate calls: data flows only while it is StreamStarted, and
 * closing records how the transfer ended.
 */
#include "app/services/VadroNetEventHandlerImpl.h"

#include "core/settings/ClientIdentity.h"
#include "transfers/ITransferManager.h"
#include "app/services/ClientResponseHost.h"
#include "app/services/LiveStreamHandle.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/Guid.h"
#include "core/settings/LiveOption.h"
#include "core/runtime/Log.h"
#include "database/albums/PeerAccessPolicy.h"
#include "database/albums/PeerAccessQuery.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "media/MediaStreamMgr.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/PeerRequestAnswerer.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "netcore/peers/SenderContact.h"
#include "ui/controls/UiEvents.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>

namespace {

using SourceHandle = LiveStreamHandle<CLiveDataSource>;
using SinkHandle = LiveStreamHandle<CLiveDataSink>;

// The core hands streams back as plain IRefCounted pointers. The cast gives null both for a null
// pointer and for a handle of the other kind, so callers have one test to make. The result carries
// no reference of its own and must not be kept longer than the handle.
CLiveDataSource* SourceOf(IRefCounted* object)
{
    auto* const handle = dynamic_cast<SourceHandle*>(object);
    return handle ? &handle->Get() : nullptr;
}

CLiveDataSink* SinkOf(IRefCounted* object)
{
    auto* const handle = dynamic_cast<SinkHandle*>(object);
    return handle ? &handle->Get() : nullptr;
}

} // namespace

// The result goes only into the log. The event carries nothing of it, so its subscribers cannot
// tell one error from another.
void VadroNetEventHandlerImpl::OnHomeProxyError(VNCResult result)
{
    PPL_LogPrint(1, "Switchboard home proxy error: %s - Disconnecting...", GetVNCResultName(result).c_str());
    FireNetEvent<NetEvent::CoRoutingServerFail>();
}

void VadroNetEventHandlerImpl::OnHomeProxyRestored()
{
    PPL_LogPrint(1, "Switchboard home proxy connection restored");
    FireNetEvent<NetEvent::HomeProxyRestored>();
}

// The contact is looked up before it may be added, so `record` stays null for a member added by
// this very call. Such a member is marked as local only by a later announcement that finds the
// record.
void VadroNetEventHandlerImpl::OnLocalPeerFound(const std::string& clientId, const std::string& username,
                                                const std::string& alias)
{
    // Zero allows local attempts, and it stands when there are no user settings.
    std::uint32_t disableLocal = 0;
    std::string own;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD("DisableAttemptLocalNetwork", disableLocal);
    (void)GetClientGUID(own);

    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(clientId.c_str()));
    CT_ContactBaseInfo* const record = ContactRecord(contact.get());
    // Only a stranger's names are recorded: anyone on the network can claim
    // a known contact's GUID.
    if (record == nullptr && clientId != own && ContactCollection.load() != nullptr)
        (void)AddOrUpdateContact(clientId, username, alias, std::nullopt, std::nullopt);
    // Our own announcement ends here: it marks no contact and fires no discovery event.
    if (clientId == own)
        return;
    if (record != nullptr && disableLocal == 0) {
        record->IsLocal.Set(true);
        PPL_LogPrint(0, "Will attempt to communicate locally with: %s", record->Username.GetValue().c_str());
    }
    // Asks for confirmation, not for a record: a member who has a record but is not confirmed
    // still fires the event, and does so on each announcement.
    if (!IsConfirmedContactGuid(clientId, true)) {
        FireNetEvent<NetEvent::LocalPeerDiscovery>(clientId, username, alias);
    }
}

int VadroNetEventHandlerImpl::OpenUploadSource(const std::string& peerId, const std::string& fileGuid,
                                               const std::string& transformationGuid, int* resolution, int signature,
                                               UploadSourceRecord& record)
{
    // The file, where it lies and its albums with what the sender may have
    // of them, in one command.
    const SenderContact sender(peerId);
    const auto found = DB_ReadFileForUpload(fileGuid, sender.Guid());
    if (!found || !found->file.Known())
        return VNC_InvalidParameter;
    // The sender is only as proven as the request that asked for the picture.
    const PeerAccessLevel level = SenderVerification(static_cast<SignatureStatus>(signature));
    // The policy is given a file object made on the spot that holds nothing but the GUID, so it
    // cannot take other facts about the file from here.
    CT_FileInfo file;
    file.FileGUID.SetValue(fileGuid);
    const PeerAccessPolicy& policy = GetPeerAccessPolicy();
    if (!policy.CanAccessFile(sender.Record(), &file, level))
        return VNC_Declined;
    // A zero in either dimension asks for the whole file: {0, 480} does, {640, 480} asks for a
    // scaled picture. The whole file needs the download right on top of access. Its refusal has a
    // code of its own, which OnRemoteAttachmentFailure on the asking side turns into an event.
    const bool wholeFile = resolution[0] == 0 || resolution[1] == 0;
    if (wholeFile && !policy.CanDownloadFile(sender.Record(), &file, level))
        return VNC_SizeTooLarge;
    ITransferManager* const transfers = CurrentInstance<ITransferManager>::Get();
    if (!transfers)
        return VNC_Declined;
    UploadRequest request;
    request.fileGuid = fileGuid;
    request.peerGuid = peerId;
    request.path = found->path;
    request.fileDate = found->file.date;
    request.isPicture = found->file.contentTypeFlag == "0001";
    request.pictureSize[0] = found->file.resX;
    request.pictureSize[1] = found->file.resY;
    // Both are cleared together, so {0, 480} reaches the manager as {0, 0} and never as half a
    // size.
    request.requested[0] = wholeFile ? 0 : resolution[0];
    request.requested[1] = wholeFile ? 0 : resolution[1];
    request.transformation = transformationGuid;
    // A private album's grant counts only for a proven sender, as access does.
    for (const PeerAccessQuery::HoldingAlbum& album : found->albums)
        request.albums.push_back({album.albumGuid, album.isPublic || (album.granted && level == 0)});
    int actual[2] = {0, 0};
    RefPtr<CLiveDataSource> source = transfers->OpenUploadSource(request, actual);
    if (!source)
        return VNC_Declined;
    // Read before the next line, which moves `source` into the handle.
    record.size = source->GetSize();
    record.source = MakeRefCounted<SourceHandle>(std::move(source)).get();
    record.width = actual[0];
    record.height = actual[1];
    record.signature = std::string(GuidKey::kLength, '0');
    record.transformationGuid = transformationGuid;
    return VNC_OK;
}

// `length` is the buffer's room on the way in and the bytes read on the way out. A read that
// yields nothing returns VNC_Error, at the end of the data as on a failure; the size given by
// OpenUploadSource tells the two apart.
int VadroNetEventHandlerImpl::ReadUploadData(IRefCounted* source, void* buffer, int& length)
{
    CLiveDataSource* const stream = SourceOf(source);
    if (!stream || stream->GetStatus() != StreamStarted || length <= 0)
        return VNC_Error;
    length = stream->Read(static_cast<std::uint8_t*>(buffer), length);
    return length > 0 ? VNC_OK : VNC_Error;
}

int VadroNetEventHandlerImpl::CloseUploadSource(IRefCounted* source)
{
    CLiveDataSource* const stream = SourceOf(source);
    if (!stream)
        return VNC_Error;
    // The stream's own total decides, not the caller: with a size of 1000, a total of 1000
    // completes the upload and 999 fails it. This test comes before the one for a dropped stream,
    // so a source dropped after its last byte still counts as completed.
    if (stream->GetTotal() == stream->GetSize()) {
        stream->SetStatus(StreamCompleted);
        return VNC_OK;
    }
    // A transfer the transfer manager dropped keeps saying so.
    if (stream->GetStatus() != StreamDropped)
        stream->SetStatus(StreamFailed);
    return VNC_Error;
}

// Takes either kind of handle and sets the status that ReadUploadData and WriteDownloadData insist
// on. It changes the status alone and takes no reference.
int VadroNetEventHandlerImpl::RetainDownloadSink(IRefCounted* dataObject)
{
    if (CLiveDataSource* const source = SourceOf(dataObject))
        source->SetStatus(StreamStarted);
    else if (CLiveDataSink* const sink = SinkOf(dataObject))
        sink->SetStatus(StreamStarted);
    else
        return VNC_InvalidParameter;
    return VNC_OK;
}

int VadroNetEventHandlerImpl::OnMediaStreamRequest(const std::string& peerId, const std::string&,
                                                   const std::string& descriptor, IncomingPeerStream* stream)
{
    return GetMediaStreamMgr()->StartReader(RefPtr<IncomingPeerStream>(stream), descriptor, peerId) ? VNC_OK
                                                                                                  : VNC_Declined;
}

int VadroNetEventHandlerImpl::OpenDownloadSink(const DownloadRecord& record, RefPtr<IRefCounted>& sink)
{
    if (record.Status != "0000") {
        // The refusal's four digits; anything else still fails the download.
        int reason = VNC_Error;
        // The text is read as a decimal number, so "0032" gives 32. Text with something after the
        // digits, such as "32x", and a zero written differently, such as "0", become VNC_Error: a
        // reason of 0 would make OnRemoteAttachmentFailure return at once and leave the download
        // waiting.
        const char* const end = record.Status.data() + record.Status.size();
        if (const auto parsed = std::from_chars(record.Status.data(), end, reason);
            parsed.ec != std::errc() || parsed.ptr != end || reason == 0)
            reason = VNC_Error;
        (void)OnRemoteAttachmentFailure(record.Sender, record.Token, reason);
        return VNC_Declined;
    }
    ITransferManager* const transfers = CurrentInstance<ITransferManager>::Get();
    RefPtr<CLiveDataSink> stream = transfers ? transfers->OpenDownloadSink(record) : nullptr;
    if (!stream)
        return VNC_Declined;
    // Set before the handle goes out, because WriteDownloadData refuses a sink in any other
    // status.
    stream->SetStatus(StreamStarted);
    sink = MakeRefCounted<SinkHandle>(std::move(stream)).get();
    return VNC_OK;
}

int VadroNetEventHandlerImpl::WriteDownloadData(IRefCounted* sink, const void* bytes, int length)
{
    CLiveDataSink* const stream = SinkOf(sink);
    // A cancelled or failed sink stops the transfer.
    if (!stream || stream->GetStatus() != StreamStarted || length < 0)
        return VNC_Error;
    // A short write fails the whole call, as the caller has no way to learn how much was taken.
    return stream->Write(static_cast<const std::uint8_t*>(bytes), length) < length ? VNC_Error : VNC_OK;
}

void VadroNetEventHandlerImpl::CloseDownloadSink(IRefCounted* sink, bool success)
{
    // `success` counts only for a sink still running. One that was cancelled or failed earlier
    // keeps the status it has.
    CLiveDataSink* const stream = SinkOf(sink);
    if (stream && stream->GetStatus() == StreamStarted)
        stream->SetStatus(success ? StreamCompleted : StreamFailed);
}

int VadroNetEventHandlerImpl::OnRemoteAttachmentFailure(const std::string& userGuid, const std::string& transferKey,
                                                        int reason)
{
    if (reason == VNC_OK)
        return VNC_OK;
    const std::string name = CClientResponseHost().GetContactDisplayName(userGuid);
    // Logged before the manager is asked, so an answer that matches no download leaves a trace
    // too.
    PPL_LogPrint(3, "Remote attachment failure for user: %s - Reason: %s", name.c_str(),
                 GetVNCResultName(static_cast<VNCResult>(reason)).c_str());
    ITransferManager* const transfers = CurrentInstance<ITransferManager>::Get();
    // Only the first GuidKey::kLength characters name the download; the rest of the key is
    // dropped. substr returns a shorter key whole, so it needs no length check.
    if (!transfers || !transfers->FailDownloadFromPeer(transferKey.substr(0, GuidKey::kLength), userGuid))
        return VNC_OK;
    if (reason == VNC_SizeTooLarge) {
        EV_REMOTE_DOWNLOAD_DISALLOW.Fire(userGuid.substr(0, GuidKey::kLength));
    }
    return VNC_OK;
}
