/*
 * Runs each media stream to or from a peer on its own worker thread and tracks it under a
 * generated key, first as an active entry, then as a finished summary. A writer resolves a path,
 * builds a graph ending in the network sink and blocks until it is done. A reader builds a
 * playback graph, posts it to the player and waits until the payload is freed. StopStream closes
 * the peer stream, while Book::Remove moves the entry to the history. m_mutex guards workers,
 * player, resolver and pending deliveries, and the book's mutex guards the maps; neither is held
 * while a stream is closed.
 */
#include "media/MediaStreamMgr.h"

#include "core/runtime/Log.h"
#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "core/threads/Clock.h"
#include "core/threads/PPL_Thread.h"
#include "core/xml/XmlDocument.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "media/graphs/EncoderProfile.h"
#include "media/graphs/MediaGraphBuilder.h"
#include "media/graphs/StreamProfile.h"
#include "media/streaming/PeerStreamChannel.h"
#include "media/streaming/StreamPlaybackGraph.h"
#include "netcore/requests/ContactNotifications.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "protocol/StreamDescriptor.h"

#include <chrono>
#include <system_error>
#include <utility>

using namespace platform;

namespace {

// Seconds without a send before CheckWriterTimeouts closes a writer, used when
// "StreamWriterTimeout" is unset or there are no settings.
constexpr std::uint32_t kDefaultWriterTimeout = 60;
// These two must stay equal to kCopied and kAsIs in the transcode worker, which writes the
// DecodeState that ResolveWriterSource reads.
constexpr int kDecodeStateTranscoded = 2;
constexpr int kDecodeStateAsIs = 3;

} // namespace

// Ends when the player let go of the message, or when the manager gives up
// waiting because it is being deleted.
class CMediaStreamMgr::Delivery {
public:
    // May run twice for one delivery, once from StopAllStreams and once from the payload's
    // destructor; the second call changes nothing.
    void Finish()
    {
        {
            // The flag is set under the lock so that a waiter cannot test it as false and then
            // miss the notification.
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
    }
    // Returns at once when Finish came first, as it does for a payload freed before the sender
    // begins to wait.
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
};

CMediaStreamMgr::PlayGraph::~PlayGraph()
{
    // The delivery is null until SendToPlayer sets it, so a payload freed earlier signals nobody.
    // This body runs before the members are destroyed, so the worker can wake while the payload
    // still holds its graph reference.
    if (delivery)
        delivery->Finish();
}

CMediaStreamMgr::StreamError::~StreamError()
{
    if (delivery)
        delivery->Finish();
}

// The reader's completion callback's argument: the book may be gone by the
// time a player lets go of the graph.
struct CMediaStreamMgr::ReaderCompletion {
    // Weak, so a graph kept by a player does not keep the book alive; Run then finds nothing to
    // update.
    std::weak_ptr<Book> book;
    std::string key;

