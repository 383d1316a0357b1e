#include "ui/account/player/MediaPlayback.h"

#include "core/text/PlayerStringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "platform/com/WideText.h"
#include "protocol/CcmMessage.h"
#include "platform/dshow/SystemFilters.h"
#include "ui/account/player/IMediaPlayerView.h"
#include "ui/account/player/PlayerCommands.h"
#include "ui/account/player/PlayerGraphBuilder.h"

#include <algorithm>

using namespace platform;

namespace {

// The title while a buffering source cannot tell how much it holds.
constexpr const char* kBufferQueryFailedText = "PLATZ!!!";

// The video window's style as a child of the view.
constexpr LONG kVideoWindowStyle = 0x46000000; // WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN

struct Hms {
    int hours;
    int minutes;
    int seconds;
};

// Hours, minutes and seconds of a time in milliseconds, whole seconds.
Hms HmsOf(std::int64_t milliseconds)
{
    const std::int64_t total = milliseconds / 1000;
    return {static_cast<int>(total / 3600), static_cast<int>(total / 60 % 60), static_cast<int>(total % 60)};
}

std::string TitleText(const std::string& name)
{
    std::string text;
    if (!LoadFormatString(text, IDS_PLAYER_TITLE, name.c_str()))
        text = name;
    return text;
}

std::string BufferingText(int percent)
{
    std::string text;
    (void)LoadFormatString(text, IDS_PLAYER_BUFFERING, percent);
    return text;
}

// The part of a path or title after its last folder separator.
std::string FilePart(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

MediaPlayback::MediaPlayback(IMediaPlayerView& view, Clock& clock, int volume)
    : m_view(view), m_clock(clock), m_volume(std::clamp(volume, kVolumeMin, kVolumeMax))
{
}

MediaPlayback::~MediaPlayback()
{
    (void)ClosePlayback(false);
}

void MediaPlayback::Forget()
{
    m_localPath.clear();
    m_localName.clear();
    m_fileGuid.clear();
    m_prepared.Reset();
}

HRESULT MediaPlayback::OpenLocalFile(const std::string& path, const std::string& name)
{
    Forget();
    const HRESULT hr = ClosePlayback(true);
    if (FAILED(hr))
        return hr;
    m_localPath = path;
    m_localName = name;
    m_networkStream = false;
    return m_adExpected ? m_view.RequestAdPackage() : StartPlayback();
}

HRESULT MediaPlayback::OpenStream(IGraphBuilder* graph, const std::string& fileGuid, bool networkStream)
{
    Forget();
    const HRESULT hr = ClosePlayback(true);
    if (FAILED(hr))
        return hr;
    m_prepared = ComPtr<IGraphBuilder>::Share(graph);
    m_networkStream = networkStream;
    m_fileGuid = fileGuid;
    return m_adExpected ? m_view.RequestAdPackage() : StartPlayback();
}

HRESULT MediaPlayback::StartPlayback()
{
    if (m_prepared)
        return AttachGraph(m_prepared.Get());
    if (!m_localPath.empty())
        return RenderFile(m_localPath);
    return E_FAIL;
}

HRESULT MediaPlayback::RenderFile(const std::string& path)
{
    ComPtr<IGraphBuilder> graph;
    HRESULT hr = CreateFilterGraph(m_clock, IID_IGraphBuilder, graph.OutVoid());
    if (FAILED(hr))
        return hr;
    std::u16string wide;
    if (!Utf8ToUtf16(path, wide))
        return E_INVALIDARG;
    hr = player_graph::BuildGraphForFile(wide, graph.Get());
    if (FAILED(hr))
        return hr;
    m_title = m_localName.empty() ? player_graph::DisplayName(path) : m_localName;
    m_view.ShowTitle(TitleText(m_title));
    return AttachGraph(graph.Get());
}

HRESULT MediaPlayback::AttachGraph(IGraphBuilder* graph)
{
    if (!graph)
        return E_POINTER;
    // The graph may be the prepared one, which the close below keeps.
    const ComPtr<IGraphBuilder> held = ComPtr<IGraphBuilder>::Share(graph);
    HRESULT hr = ClosePlayback(false);
    if (FAILED(hr))
        return hr;
    m_graph = held;
    (void)m_graph.As(IID_IMediaControl, m_control);
    (void)m_graph.As(IID_IMediaEventEx, m_events);
    (void)m_graph.As(IID_IVideoWindow, m_videoWindow);
    (void)m_graph.As(IID_IBasicAudio, m_basicAudio);
    (void)m_graph.As(IID_IBasicVideo, m_basicVideo);
    (void)m_graph.As(IID_IMediaSeeking, m_seeking);
    if (!m_control || !m_events || !m_seeking || (!m_basicAudio && !m_basicVideo) || (m_basicVideo && !m_videoWindow)) {
        (void)ClosePlayback(false);
        return E_NOINTERFACE;
    }
    (void)m_events->SetNotifyWindow(m_view.NotifyTarget(), player::kMsgGraphEvent, 0);
    (void)m_events->CancelDefaultHandling(EC_STATE_CHANGE);
    if (m_videoWindow) {
        (void)m_videoWindow->put_Owner(m_view.ViewHandle());
        (void)m_videoWindow->put_MessageDrain(m_view.DrainHandle());
        (void)m_videoWindow->put_WindowStyle(kVideoWindowStyle);
        m_view.SetVideoWindow(m_videoWindow.Get());
        m_view.ShowVideo(true);
    }
    ComPtr<IAMGraphStreams> streams;
    if (SUCCEEDED(m_graph.As(IID_IAMGraphStreams, streams))) {
        hr = streams->SyncUsingStreamOffset(1);
        if (FAILED(hr))
            return hr;
    }
    if (SUCCEEDED(player_graph::FindStreamSource(m_graph.Get(), m_streamSource.Out()))) {
        hr = m_streamSource->SetNotifyWindow(m_view.NotifyTarget(), player::kMsgStreamNotice);
        if (FAILED(hr))
            return hr;
    }
    if (m_view.ShouldResizePlayer())
        m_view.ZoomToVideo();
    else
        m_view.FitVideo(false);
    SetVolume(m_volume);
    if (m_networkStream)
        return BeginBuffering();
    TogglePlayPause();
    return S_OK;
}

HRESULT MediaPlayback::ClosePlayback(bool clearSponsor)
{
    m_view.ClearAdvertisement();
    m_view.ShowVideo(false);
    m_view.SetVideoWindow(nullptr);
    m_view.SetSeekRange(0, 1);
    m_view.SetSeekPos(0);
    m_view.KillTimer(player::kTimerPosition);
    m_view.KillTimer(player::kTimerAdvertisement);
    if (m_buffering)
        StopBuffering();
    if (m_streamSource) {
        (void)m_streamSource->SetNotifyWindow({}, 0);
        m_streamSource.Reset();
    }
    m_state = Stopped;
    if (m_control)
        (void)m_control->Stop();
    if (m_events)
        (void)m_events->SetNotifyWindow({}, 0, 0);
    m_control.Reset();
    m_events.Reset();
    m_videoWindow.Reset();
    m_basicAudio.Reset();
    m_basicVideo.Reset();
    m_seeking.Reset();
    m_graph.Reset();
    if (clearSponsor)
        m_view.ClearSponsor();
    m_view.SetCurrentTime(0, 0, 0);
    m_view.SetTotalTime(0, 0, 0);
    return S_OK;
}

void MediaPlayback::OnStreamReply(int result, const ccm::message* reply)
{
    if (result != 0) {
        CloseWithText(LoadStringResource(IDS_PLAYER_RENDER_ERROR).value_or(""));
        return;
    }
    const ccm::ACK* ack = reply && reply->response ? reply->response->Get<ccm::ACK>() : nullptr;
    if (!ack || ack->Errors.empty())
        return; // the stream comes with its own message
    // 1009: the owner has no free media connection.
    const bool busy = ack->Errors.front() && ack->Errors.front()->ErrorCode == 1009;
    CloseWithText(LoadStringResource(busy ? IDS_PLAYER_NO_CONNECTIONS : IDS_PLAYER_RENDER_ERROR).value_or(""));
}

void MediaPlayback::OnStreamFailed()
{
    int status = 0;
    const bool cancelled = m_streamSource && SUCCEEDED(m_streamSource->GetStatus(&status))
        && status == NetReaderClosedByPeer;
    CloseWithText(LoadStringResource(cancelled ? IDS_PLAYER_STREAM_CANCELLED : IDS_PLAYER_RENDER_ERROR).value_or(""));
}

void MediaPlayback::CloseWithText(const std::string& text)
{
    Forget();
    (void)ClosePlayback(true);
    m_view.ShowTitle(text);
}

void MediaPlayback::RestartPositionTimer()
{
    m_view.KillTimer(player::kTimerPosition);
    m_view.StartTimer(player::kTimerPosition, player::kTimerPeriodMs);
}

void MediaPlayback::StopBuffering()
{
    m_view.KillTimer(player::kTimerBuffering);
    m_buffering = false;
}

void MediaPlayback::TogglePlayPause()
{
    if (!m_control)
        return;
    if (m_state == Running) {
        (void)m_control->Pause();
        m_state = Paused;
    } else {
        (void)m_control->Run();
        m_state = Running;
    }
    RestartPositionTimer();
}

void MediaPlayback::StopPlayback()
{
    if (m_state == Stopped)
        return;
    m_view.KillTimer(player::kTimerPosition);
    if (m_buffering)
        StopBuffering();
    m_state = Stopped;
    if (m_control)
        (void)m_control->Stop();
    if (m_seeking) {
        LONGLONG start = 0;
        (void)m_seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    m_view.SetSeekPos(0);
    if (m_control)
        (void)m_control->StopWhenReady();
    const std::string shown = m_localName.empty() ? FilePart(m_localPath) : m_localName;
    m_view.ShowTitle(TitleText(m_localPath.empty() ? m_title : shown));
    m_view.SetCurrentTime(0, 0, 0);
}

void MediaPlayback::Seek(int positionMs, bool endOfTracking)
{
    LONGLONG position = static_cast<LONGLONG>(positionMs) * MILLISECONDS;
    if (!m_seekInProgress) {
        m_seekInProgress = true;
        if (m_control && !m_networkStream) {
            m_savedState = m_state;
            (void)m_control->Pause();
        }
    }
    if (!m_networkStream && m_seeking)
        (void)m_seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    if (!endOfTracking)
        return;
    m_seekInProgress = false;
    if (m_networkStream) {
        if (m_seeking)
            (void)m_seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                          AM_SEEKING_NoPositioning);
    } else if (m_control) {
        if (m_savedState == Stopped)
            (void)m_control->Stop();
        else if (m_savedState == Running)
            (void)m_control->Run();
    }
}

void MediaPlayback::StepSeek(int direction)
{
    if (m_state != Running)
        return;
    const IMediaPlayerView::SeekSlider slider = m_view.Seek();
    Seek(StepSeekTarget(slider.position, slider.minimum, slider.maximum, direction), true);
}

int MediaPlayback::StepSeekTarget(int position, int minimum, int maximum, int direction)
{
    // Half is added before the truncation toward zero in both directions,
    // so a step back is a little shorter.
    const int step = static_cast<int>((maximum - minimum) * (1.0 / 30.0) * direction + 0.5);
    return std::clamp(position + step, minimum, maximum);
}

void MediaPlayback::SetVolume(int volume)
{
    m_volume = std::clamp(volume, kVolumeMin, kVolumeMax);
    if (m_basicAudio) {
        if (m_view.IsMuted() || m_volume == kVolumeMin) {
            (void)m_basicAudio->put_Volume(kVolumeSilent);
        } else {
            // A square law over the slider's scale, so the slider's middle
            // is a quarter of the way down in decibels.
            const std::int64_t square = static_cast<std::int64_t>(m_volume) * m_volume;
            (void)m_basicAudio->put_Volume(static_cast<LONG>(square / kVolumeMin));
        }
    }
    m_view.SetVolumePos(m_volume);
}

void MediaPlayback::OnWheel(int delta)
{
    SetVolume(m_volume + delta / 120 * 100);
}

void MediaPlayback::ToggleMute()
{
    m_view.ToggleMute();
    SetVolume(m_volume);
}

bool MediaPlayback::IsSeekable() const
{
    if (!m_seeking || m_state == Stopped)
        return false;
    DWORD capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration;
    return m_seeking->CheckCapabilities(&capabilities) == S_OK
        && capabilities == (AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration);
}

HRESULT MediaPlayback::BeginBuffering()
{
    if (m_state == Paused)
        return S_OK;
    if (m_control)
        (void)m_control->Pause();
    m_state = Paused;
    RestartPositionTimer();
    m_view.StartTimer(player::kTimerBuffering, player::kTimerPeriodMs);
    m_view.ShowTitle(BufferingText(0));
    m_buffering = true;
    m_view.RefreshControlBar();
    return S_OK;
}

void MediaPlayback::OnGraphEvent()
{
    if (!m_events)
        return;
    LONG code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    while (m_events && m_events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
        if (code == EC_VIDEO_SIZE_CHANGED) {
            m_view.FitVideo(false);
        } else if (code == EC_STATE_CHANGE) {
            m_state = static_cast<int>(param1);
            m_view.RefreshControlBar();
        }
        (void)m_events->FreeEventParams(code, param1, param2);
    }
}

void MediaPlayback::OnStreamNotice(std::uintptr_t code, const std::string& path)
{
    if (code == NetReaderStarving) {
        if (m_state == Running)
            (void)BeginBuffering();
    } else if (code == NetReaderStatusChanged) {
        int status = 0;
        if (m_streamSource && SUCCEEDED(m_streamSource->GetStatus(&status)) && status != NetReaderStreaming)
            (void)PostMessage(m_view.NotifyTarget(), player::kMsgStreamFailed, 0, 0);
    } else if (code == NetReaderComplete) {
        if (!m_fileGuid.empty() && !path.empty())
            m_view.KeepReceivedCopy(m_fileGuid, path);
    }
}

void MediaPlayback::OnPositionTimer()
{
    if (!m_seeking)
        return;
    LONGLONG duration = 0;
    if (FAILED(m_seeking->GetDuration(&duration)))
        return;
    const std::int64_t durationMs = duration / MILLISECONDS;
    const Hms total = HmsOf(durationMs + 500); // rounded to the second
    m_view.SetTotalTime(total.hours, total.minutes, total.seconds);
    LONGLONG current = 0;
    if (FAILED(m_seeking->GetCurrentPosition(&current)))
        return;
    const std::int64_t currentMs = current / MILLISECONDS;
    const bool dragging = m_view.Seek().dragging;
    if (current < duration) {
        if (!dragging) {
            m_view.SetSeekRange(0, static_cast<int>(durationMs));
            m_view.SetSeekPos(static_cast<int>(currentMs));
        }
        // The seconds played, as the picture's own clock counts them: rounded,
        // the time would show a second half a second before the picture
        // reaches it.
        const Hms now = HmsOf(currentMs);
        m_view.SetCurrentTime(now.hours, now.minutes, now.seconds);
    } else if (!dragging) {
        StopPlayback();
        m_view.RestartControlBarTimer();
    }
}

void MediaPlayback::OnBufferingTimer()
{
    if (!m_streamSource) {
        StopBuffering();
        return;
    }
    if (m_streamSource->IsBufferReady() != S_OK) {
        int target = 1;
        int buffered = 0;
        // A source that cannot say how far it is gets the player's notice
        // and buffers on; a target of 0 is 0 %.
        if (FAILED(m_streamSource->GetBufferTarget(&target)) || FAILED(m_streamSource->GetBufferedBytes(&buffered))) {
            m_view.ShowTitle(kBufferQueryFailedText);
            return;
        }
        const int percent = target > 0 ? static_cast<int>(static_cast<std::int64_t>(buffered) * 100 / target) : 0;
        m_view.ShowTitle(BufferingText(percent));
        return;
    }
    StopBuffering();
    if (m_state == Paused) {
        m_view.ShowTitle(TitleText(FilePart(m_title)));
        TogglePlayPause();
    }
}

std::optional<MediaPlayback::CommandState> MediaPlayback::StateOf(unsigned command) const
{
    CommandState state;
    switch (command) {
    case player::kCmdPlayPause:
        state.enabled = HasGraph() && !m_buffering;
        state.text = LoadStringResource(m_state == Running ? IDS_PLAYER_PAUSE_MENU : IDS_PLAYER_PLAY_MENU).value_or("");
        return state;
    case player::kCmdStop:
        state.enabled = HasGraph();
        return state;
    case player::kCmdVolumeUp:
        state.enabled = m_volume < kVolumeMax;
        return state;
    case player::kCmdVolumeDown:
        state.enabled = m_volume > kVolumeMin;
        return state;
    case player::kCmdMute:
        state.enabled = true;
        state.checked = m_view.IsMuted();
        return state;
    case player::kCmdStepForward:
    case player::kCmdStepBack:
        state.enabled = true;
        return state;
    default:
        return std::nullopt;
    }
}

bool MediaPlayback::RunCommand(unsigned command)
{
    const std::optional<CommandState> state = StateOf(command);
    if (!state || !state->enabled)
        return false;
    switch (command) {
    case player::kCmdPlayPause: TogglePlayPause(); break;
    case player::kCmdStop: StopPlayback(); break;
    case player::kCmdVolumeUp: SetVolume(m_volume + 100); break;
    case player::kCmdVolumeDown: SetVolume(m_volume - 100); break;
    case player::kCmdMute: ToggleMute(); break;
    case player::kCmdStepForward: StepSeek(1); break;
    case player::kCmdStepBack: StepSeek(-1); break;
    default: return false;
    }
    return true;
}
