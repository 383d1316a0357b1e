#pragma once

#include "transfers/hosted/HostedMediaPreparer.h"
#include "transfers/hosted/HostedUploadRequest.h"
#include "transfers/hosted/HostedUploadTypes.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IHostedUploadHost;
class IHostedUploadSessionProgressCallback;
class IServerExchange;
class UploadSessionClient;

// One hosted upload from start to end, as a fixed run of steps: the server's
// capacity, the files' preparation, the inquiry which items the server
// wants, the invitation, the upload session and its PUTs. The first step
// that fails ends the run; a failed or cancelled run marks the invitation
// batch. Built, run once and destroyed on one thread, which every server
// exchange blocks.
class HostedUploadSession {
public:
    // A session for the capacity query alone.
    HostedUploadSession();
    // An upload of the files (by GUID, in the album's order). The callback
    // may be null; host and art serve the run and must outlive it.
    HostedUploadSession(const std::vector<std::string>& fileGuids, HostedUploadRequest request,
                        IHostedUploadSessionProgressCallback* callback, IHostedUploadHost* host,
                        BitmapResourceLoader art);
    ~HostedUploadSession();
    HostedUploadSession(const HostedUploadSession&) = delete;
    HostedUploadSession& operator=(const HostedUploadSession&) = delete;

    // 0 when the server takes every required variant, else 1.
    [[nodiscard]] int QueryUploadCapacity();
    const UploadCapacity& GetCapacity() const { return m_capacity; }
    // What Run answers for an upload that was cancelled.
    static constexpr int kCancelled = 4;
    // The whole upload: 0 done, kCancelled, else failed.
    [[nodiscard]] int Run();

    const std::vector<HostedUploadFileEntry>& Entries() const { return m_entries; }

    // Marks the request's invitation batch and its invitees as failed
    // ("1004" when the code is 4, cancelled, else "1003") and tells the host;
    // nothing without a known batch.
    static void ReportFailure(const HostedUploadRequest& request, IHostedUploadHost* host, int code);

private:
    int PrepareFiles();
    int SendUploadInquiry();
    int SendInviteUpload();
    int StartUploadSession();
    int UploadItems();
    bool UploadItem(const std::string& path, const std::string& itemId, double& rate);
    void Progress(int state, int index, int count, double rate);
    bool Cancelled();

    std::vector<HostedUploadFileEntry> m_entries;
    HostedUploadRequest m_request;
    IHostedUploadSessionProgressCallback* m_callback = nullptr;
    IHostedUploadHost* m_host = nullptr;
    HostedMediaPreparer m_preparer;
    std::unique_ptr<IServerExchange> m_exchange;
    std::unique_ptr<UploadSessionClient> m_client;
    UploadCapacity m_capacity;
    std::string m_tempFolder;
    std::string m_ticket;
    // Item id -> (file index, variant).
    std::map<std::string, std::pair<std::size_t, std::size_t>> m_items;
};