    static void Run(void* argument)
    {
        // Takes back the ownership that RenderFromReader released, so the argument is freed
        // whether or not the book still exists. A second call with the same argument would free it
        // twice.
        const std::unique_ptr<ReaderCompletion> self(static_cast<ReaderCompletion*>(argument));
        if (const std::shared_ptr<Book> book = self->book.lock())
            book->Remove(self->key);
    }
};

void CMediaStreamMgr::Book::Remove(const std::string& key)
{
    // The stream's rate is read without the book's lock: the stream takes the
    // network core's lock, under which the core calls the manager.
    // The entry leaves the active streams and joins the finished ones in one
    // step, so that no one sees a stream that is neither.
    StreamEntry ended;
    {
        const std::lock_guard lock(mutex);
        const auto it = active.find(key);
        if (it == active.end())
            return;
        ended = it->second; // holds the streams until the lock is let go
    }
    StreamSummary summary = Summarize(key, ended);
    const std::lock_guard lock(mutex);
    // Looked up again because the lock was let go for the summary, and the first iterator may be
    // stale by now.
    const auto it = active.find(key);
    if (it == active.end())
        return; // ended meanwhile by another caller
    active.erase(it);
    (ended.kind == kReaderStream ? finishedReaders : finishedWriters)[key] = std::move(summary);
}

// Writers use the database lookup until SetSourceResolver replaces it.
CMediaStreamMgr::CMediaStreamMgr(Clock& clock) : m_clock(clock), m_resolver(ResolveWriterSource) {}

CMediaStreamMgr::CMediaStreamMgr() : CMediaStreamMgr(Clock::Real()) {}

CMediaStreamMgr::~CMediaStreamMgr()
{
    // StopAllStreams ends by accepting work again, which is why the flag is set once more after
    // it.
    StopAllStreams();
    const std::lock_guard lock(m_mutex);
    m_stopping = true; // for good: the book goes with the manager
}

// The order matters: refuse new workers, release those waiting on the player, close the streams so
// that running graphs can end, and only then join. Joining any earlier could wait for a worker
// that nothing has told to finish.
void CMediaStreamMgr::StopAllStreams()
{
    std::vector<std::weak_ptr<Delivery>> pending;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        pending = std::move(m_pending);
    }
    // A worker waiting on a player that no longer pumps would never end.
    for (const auto& waiting : pending) {
        // A delivery whose sender has already returned has expired and is skipped.
        if (const auto delivery = waiting.lock())
            delivery->Finish();
    }
    // The keys are copied first because StopStream takes the book's lock itself, and that mutex is
    // not recursive.
    std::vector<std::string> keys;
    ListActiveStreams(keys, kWriterStream | kReaderStream);
    for (const std::string& key : keys)
        StopStream(key);
    std::vector<Worker> workers;
    {
        // The threads are taken out under the lock but joined without it: a writer's last step,
        // DecrementActiveSlots, may need m_mutex, so joining with it held would deadlock.
        const std::lock_guard lock(m_mutex);
        workers = std::move(m_workers);
    }
    for (Worker& worker : workers)
        worker.thread.join();
    // Readers whose graph a player still holds leave the book when the
    // player lets go; their streams are closed already.
    ClearFinishedReaders();
    ClearFinishedWriters();
    const std::lock_guard lock(m_mutex);
    m_stopping = false;
}

void CMediaStreamMgr::SetSourceResolver(SourceResolver resolver)
{
    // A writer that has already copied the old resolver in RenderToWriter goes on with that one.
    const std::lock_guard lock(m_mutex);
    m_resolver = std::move(resolver);
}

void CMediaStreamMgr::SetPlayerWindow(MessageTargetRef player)
{
    const std::lock_guard lock(m_mutex);
    m_player = std::move(player);
}

// Counts streams in both directions, and only active ones; the history is not searched.
bool CMediaStreamMgr::HasStreamToPeer(const std::string& peerId) const
{
    const std::lock_guard lock(m_book->mutex);
    for (const auto& [key, entry] : m_book->active) {
        if (entry.peer == peerId)
            return true;
    }
    return false;
}

bool CMediaStreamMgr::StartMediaWriter(const std::string& fileGuid, const std::string& peerId,
                                       RefPtr<OutgoingPeerStream> stream)
{
    if (!stream)
        return false;
    const std::string key = CreateGuidString();
    {
        // Entered before the worker starts. A quick worker would otherwise find no entry to
        // remove, and the one added after it would stay active for good.
        const std::lock_guard lock(m_book->mutex);
        m_book->active[key] = StreamEntry{kWriterStream, nullptr, nullptr, stream, peerId, fileGuid, WallSeconds()};
    }
    // The strings are captured by value because the caller's references may end before the thread
    // does. The bare this is valid because the destructor joins the workers.
    if (StartWorker("MediaWriterThreadProc", [this, key, fileGuid, stream] { WriterThreadBody(key, fileGuid, stream); }))
        return true;
    {
        const std::lock_guard lock(m_book->mutex);
        // Erased directly and not through Book::Remove, so a writer that never ran leaves no
        // summary in the history.
        m_book->active.erase(key);
    }
    (void)stream->Close();
    return false;
}

bool CMediaStreamMgr::StartReader(RefPtr<IncomingPeerStream> stream, const std::string& descriptorXml,
                                  const std::string& peerId)
{
    if (!stream)
        return false;
    // Parsed here to refuse a bad descriptor before anything is recorded and to get the file's
    // GUID for the entry; the worker parses the text again for itself.
    ccm::StreamDescriptor descriptor;
    try {
        LoadXmlFromString(descriptorXml, descriptor);
    } catch (const XMLBindingException&) {
        return false;
    }
    if (!descriptor.MediaStream)
        return false;
    const std::string key = CreateGuidString();
    {
        const std::lock_guard lock(m_book->mutex);
        m_book->active[key] = StreamEntry{kReaderStream, nullptr, stream, nullptr, peerId,
                                          descriptor.MediaStream->FileGUID, WallSeconds()};
    }
    if (StartWorker("MediaReaderThreadProc",
                    [this, key, descriptorXml, stream] { ReaderThreadBody(key, descriptorXml, stream); }))
        return true;
    const std::lock_guard lock(m_book->mutex);
    // As for a writer, no history is kept. The stream is not closed on this path, so the caller
    // still has it open.
    m_book->active.erase(key);
    return false;
}

