/*
 * Plays stream graphs on a thread of its own. Callers only post to the message queue: Run takes
 * each message and Handle turns it into a play, a button press, a seek, a reader notice or an
 * error. A graph comes in through Play, which points the reader's notices at the same queue, and
 * goes out through Drop, whatever the cause. The graph and reader pointers are used on the
 * player's thread alone and need no lock, while the strings that callers read are written under
 * m_mutex.
 */
#include "tests/support/HeadlessStreamPlayer.h"

#include "core/runtime/Log.h"
#include "core/threads/PPL_Thread.h"
#include "media/MediaStreamMgr.h"
#include "platform/QueueMessageTarget.h"

#include <chrono>
#include <cstdio>

using namespace platform;

namespace tulk::test {

namespace {

// The player's own messages, posted by the buttons to its thread.
constexpr std::uint32_t kButtonMessage = 1041;
constexpr std::uint32_t kSeekMessage = 1042;

// The reader filter of a graph, found by the interface it offers.
ComPtr<INetReaderStatus> FindReaderStatus(IGraphBuilder* graph)
{
    ComPtr<IEnumFilters> filters;
    if (graph->EnumFilters(filters.Out()) != S_OK)
        return {};
    for (;;) {
        ComPtr<IBaseFilter> filter;
        ULONG fetched = 0;
        // At the end of the list Next gives something other than S_OK, so a graph without such a
        // filter ends here with an empty pointer.
        if (filters->Next(1, filter.Out(), &fetched) != S_OK || fetched != 1)
            return {};
        ComPtr<INetReaderStatus> status;
        if (filter.As(IID_INetReaderStatus, status) == S_OK)
            return status;
    }
}

} // namespace

HeadlessStreamPlayer::HeadlessStreamPlayer() : m_window(std::make_shared<QueueMessageTarget>())
{
    // Started in the body, when every member Run uses has been initialised.
    m_thread = std::thread([this] { Run(); });
}

HeadlessStreamPlayer::~HeadlessStreamPlayer()
{
    // Set before Close, so that a wait ended by it finds the flag and Run leaves its loop instead
    // of waiting up to an hour again.
    m_closing = true;
    m_window->Close();
    m_thread.join();
    // Read without the lock, since the thread that writes it has been joined.
    if (!m_receivedCopy.empty())
        (void)std::remove(m_receivedCopy.c_str());
}

MessageTargetRef HeadlessStreamPlayer::Window() const
{
    return m_window;
}

void HeadlessStreamPlayer::Press(Button button)
{
    (void)m_window->Post(kButtonMessage, static_cast<std::uintptr_t>(button), 0);
}

void HeadlessStreamPlayer::Seek(std::int64_t position)
{
    (void)m_window->Post(kSeekMessage, 0, static_cast<std::uintptr_t>(position));
}

std::string HeadlessStreamPlayer::PlayingFile() const
{
    const std::lock_guard lock(m_mutex);
    return m_playing;
}

std::string HeadlessStreamPlayer::LastMessage() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastMessage;
}

void HeadlessStreamPlayer::Run()
{
    PPL_SetThreadName("HeadlessStreamPlayer");
    while (!m_closing) {
        if (const auto message = m_window->Wait(std::chrono::hours(1)))
            Handle(*message);
    }
    // Messages still queued go unhandled; their payloads free what they own.
    while (m_window->Wait(std::chrono::milliseconds(0))) {
    }
    // Done here rather than in the destructor, so that the graph is stopped and released on the
    // thread that ran it.
    Drop();
}

