#pragma once

#include "core/live/RefCounted.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CLiveOption;

// The book of the media streams this client serves to its peers, and the
// upload slots that decide whether a new request is served. Its book has a
// lock of its own, under which nothing else is called. Writing a file
// into a stream waits for the media engine: until then a writer function
// stands in, run on the stream's own thread.
class CMediaStreamMgr {
public:
    // Writes the file into the outbound stream; runs on "MediaWriterThreadProc".
    using Writer = std::function<void(const std::string& fileGuid, IRefCounted* stream)>;

    CMediaStreamMgr();
    // Waits for the writers still running.
    ~CMediaStreamMgr();
    CMediaStreamMgr(const CMediaStreamMgr&) = delete;
    CMediaStreamMgr& operator=(const CMediaStreamMgr&) = delete;

    // The per-user store holding "ActiveSlots" and "TotalSlots"; without one
    // there are no slots.
    void SetSettings(CLiveOption* settings) { m_settings.store(settings); }
    void SetWriter(Writer writer);

    bool HasStreamToPeer(const std::string& peerId) const;
    // Records the stream (a reference of its own) and starts its writer; the
    // record goes when the writer returns. True.
    bool StartMediaWriter(const std::string& fileGuid, const std::string& peerId, RefPtr<IRefCounted> stream);
    bool HasFreeSlot() const;
    std::uint32_t GetTotalSlots() const;

private:
    struct StreamEntry {
        std::string peer;
        std::string item;
        RefPtr<IRefCounted> outbound;
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::uint32_t Option(const char* name) const;
    // Joins the writer threads that have ended; under the lock.
    void ReapWorkers();

    std::atomic<CLiveOption*> m_settings{nullptr};
    mutable std::mutex m_mutex;
    Writer m_writer;
    std::map<std::string, StreamEntry> m_active;
    std::vector<Worker> m_workers;
};

// The process-wide manager, made on first use.
CMediaStreamMgr* GetMediaStreamMgr();