bool CMediaStreamMgr::StartWorker(const char* name, std::function<void()> body)
{
    const std::lock_guard lock(m_mutex);
    // The check and the push_back below share one hold of the lock. StopAllStreams therefore
    // either finds the new worker in the list and joins it, or has set the flag in time for it to
    // be refused here.
    if (m_stopping)
        return false;
    // Workers that ended are joined here; the rest when the manager goes.
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        // The flag is set after the body has returned, so such a thread needs no lock of the
        // manager any more and joining it here, with m_mutex held, cannot deadlock.
        if (it->done->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
    // Shared between the thread and its Worker, because the Worker itself moves when the vector
    // grows and the thread could not keep a pointer into it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        m_workers.push_back(Worker{std::thread([name, body = std::move(body), done] {
                                       PPL_SetThreadName(name);
                                       body();
                                       done->store(true);
                                   }),
                                   done});
    } catch (const std::system_error&) {
        // std::thread throws this when the system cannot start a thread; no Worker has been added
        // then, and the caller takes its entry back.
        return false;
    }
    return true;
}

void CMediaStreamMgr::WriterThreadBody(const std::string& key, const std::string& fileGuid,
                                       RefPtr<OutgoingPeerStream> stream)
{
    // The slot is held from here to the end, whether rendering succeeds or fails. It is given back
    // only after the entry has left the active streams.
    IncrementActiveSlots();
    if (const HRESULT hr = RenderToWriter(key, fileGuid, stream.get()); FAILED(hr))
        PPL_LogPrint(3, "Error rendering to writer: %d\n", static_cast<int>(hr));
    (void)stream->Close();
    RemoveStream(key);
    DecrementActiveSlots();
}

HRESULT CMediaStreamMgr::RenderToWriter(const std::string& key, const std::string& fileGuid,
                                        OutgoingPeerStream* stream)
{
    SourceResolver resolver;
    {
        // Copied so that the resolver, which may query the database, runs with the lock let go.
        const std::lock_guard lock(m_mutex);
        resolver = m_resolver;
    }
    int index = -1;
    const EncoderProfile* profile = nullptr;
    if (CLiveOption* const settings = m_settings.load())
        profile = ChooseStreamProfile(*settings, index);
    if (!profile) {
        // No profile fits the connection: the smallest one's hints still
        // tell the viewer the rates.
        index = 0;
        profile = GetEncoderProfile(0);
    }
    std::string path;
    // The index text must be the one the transcode worker cached the copy under: both sides use
    // std::to_string, so profile 2 is looked up as "2". An empty resolver counts as a failure.
    HRESULT hr = resolver ? resolver(fileGuid, std::to_string(index), path) : E_FAIL;
    if (FAILED(hr))
        return hr;
    // A resolver may report success and still leave the path empty.
    if (path.empty())
        return E_FAIL;
    MediaGraphBuilder builder;
    // The channel takes the real clock, whichever clock the manager was given for its time-outs.
    if (FAILED(hr = builder.AttachNetworkSink(std::make_shared<PeerStreamChannel>(stream, Clock::Real()))))
        return hr;
    // A stream closed before the sink listened would leave the wait below
    // without an end.
    if (stream->GetState() != PeerStreamOpen)
        return E_ABORT;
    builder.SetUseAsfReader(true);
    // The steps run left to right and stop at the first failure, whose code stays in hr. The
    // profile has to be set before the graph is built, and the graph built before the sink
    // streams.
    if (FAILED(hr = builder.SetEncoderProfile(profile, false)) || FAILED(hr = builder.BuildFromSource(path))
        || FAILED(hr = builder.StartSinkStreaming()))
        return hr;
    ComPtr<IGraphBuilder> graph;
    if (FAILED(hr = builder.GetGraph(graph.Out())))
        return hr;
    ComPtr<IMediaControl> control;
    if (graph.As(IID_IMediaControl, control) != S_OK)
        return E_FAIL;
    // The entry holds this pointer uncounted, so it is valid only while the local graph reference
    // lives; it is set before Run so that a view can query the graph as it runs.
    SetStreamGraph(key, graph.Get());
    // Waits only after a successful Run, as a graph that never started might never finish. Stop
    // follows in both cases.
    if (SUCCEEDED(hr = control->Run()))
        builder.WaitUntilDone();
    (void)control->Stop();
    // Cleared before the local reference goes, so GetWriterGraph cannot reach a graph that has
    // been freed.
    SetStreamGraph(key, nullptr);
    return hr;
}

