/*
 * Runs a source filter whose output pins push samples from worker threads. Control methods post a
 * Command through CallWorker and block until the worker answers with Reply; m_request and m_reply,
 * guarded by m_mutex, work as a one-slot mailbox. Active starts the thread and sends Init, then
 * Pause, which enters the delivering loop; Inactive sends Exit and joins. Restart moves a live
 * stream by parking the worker inside a flush and sending Run afterwards.
 */
#include "platform/dshow/SourceStream.h"

namespace platform {

CSource::CSource(const CLSID& clsid, std::recursive_mutex* lock) : CBaseFilter(clsid, lock) {}

CSource::~CSource() = default;

int CSource::GetPinCount()
{
    return static_cast<int>(m_pins.size());
}

CBasePin* CSource::GetPin(int n)
{
    return n >= 0 && n < GetPinCount() ? m_pins[static_cast<std::size_t>(n)].get() : nullptr;
}

CSourceStream* CSource::AddPin(std::unique_ptr<CSourceStream> pin)
{
    const std::lock_guard guard(*m_lock);
    m_pins.push_back(std::move(pin));
    // The pointer is borrowed. It stays valid when the vector grows, because only the unique_ptr
    // moves, not the pin.
    return m_pins.back().get();
}

CSourceStream::CSourceStream(CSource* filter, std::recursive_mutex* lock, const std::u16string& name)
    : CBaseOutputPin(filter, lock, name)
{
}

CSourceStream::~CSourceStream()
{
    if (m_thread.joinable()) {
        (void)CallWorker(Command::Exit, true);
        m_thread.join();
    }
}

HRESULT CSourceStream::CheckMediaType(const CMediaType* type)
{
    // Ends at the first answer other than S_OK, so a GetMediaType override must finish its list
    // that way.
    for (int position = 0;; ++position) {
        CMediaType offered;
        if (GetMediaType(position, &offered) != S_OK)
            return S_FALSE;
        if (offered == *type)
            return S_OK;
    }
}

HRESULT CSourceStream::Active()
{
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    // Inactive joins the thread, which leaves it unjoinable, so the next activation starts a new
    // one.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { ThreadProc(); });
    hr = CallWorker(Command::Init);
    if (SUCCEEDED(hr))
        hr = CallWorker(Command::Pause);
    return hr;
}

HRESULT CSourceStream::Inactive()
{
    // The base goes first: its decommit frees a worker waiting for a buffer, which can then see
    // the Exit. WakeFill does the same for one waiting in FillBuffer.
    const HRESULT hr = CBaseOutputPin::Inactive();
    if (m_thread.joinable()) {
        (void)CallWorker(Command::Exit, true);
        m_thread.join();
    }
    return hr;
}

HRESULT CSourceStream::Restart(const std::function<void()>& reposition)
{
    if (!m_thread.joinable()) {
        reposition();
        return S_OK;
    }
    (void)DeliverBeginFlush();
    (void)Park();
    // The worker has left the delivering loop by now, so the position can change without a
    // FillBuffer running beside it.
    reposition();
    (void)DeliverEndFlush();
    return Resume();
}

HRESULT CSourceStream::Park()
{
    return m_thread.joinable() ? CallWorker(Command::Stop, true) : S_OK;
}

HRESULT CSourceStream::Resume()
{
    return m_thread.joinable() ? CallWorker(Command::Run) : S_OK;
}

HRESULT CSourceStream::CallWorker(Command command, bool wake)
{
    // Held for the whole exchange; a second caller could otherwise overwrite the request or take
    // this one's reply.
    const std::lock_guard call(m_callLock);
    std::unique_lock lock(m_mutex);
    m_request = command;
    // A reply left from the previous command would end the wait below at once.
    m_reply.reset();
    m_changed.notify_all();
    if (wake) {
        // The woken worker needs m_mutex to see the request, so WakeFill runs without it.
        lock.unlock();
        WakeFill();
        lock.lock();
    }
    m_changed.wait(lock, [this] { return m_reply.has_value(); });
    return *m_reply;
}

bool CSourceStream::CheckRequest(Command* command)
{
    // Only looks: the request stays posted until Reply, so the loop can leave it for ThreadProc to
    // take.
    const std::lock_guard guard(m_mutex);
    if (!m_request)
        return false;
    *command = *m_request;
    return true;
}

CSourceStream::Command CSourceStream::GetRequest()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_request.has_value(); });
    return *m_request;
}

void CSourceStream::Reply(HRESULT result)
{
    const std::lock_guard guard(m_mutex);
    m_request.reset();
    m_reply = result;
    m_changed.notify_all();
}

void CSourceStream::ThreadProc()
{
    (void)OnThreadCreate();
    for (;;) {
        const Command command = GetRequest();
        // Answered before the loop runs, or the caller would be blocked for as long as the stream
        // plays.
        Reply(S_OK);
        if (command == Command::Exit)
            break;
        if (command == Command::Pause || command == Command::Run)
            (void)DoBufferProcessingLoop();
    }
    (void)OnThreadDestroy();
}

HRESULT CSourceStream::DoBufferProcessingLoop()
{
    (void)OnThreadStartPlay();
    for (;;) {
        Command command;
        while (!CheckRequest(&command)) {
            IMediaSample* sample = nullptr;
            HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
            if (FAILED(hr)) {
                // Decommitted: the controlling thread is about to send a command.
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_request.has_value(); });
                continue;
            }
            hr = FillBuffer(sample);
            if (hr == S_OK) {
                hr = Deliver(sample);
                sample->Release();
                // Downstream's refusal ends the loop without an end of stream; the worker then
                // waits in GetRequest.
                if (hr != S_OK)
                    return S_OK;
            } else if (hr == S_FALSE) {
                sample->Release();
                (void)DeliverEndOfStream();
                return S_OK;
            } else {
                sample->Release();
                // A FillBuffer woken for a stop answers an error too; only a
                // failure nobody asked for is the graph's business.
                if (!CheckRequest(&command)) {
                    // The abort first, so that the end of the stream passed on
                    // does not complete the graph as if it had worked.
                    (void)m_filter->NotifyEvent(EC_ERRORABORT, hr, 0);
                    (void)DeliverEndOfStream();
                }
                return hr;
            }
        }
        // Run or Pause during delivery only needs an answer. Another command is left unanswered
        // here: ThreadProc picks it up and replies after the loop has ended, which is why Park
        // returns only once delivery has stopped.
        if (command == Command::Run || command == Command::Pause)
            Reply(S_OK);
        else
            return S_OK;
    }
}

} // namespace platform
