#pragma once

#include "core/live/RefCounted.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "platform/MessageTarget.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/Interfaces.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CLiveOption;
class Clock;

// What the transfer dialog shows of a stream.
struct StreamSummary {
    std::string key;
    int kind = 0; // kWriterStream or kReaderStream
    std::string peer;
    std::string item; // the file's GUID
    double rate = 0;  // bytes per second when the summary was taken
};

// The book of the media streams between this client and its peers: writers
// serve a local file to a peer, each on a thread of its own that runs the
// file's sending graph; readers hand the playback graph of a received stream
// to the media player. It also keeps the upload slots, the history of ended
// streams and the writers' time-out. Its book has a lock of its own, under
// which nothing outside the book is called: streams are closed, contacts told
// and threads joined with it let go.
class CMediaStreamMgr {
public:
    static constexpr int kWriterStream = 1;
    static constexpr int kReaderStream = 2;

    // Sent to the player: play this graph (payload PlayGraph) or show that a
    // received stream could not be played (payload StreamError). The worker
    // waits until the player is done with the message (or it was dropped).
    static constexpr std::uint32_t kPlayGraphMessage = 1029;
    static constexpr std::uint32_t kStreamErrorMessage = 1030;
    class Delivery;
    struct PlayGraph {
        platform::ComPtr<platform::IGraphBuilder> graph;
        std::string fileGuid;
        std::shared_ptr<Delivery> delivery;
        ~PlayGraph();
    };
    struct StreamError {
        std::string fileGuid; // empty when the descriptor named none
        std::shared_ptr<Delivery> delivery;
        ~StreamError();
    };

    // The path a writer streams for the file at the profile's index text:
    // S_OK, or a failure that ends the stream.
    using SourceResolver = std::function<platform::HRESULT(const std::string& fileGuid,
                                                           const std::string& profileIndex, std::string& path)>;

    // Times writers by `clock`'s wall time; files are found in the profile's
    // database (ResolveWriterSource).
    explicit CMediaStreamMgr(Clock& clock);
    CMediaStreamMgr();
    // Closes every stream and joins every worker.
    ~CMediaStreamMgr();
    // The same at the end of a session, before the network core stops;
    // streams asked for meanwhile are refused, later ones served again.
    void StopAllStreams();
    CMediaStreamMgr(const CMediaStreamMgr&) = delete;
    CMediaStreamMgr& operator=(const CMediaStreamMgr&) = delete;

    // The per-user store holding "ActiveSlots", "TotalSlots",
    // "StreamWriterTimeout" and "ConnectionType"; without one there are no
    // slots.
    void SetSettings(CLiveOption* settings) { m_settings.store(settings); }
    void SetSourceResolver(SourceResolver resolver);
    // The media player's window, which gets the two messages.
    void SetPlayerWindow(platform::MessageTargetRef player);

    bool HasStreamToPeer(const std::string& peerId) const;
    // Records the writer stream and starts its worker, which takes a slot
    // while it runs. A worker that cannot start closes the stream, with no
    // entry and no slot: false.
    bool StartMediaWriter(const std::string& fileGuid, const std::string& peerId, RefPtr<OutgoingPeerStream> stream);
    // Records a received stream and starts its worker, which builds the
    // playback graph and hands it to the player; the entry ends when the
    // graph's reader is destroyed. False for a descriptor without a media
    // stream, or a worker that cannot start (nothing recorded).
    bool StartReader(RefPtr<IncomingPeerStream> stream, const std::string& descriptorXml, const std::string& peerId);

    bool HasFreeSlot() const;
    std::uint32_t GetTotalSlots() const;
    void IncrementActiveSlots();
    void DecrementActiveSlots();

    void SetStreamGraph(const std::string& key, platform::IUnknown* graph);
    // Closes the stream; its worker or its graph removes the entry.
    void StopStream(const std::string& key);
    // Moves the entry to the history; a key not active is ignored.
    void RemoveStream(const std::string& key);