void CMediaStreamMgr::ReaderThreadBody(const std::string& key, const std::string& descriptorXml,
                                       RefPtr<IncomingPeerStream> stream)
{
    ccm::StreamDescriptor descriptor;
    std::string fileGuid;
    // Stays a failure when the descriptor has no media stream or does not parse, so both cases
    // take the error path below.
    HRESULT hr = E_FAIL;
    try {
        LoadXmlFromString(descriptorXml, descriptor);
        if (descriptor.MediaStream) {
            fileGuid = descriptor.MediaStream->FileGUID;
            hr = RenderFromReader(key, stream.get(), fileGuid);
        }
    } catch (const XMLBindingException&) {
        PPL_LogPrint(3, "Error rendering from reader: XMLBindingException\n");
    }
    // On success the entry stays active; the reader's completion callback removes it once the
    // player has let go of the graph.
    if (SUCCEEDED(hr))
        return;
    PPL_LogPrint(3, "Error rendering from reader: %d\n", static_cast<int>(hr));
    auto error = std::make_unique<StreamError>();
    error->fileGuid = fileGuid;
    (void)SendToPlayer(kStreamErrorMessage, std::move(error));
    // The sender would otherwise go on filling a stream nobody reads.
    StopStream(key);
    // RenderFromReader can fail only before its completion callback is in place, so no callback
    // would remove this entry.
    RemoveStream(key);
}

HRESULT CMediaStreamMgr::RenderFromReader(const std::string& key, IncomingPeerStream* stream,
                                          const std::string& fileGuid)
{
    StreamPlaybackGraph playback;
    HRESULT hr = playback.Build(stream);
    if (FAILED(hr))
        return hr;
    // A stream that arrives whole is kept, so the next play is local.
    playback.Reader()->KeepCompleteCopy();
    ComPtr<IGraphBuilder> graph;
    if (FAILED(hr = playback.GetGraph(graph.Out())))
        return hr;
    auto completion = std::make_unique<ReaderCompletion>(ReaderCompletion{m_book, key});
    // Ownership is released only after this succeeds; on failure the unique_ptr still frees the
    // argument.
    if (FAILED(hr = playback.SetCompletionCallback(&ReaderCompletion::Run, completion.get())))
        return hr;
    (void)completion.release(); // the reader frees it when it calls it
    SetStreamGraph(key, graph.Get());
    auto play = std::make_unique<PlayGraph>();
    play->graph = graph;
    play->fileGuid = fileGuid;
    // Without a player nobody plays it: the graph goes with this thread and
    // the stream is closed.
    if (!SendToPlayer(kPlayGraphMessage, std::move(play)))
        StopStream(key);
    return S_OK;
}

template <class Payload>
bool CMediaStreamMgr::SendToPlayer(std::uint32_t id, std::unique_ptr<Payload> payload)
{
    // Ties the worker to the payload's lifetime: the worker sleeps on this object until the
    // payload's destructor or StopAllStreams finishes it.
    auto delivery = std::make_shared<Delivery>();
    MessageTargetRef player;
    {
        const std::lock_guard lock(m_mutex);
        // Checking the flag and registering the delivery under one lock means StopAllStreams
        // either finds the delivery and releases it, or the send is refused here. No worker is
        // left waiting unseen.
        if (m_stopping)
            return false;
        player = m_player;
        m_pending.push_back(delivery);
    }
    payload->delivery = delivery;
    const bool sent = PostMessage(player, id, 1, std::move(payload));
    // The payload finishes the delivery when it is freed: handled, dropped or
    // refused.
    delivery->Wait();
    const std::lock_guard lock(m_mutex);
    // Drops the entries of sends that have returned. This call's own delivery is still held by the
    // local pointer, so its entry goes with a later send or with StopAllStreams.
    std::erase_if(m_pending, [](const std::weak_ptr<Delivery>& waiting) { return waiting.expired(); });
    return sent;
}

