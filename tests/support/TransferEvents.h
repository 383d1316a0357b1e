#pragma once

#include "core/live/RefCounted.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "tests/support/NullNetCore.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class IncomingPeerStream;

namespace tulk::test {

// A picture's bytes as the application hands them out, read from the front.
class MemoryUpload : public IRefCounted {
public:
    std::string bytes;
    std::size_t position = 0;
    bool closed = false;
};

// Where a received picture lands.
class PictureDownload : public IRefCounted {
public:
    DownloadRecord record;
    std::string bytes;
    std::optional<bool> success;
};

// The application's side of transfers between peers, with switches for the
// faults a test provokes. Thread-safe: called on pool threads and under the
// core lock.
class TransferEvents : public NullEventHandler {
public:

    int OpenUploadSource(const std::string& peerId, const std::string& fileGuid, const std::string& transformationGuid,
                         int* resolution, int kind, UploadSourceRecord& record) override;
    int ReadUploadData(IRefCounted* source, void* buffer, int& length) override;
    int CloseUploadSource(IRefCounted* source) override;
    int RetainDownloadSink(IRefCounted* dataObject) override;
    int OpenDownloadSink(const DownloadRecord& record, RefPtr<IRefCounted>& sink) override;
    int WriteDownloadData(IRefCounted* sink, const void* bytes, int length) override;
    void CloseDownloadSink(IRefCounted* sink, bool success) override;
    int OnMediaStreamRequest(const std::string& peerId, const std::string& streamId, const std::string& descriptor,
                             IncomingPeerStream* stream) override;

    // The pictures offered, by FileGUID.
    void AddPicture(const std::string& fileGuid, std::string bytes);

    // Switches.
    std::atomic<int> readLimit{0};         // each read gives at most this many bytes (0: as asked)
    std::atomic<bool> refuseRetain{false}; // RetainDownloadSink answers 13
    std::atomic<bool> refuseDownload{false};
    std::atomic<bool> refuseMedia{false};
    // Called before each read with the source's position, without any lock;
    // set before the transfer starts.
    std::function<void(std::size_t)> beforeRead;

    // Copies of the records so far.
    struct Download {
        DownloadRecord record;
        std::string bytes;
        std::optional<bool> success; // set once closed
    };
    std::vector<Download> Downloads();
    std::vector<RefPtr<IncomingPeerStream>> MediaStreams();
    // Upload sources opened so far and how many of them were closed.
    std::size_t UploadsOpened();
    std::size_t UploadsClosed();
    // The signature (`kind`) each opening was told, known file or not.
    std::vector<int> UploadSignatures();

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_pictures;
    std::vector<RefPtr<MemoryUpload>> m_uploads;
    std::vector<int> m_uploadSignatures;
    std::vector<RefPtr<PictureDownload>> m_downloads;
    std::vector<RefPtr<IncomingPeerStream>> m_media;
};

} // namespace tulk::test