    bool GetActiveStreamInfo(const std::string& key, StreamSummary& out) const;
    // A counted reference to a writer's running graph, for a view of its
    // state; false while it runs none, and for readers, whose graph the
    // player may be letting go of (the writer's worker clears its own under
    // the book's lock before letting go).
    bool GetWriterGraph(const std::string& key, platform::ComPtr<platform::IGraphBuilder>& graph) const;
    bool GetFinishedReaderInfo(const std::string& key, StreamSummary& out) const;
    bool GetFinishedWriterInfo(const std::string& key, StreamSummary& out) const;
    // Keys in key order, of the kinds whose bits are in the mask.
    void ListActiveStreams(std::vector<std::string>& out, int kindMask) const;
    // Readers' keys first, then writers'.
    void ListFinishedStreams(std::vector<std::string>& out, int kindMask) const;
    void ClearFinishedReaders();
    void ClearFinishedWriters();

    // Stops each writer that sent nothing for longer than
    // "StreamWriterTimeout" seconds, counting from its start while it has
    // sent nothing yet.
    void CheckWriterTimeouts();

private:
    struct StreamEntry {
        int kind = 0;
        platform::IUnknown* graph = nullptr; // not counted: the worker or player holds it
        RefPtr<IncomingPeerStream> inbound;
        RefPtr<OutgoingPeerStream> outbound;
        std::string peer;
        std::string item;
        std::int64_t started = 0; // wall seconds
    };
    // Shared with the readers' completion callbacks, which may outlive the
    // manager when a player keeps a graph.
    struct Book {
        mutable std::mutex mutex;
        std::map<std::string, StreamEntry> active;
        std::map<std::string, StreamSummary> finishedReaders;
        std::map<std::string, StreamSummary> finishedWriters;
        void Remove(const std::string& key);
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    struct ReaderCompletion;

    void WriterThreadBody(const std::string& key, const std::string& fileGuid, RefPtr<OutgoingPeerStream> stream);
    platform::HRESULT RenderToWriter(const std::string& key, const std::string& fileGuid,
                                     OutgoingPeerStream* stream);
    void ReaderThreadBody(const std::string& key, const std::string& descriptorXml,
                          RefPtr<IncomingPeerStream> stream);
    platform::HRESULT RenderFromReader(const std::string& key, IncomingPeerStream* stream,
                                       const std::string& fileGuid);
    // Starts a worker running `body`; false when the thread cannot start.
    bool StartWorker(const char* name, std::function<void()> body);
    // Sends the message to the player and waits until the player let go of
    // it, or the manager is being deleted; false when there is no player.
    template <class Payload>
    bool SendToPlayer(std::uint32_t id, std::unique_ptr<Payload> payload);
    std::uint32_t Option(const char* name, std::uint32_t fallback) const;
    std::int64_t WallSeconds() const;
    static StreamSummary Summarize(const std::string& key, const StreamEntry& entry);

    Clock& m_clock;
    std::atomic<CLiveOption*> m_settings{nullptr};
    std::shared_ptr<Book> m_book = std::make_shared<Book>();
    std::mutex m_mutex; // the slots' update, the workers, the player and the resolver
    std::condition_variable m_deliveries;
    bool m_stopping = false;
    std::vector<Worker> m_workers;
    std::vector<std::weak_ptr<Delivery>> m_pending; // messages the player still holds
    platform::MessageTargetRef m_player;
    SourceResolver m_resolver;
};

// The path of the file a writer streams: by the file record's DecodeState,
// the transcoded copy in the media file cache (2) or the file itself (3);
// E_FAIL for an unknown file, any other state or an empty path.
platform::HRESULT ResolveWriterSource(const std::string& fileGuid, const std::string& profileIndex,
                                      std::string& path);

// The process-wide manager, made once, on first use.
CMediaStreamMgr* GetMediaStreamMgr();