bool CMediaStreamMgr::HasFreeSlot() const
{
    // With 2 of 3 slots active there is room, with 3 of 3 there is none. Without settings both
    // sides are 0, and 0 < 0 refuses.
    return Option("ActiveSlots", 0) < Option("TotalSlots", 0);
}

std::uint32_t CMediaStreamMgr::GetTotalSlots() const
{
    return Option("TotalSlots", 0);
}

void CMediaStreamMgr::IncrementActiveSlots()
{
    if (CLiveOption* const settings = m_settings.load()) {
        // Reading, adding and writing back happen under one lock, or two writers starting together
        // could both store the same count. Contacts are told after it is released.
        const std::lock_guard lock(m_mutex);
        settings->SetDWORD("ActiveSlots", Option("ActiveSlots", 0) + 1, false);
    }
    NotifyContactsSlotCount();
}

void CMediaStreamMgr::DecrementActiveSlots()
{
    if (CLiveOption* const settings = m_settings.load()) {
        const std::lock_guard lock(m_mutex);
        // Kept at 0: a count wrapped round would refuse every request.
        const std::uint32_t active = Option("ActiveSlots", 0);
        // From 0, unsigned subtraction would give 4294967295, which HasFreeSlot would take as
        // full.
        settings->SetDWORD("ActiveSlots", active > 0 ? active - 1 : 0, false);
    }
    NotifyContactsSlotCount();
}

void CMediaStreamMgr::SetStreamGraph(const std::string& key, IUnknown* graph)
{
    const std::lock_guard lock(m_book->mutex);
    // A key that is no longer active is ignored, so a worker may clear its graph after the entry
    // has gone.
    if (const auto it = m_book->active.find(key); it != m_book->active.end())
        it->second.graph = graph;
}

void CMediaStreamMgr::StopStream(const std::string& key)
{
    RefPtr<IncomingPeerStream> inbound;
    RefPtr<OutgoingPeerStream> outbound;
    {
        const std::lock_guard lock(m_book->mutex);
        const auto it = m_book->active.find(key);
        if (it == m_book->active.end())
            return;
        // The counted references keep the streams alive once the lock is released, even if the
        // entry is removed before Close is called.
        inbound = it->second.inbound;
        outbound = it->second.outbound;
    }
    if (inbound)
        (void)inbound->Close();
    if (outbound)
        (void)outbound->Close();
}

void CMediaStreamMgr::RemoveStream(const std::string& key)
{
    m_book->Remove(key);
}

StreamSummary CMediaStreamMgr::Summarize(const std::string& key, const StreamEntry& entry)
{
    // An entry holds a stream in one direction only; with neither the rate stays 0.
    double rate = 0;
    if (entry.inbound)
        rate = entry.inbound->GetRate();
    else if (entry.outbound)
        rate = entry.outbound->GetRate();
    return StreamSummary{key, entry.kind, entry.peer, entry.item, rate};
}

bool CMediaStreamMgr::GetActiveStreamInfo(const std::string& key, StreamSummary& out) const
{
    StreamEntry entry;
    {
        const std::lock_guard lock(m_book->mutex);
        const auto it = m_book->active.find(key);
        if (it == m_book->active.end())
            return false;
        entry = it->second;
    }
    out = Summarize(key, entry); // outside the lock, as in Book::Remove
    return true;
}

bool CMediaStreamMgr::GetWriterGraph(const std::string& key, ComPtr<IGraphBuilder>& graph) const
{
    const std::lock_guard lock(m_book->mutex);
    const auto it = m_book->active.find(key);
    if (it == m_book->active.end() || it->second.kind != kWriterStream || !it->second.graph)
        return false;
    // Called with the book's lock held, so the worker cannot clear and release the graph between
    // the check above and the new reference.
    return it->second.graph->QueryInterface(IID_IGraphBuilder, graph.OutVoid()) == S_OK;
}

bool CMediaStreamMgr::GetFinishedReaderInfo(const std::string& key, StreamSummary& out) const
{
    const std::lock_guard lock(m_book->mutex);
    const auto it = m_book->finishedReaders.find(key);
    if (it == m_book->finishedReaders.end())
        return false;
    out = it->second;
    return true;
}

bool CMediaStreamMgr::GetFinishedWriterInfo(const std::string& key, StreamSummary& out) const
{
    const std::lock_guard lock(m_book->mutex);
    const auto it = m_book->finishedWriters.find(key);
    if (it == m_book->finishedWriters.end())
        return false;
    out = it->second;
    return true;
}

