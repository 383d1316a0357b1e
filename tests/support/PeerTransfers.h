#pragma once

#include "core/live/RefCounted.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "tests/support/StreamPattern.h"
#include "tests/support/NullNetCore.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tulk::test {

class PeerClient;


// The peer client's transfers: pictures it offers are files in
// <home>/pictures named by FileGUID, pictures it receives land in
// <home>/downloads named by Token; media streams it receives are read on a
// thread of their own and hashed. Adds its commands to the client (listed
// in PeerTransfers.cpp) and reports with event lines. Switches provoke the
// faults: short reads, a refused download sink, a refused
// RetainDownloadSink. A "RequestImage" from a peer is answered with
// SendImage. Made as RefCountImpl<PeerTransfers>.
class PeerTransfers : public NullEventHandler {
public:
    PeerTransfers(PeerClient& client, std::filesystem::path home);
    ~PeerTransfers() override;

    // Ends the reader and writer threads: before the core shuts down, while
    // the core may still call this object.
    void Stop();

    // Adds the commands, installs itself as the client's transfer handler
    // and request hook.
    void Attach();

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

    // Answers a peer's "RequestImage" with SendImage.
    void OnRequest(const std::string& peerId, const ccm::message& request);

private:
    class Upload;
    class Download;
    class SendReport;

    std::string MakePicture(const std::vector<std::string>& args);
    std::string RequestImages(const std::vector<std::string>& args);
    std::string SetSwitch(const std::vector<std::string>& args);
    std::string SendMedia(const std::vector<std::string>& args);
    std::string CloseMedia(const std::vector<std::string>& args);
    std::string Upstream(const std::vector<std::string>& args);
    void ReadMedia(RefPtr<IncomingPeerStream> stream);
    RefPtr<IncomingPeerStream> FindMedia(const std::string& streamId);

    PeerClient& m_client;
    std::filesystem::path m_home;
    std::atomic<int> m_readLimit{0};
    std::atomic<bool> m_refuseSink{false};
    std::atomic<bool> m_refuseRetain{false};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::vector<RefPtr<IncomingPeerStream>> m_media;
    std::vector<std::thread> m_threads;
};

} // namespace tulk::test
