/*
 * Plays the application in picture transfers, with memory in place of files. An upload looks up a
 * picture by GUID, copies it into a source, and is then read in pieces and closed; a download
 * opens a sink, appends to it and records the outcome. One mutex guards the records and the state
 * of sources and sinks, and the accessors return snapshots, so a test can look while transfers
 * run.
 */
#include "tests/support/TransferEvents.h"

#include "netcore/streams/IncomingPeerStream.h"
#include "protocol/VNCResult.h"

#include <algorithm>
#include <cstring>

namespace tulk::test {

int TransferEvents::OpenUploadSource(const std::string&, const std::string& fileGuid,
                                     const std::string& transformationGuid, int* resolution, int kind,
                                     UploadSourceRecord& record)
{
    std::lock_guard guard(m_mutex);
    m_uploadSignatures.push_back(kind);
    const auto found = m_pictures.find(fileGuid);
    if (found == m_pictures.end())
        return VNC_InvalidParameter;
    const auto upload = MakeRefCounted<MemoryUpload>();
    // The source gets its own copy, so a later AddPicture under the same GUID does not alter an
    // upload already open.
    upload->bytes = found->second;
    // The list keeps a reference, so a closed source can still be counted by UploadsClosed.
    m_uploads.push_back(upload);
    record.source = upload.get();
    record.width = resolution[0];
    record.height = resolution[1];
    record.size = static_cast<std::int64_t>(upload->bytes.size());
    record.signature = "sig-" + fileGuid;
    record.transformationGuid = transformationGuid;
    return VNC_OK;
}

int TransferEvents::ReadUploadData(IRefCounted* source, void* buffer, int& length)
{
    auto& upload = static_cast<MemoryUpload&>(*source);
    if (beforeRead) {
        // The position is copied under the lock and the hook runs after its release. The mutex is
        // not recursive, so a hook calling back into this object, for example Downloads, would
        // otherwise deadlock.
        std::size_t position = 0;
        {
            std::lock_guard guard(m_mutex);
            position = upload.position;
        }
        beforeRead(position);
    }
    std::lock_guard guard(m_mutex);
    // length is the room in the buffer on entry and the bytes delivered on return. With 10 bytes,
    // position 8 and a request for 4, take is 2; a readLimit of 1 lowers it to 1.
    std::size_t take = std::min(static_cast<std::size_t>(length), upload.bytes.size() - upload.position);
    if (readLimit > 0)
        take = std::min(take, static_cast<std::size_t>(readLimit));
    // The end of the data is answered with an error and length left unchanged, which an empty
    // picture meets on its first read.
    if (take == 0)
        return VNC_Error;
    std::memcpy(buffer, upload.bytes.data() + upload.position, take);
    upload.position += take;
    length = static_cast<int>(take);
    return VNC_OK;
}

int TransferEvents::CloseUploadSource(IRefCounted* source)
{
    std::lock_guard guard(m_mutex);
    static_cast<MemoryUpload&>(*source).closed = true;
    return VNC_OK;
}

int TransferEvents::RetainDownloadSink(IRefCounted*)
{
    std::lock_guard guard(m_mutex);
    return refuseRetain ? VNC_Declined : VNC_OK;
}

int TransferEvents::OpenDownloadSink(const DownloadRecord& record, RefPtr<IRefCounted>& sink)
{
    std::lock_guard guard(m_mutex);
    if (refuseDownload)
        return VNC_Declined;
    const auto download = MakeRefCounted<PictureDownload>();
    download->record = record;
    m_downloads.push_back(download);
    sink = download.get();
    return VNC_OK;
}

int TransferEvents::WriteDownloadData(IRefCounted* sink, const void* bytes, int length)
{
    std::lock_guard guard(m_mutex);
    // The cast is unchecked, so the sink must be one that OpenDownloadSink handed out.
    static_cast<PictureDownload&>(*sink).bytes.append(static_cast<const char*>(bytes),
                                                      static_cast<std::size_t>(length));
    return VNC_OK;
}

void TransferEvents::CloseDownloadSink(IRefCounted* sink, bool success)
{
    std::lock_guard guard(m_mutex);
    static_cast<PictureDownload&>(*sink).success = success;
}

int TransferEvents::OnMediaStreamRequest(const std::string&, const std::string&, const std::string&,
                                         IncomingPeerStream* stream)
{
    std::lock_guard guard(m_mutex);
    // A refused stream is not recorded, so it does not appear in MediaStreams.
    if (refuseMedia)
        return VNC_Declined;
    m_media.emplace_back(stream);
    return VNC_OK;
}

void TransferEvents::AddPicture(const std::string& fileGuid, std::string bytes)
{
    std::lock_guard guard(m_mutex);
    m_pictures[fileGuid] = std::move(bytes);
}

std::vector<TransferEvents::Download> TransferEvents::Downloads()
{
    std::lock_guard guard(m_mutex);
    // Values are copied rather than the shared download objects, since a running transfer may
    // still append to those once the lock is released.
    std::vector<Download> copies;
    for (const auto& download : m_downloads)
        copies.push_back({download->record, download->bytes, download->success});
    return copies;
}

std::vector<RefPtr<IncomingPeerStream>> TransferEvents::MediaStreams()
{
    std::lock_guard guard(m_mutex);
    return m_media;
}

std::size_t TransferEvents::UploadsOpened()
{
    std::lock_guard guard(m_mutex);
    return m_uploads.size();
}

std::vector<int> TransferEvents::UploadSignatures()
{
    std::lock_guard guard(m_mutex);
    return m_uploadSignatures;
}

std::size_t TransferEvents::UploadsClosed()
{
    std::lock_guard guard(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_uploads.begin(), m_uploads.end(), [](const auto& upload) { return upload->closed; }));
}

} // namespace tulk::test