// Appends to the vector without clearing it. The kinds are bits: a mask of 1 lists writers, 2
// readers and 3 both.
void CMediaStreamMgr::ListActiveStreams(std::vector<std::string>& out, int kindMask) const
{
    const std::lock_guard lock(m_book->mutex);
    for (const auto& [key, entry] : m_book->active) {
        if ((entry.kind & kindMask) != 0)
            out.push_back(key);
    }
}

void CMediaStreamMgr::ListFinishedStreams(std::vector<std::string>& out, int kindMask) const
{
    const std::lock_guard lock(m_book->mutex);
    if ((kindMask & kReaderStream) != 0) {
        for (const auto& [key, summary] : m_book->finishedReaders)
            out.push_back(key);
    }
    if ((kindMask & kWriterStream) != 0) {
        for (const auto& [key, summary] : m_book->finishedWriters)
            out.push_back(key);
    }
}

void CMediaStreamMgr::ClearFinishedReaders()
{
    const std::lock_guard lock(m_book->mutex);
    m_book->finishedReaders.clear();
}

void CMediaStreamMgr::ClearFinishedWriters()
{
    const std::lock_guard lock(m_book->mutex);
    m_book->finishedWriters.clear();
}

void CMediaStreamMgr::CheckWriterTimeouts()
{
    struct Writer {
        std::string key;
        RefPtr<OutgoingPeerStream> stream;
        std::int64_t started;
    };
    // Copied out so that the send times are read and the streams closed with the book's lock
    // released.
    std::vector<Writer> writers;
    {
        const std::lock_guard lock(m_book->mutex);
        for (const auto& [key, entry] : m_book->active) {
            if (entry.outbound)
                writers.push_back(Writer{key, entry.outbound, entry.started});
        }
    }
    const std::int64_t timeout = Option("StreamWriterTimeout", kDefaultWriterTimeout);
    const std::int64_t now = WallSeconds();
    for (const Writer& writer : writers) {
        // A writer that has sent nothing yet counts from its start.
        const std::int64_t last = std::max(writer.stream->GetLastSendTime(), writer.started);
        // With a time-out of 60 and a last send at second 1000, the writer survives second 1060
        // and is stopped at 1061. StopStream only closes it; the worker then ends and removes the
        // entry.
        if (now - last > timeout)
            StopStream(writer.key);
    }
}

// Takes no lock, so the slot methods can call it while they hold m_mutex.
std::uint32_t CMediaStreamMgr::Option(const char* name, std::uint32_t fallback) const
{
    std::uint32_t value = fallback;
    if (CLiveOption* const settings = m_settings.load())
        (void)settings->GetDWORD(name, value); // unset: the fallback
    return value;
}

std::int64_t CMediaStreamMgr::WallSeconds() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock.WallNow().time_since_epoch()).count();
}

HRESULT ResolveWriterSource(const std::string& fileGuid, const std::string& profileIndex, std::string& path)
{
    std::string filePath;
    CT_FileInfo record;
    // The record's GUID is tested as well as the return values, so a record left blank counts as
    // an unknown file.
    if (!DB_GetFilenameFromGuid(fileGuid, filePath) || !DB_GetFileInfo(fileGuid, &record)
        || record.FileGUID.GetValue().empty())
        return E_FAIL;
    switch (record.DecodeState.GetValue()) {
    case kDecodeStateTranscoded: {
        std::string key;
        // Made with the same arguments as the transcode worker's key, the index text and -1; a
        // different key would miss the copy it stored.
        MediaFileCache_MakeStreamKey(key, profileIndex, -1);
        if (MediaFileCache_GetFilePath(fileGuid, record.Date.GetValue(), key, path) != 1)
            return E_FAIL;
        break;
    }
    case kDecodeStateAsIs:
        path = filePath;
        break;
    // Covers files still waiting for the transcode worker (1) and those it failed on (4), which
    // have nothing to stream.
    default:
        return E_FAIL;
    }
    return path.empty() ? E_FAIL : S_OK;
}

CMediaStreamMgr* GetMediaStreamMgr()
{
    // Construction is thread-safe by the language's rule for local statics. The destructor runs at
    // normal process exit and closes and joins whatever is still running.
    static CMediaStreamMgr manager;
    return &manager;
}