void HeadlessStreamPlayer::Handle(const Message& message)
{
    switch (message.id) {
    case CMediaStreamMgr::kPlayGraphMessage: {
        const auto* play = reinterpret_cast<const CMediaStreamMgr::PlayGraph*>(message.lParam);
        if (play && play->graph)
            Play(play->graph.Get(), play->fileGuid);
        break;
    }
    case CMediaStreamMgr::kStreamErrorMessage: {
        int status = 0;
        if (m_status)
            (void)m_status->GetStatus(&status);
        Drop(status == NetReaderClosedByPeer ? "This media stream has been cancelled by the remote peer."
                                             : "Error rendering file");
        break;
    }
    case kReaderNoticeMessage: {
        if (message.wParam == NetReaderComplete && message.lParam) {
            const std::lock_guard lock(m_mutex);
            if (!m_receivedCopy.empty())
                (void)std::remove(m_receivedCopy.c_str());
            m_receivedCopy = *reinterpret_cast<const std::string*>(message.lParam);
            break;
        }
        // The status is asked of the reader held now, not taken from the message. A late notice
        // from a graph already dropped therefore ends nothing while the current reader is still
        // streaming, or when there is none.
        int status = NetReaderStreaming;
        if (!m_status || message.wParam != NetReaderStatusChanged || m_status->GetStatus(&status) != S_OK
            || status == NetReaderStreaming)
            break;
        if (status == NetReaderClosedByPeer)
            Drop("This media stream has been cancelled by the remote peer.");
        else if (status == NetReaderFailed)
            Drop("Error rendering file");
        else
            Drop();
        break;
    }
    case kButtonMessage:
        DoPress(static_cast<Button>(message.wParam));
        break;
    case kSeekMessage:
        DoSeek(static_cast<std::int64_t>(message.lParam));
        break;
    default:
        break;
    }
}

void HeadlessStreamPlayer::DoPress(Button button)
{
    ComPtr<IMediaControl> control;
    if (!m_graph || m_graph.As(IID_IMediaControl, control) != S_OK)
        return;
    switch (button) {
    case Button::Play:
        (void)control->Run();
        break;
    case Button::Pause:
        (void)control->Pause();
        break;
    case Button::Stop:
        (void)control->Stop();
        break;
    case Button::Close:
        // No message is given, so LastMessage keeps whatever text it had.
        Drop();
        break;
    }
}

void HeadlessStreamPlayer::DoSeek(std::int64_t position)
{
    ComPtr<IMediaSeeking> seeking;
    if (!m_graph || m_graph.As(IID_IMediaSeeking, seeking) != S_OK)
        return;
    // Only the current position moves; the null pointer with AM_SEEKING_NoPositioning leaves the
    // stop position as it is. A position of 50000000 lies 5 seconds from the start.
    LONGLONG current = position;
    (void)seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

void HeadlessStreamPlayer::Play(IGraphBuilder* graph, const std::string& fileGuid)
{
    // The old graph goes first, so if the new one offers no IMediaControl, nothing plays
    // afterwards.
    Drop();
    ComPtr<IMediaControl> control;
    const ComPtr<IGraphBuilder> held = ComPtr<IGraphBuilder>::Share(graph);
    if (held.As(IID_IMediaControl, control) != S_OK)
        return;
    m_status = FindReaderStatus(graph);
    // Hooked up before the graph runs, so that notices from its very start reach the queue.
    if (m_status)
        (void)m_status->SetNotifyWindow(m_window, kReaderNoticeMessage);
    m_graph = held;
    {
        const std::lock_guard lock(m_mutex);
        // Set before Run, so that a failed start clears it again in Drop, together with setting
        // the error text.
        m_playing = fileGuid;
    }
    if (FAILED(control->Run()))
        Drop("Error rendering file");
}

void HeadlessStreamPlayer::Drop(const char* message)
{
    // Stopping comes before the lock is taken, so PlayingFile and the other readers are not held
    // up by a graph that is slow to stop.
    if (m_graph) {
        ComPtr<IMediaControl> control;
        if (m_graph.As(IID_IMediaControl, control) == S_OK)
            (void)control->Stop();
    }
    // Notices are switched off before the reference goes, because the reader may live on if
    // someone else still holds it.
    if (m_status)
        (void)m_status->SetNotifyWindow({}, 0);
    m_status = nullptr;
    m_graph = nullptr;
    if (message)
        PPL_LogPrint(2, "Media player: %s", message);
    // The message is set with the end of the playing, so that whoever sees
    // the player stopped also sees why.
    const std::lock_guard lock(m_mutex);
    m_playing.clear();
    // Without a message the earlier text stays: after an error and then a normal end, LastMessage
    // still gives the error.
    if (message)
        m_lastMessage = message;
}

std::string HeadlessStreamPlayer::ReceivedCopy() const
{
    const std::lock_guard lock(m_mutex);
    return m_receivedCopy;
}

} // namespace tulk::test
