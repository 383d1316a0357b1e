#pragma once

#include "media/streaming/INetReaderStatus.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/Interfaces.h"

#include <cstdint>
#include <optional>
#include <string>

class Clock;
class IMediaPlayerView;
namespace ccm {
class message;
}

// The media player's playback without its window: it opens a local file or
// takes a prepared graph, holds the graph's interfaces, and drives the graph
// (play and pause, stop, seeking, volume, buffering of a contact's stream)
// from the window's commands, messages and timers. Everything runs on the
// window's thread.
class MediaPlayback {
public:
    // Play states: the graph's filter states.
    enum State { Stopped = 0, Paused = 1, Running = 2 };
    static constexpr int kVolumeMin = -3500;
    static constexpr int kVolumeMax = 0;
    // FindStreamSource's answer when no filter is a stream source.
    static constexpr platform::HRESULT kNoStreamSource = platform::MakeHresult(0x8004025F);

    // Graphs of local files run on `clock`.
    MediaPlayback(IMediaPlayerView& view, Clock& clock, int volume);
    ~MediaPlayback();
    MediaPlayback(const MediaPlayback&) = delete;
    MediaPlayback& operator=(const MediaPlayback&) = delete;

    // Opening. A local file (UTF-8 path) or a prepared graph closes what
    // played, then asks for an advertisement when one is expected, else
    // starts playing.
    // `name`, when given, titles the file in place of its file name (a
    // received copy is kept under a name of the cache's own).
    platform::HRESULT OpenLocalFile(const std::string& path, const std::string& name = {});
    platform::HRESULT OpenStream(platform::IGraphBuilder* graph, const std::string& fileGuid, bool networkStream);
    // The prepared graph, else the local path, else E_FAIL.
    platform::HRESULT StartPlayback();
    // Forgets the item's path, stream and prepared graph.
    void Forget();
    // Builds the graph of a local file and attaches it.
    platform::HRESULT RenderFile(const std::string& path);
    // Takes hold of the graph's interfaces and starts it (a network stream
    // starts buffering); E_NOINTERFACE for a graph that cannot play.
    platform::HRESULT AttachGraph(platform::IGraphBuilder* graph);
    platform::HRESULT ClosePlayback(bool clearSponsor);

    // The owner's reply to the stream request (message 1028): a failed
    // request or a refusal closes the item with a text; an answer without
    // errors waits for the stream.
    void OnStreamReply(int result, const ccm::message* reply);
    // The stream failed or its owner cancelled it (message 1030).
    void OnStreamFailed();
    // Forgets the item, closes it and shows the text.
    void CloseWithText(const std::string& text);

    // Transport.
    void TogglePlayPause();
    void StopPlayback();
    void Seek(int positionMs, bool endOfTracking);
    void StepSeek(int direction);
    // Where a step goes from the slider's position: a thirtieth of its
    // range, clamped to the range.
    static int StepSeekTarget(int position, int minimum, int maximum, int direction);
    void SetVolume(int volume);
    // The mouse wheel turned by `delta` (120 a notch).
    void OnWheel(int delta);
    // The mute command: the bar's button flips, the volume follows.
    void ToggleMute();
    bool IsSeekable() const;
    platform::HRESULT BeginBuffering();

    // Messages and timers of the window.
    void OnGraphEvent();
    // `path`: the received copy of notice 3.
    void OnStreamNotice(std::uintptr_t code, const std::string& path);
    void OnPositionTimer();
    void OnBufferingTimer();

    // A menu command's state: disabled commands are ignored also when they
    // come from a key. Nothing for commands that are not the playback's.
    struct CommandState {
        bool enabled = false;
        bool checked = false;
        std::string text; // empty: the menu's own text
    };
    std::optional<CommandState> StateOf(unsigned command) const;
    // Runs a playback command; false for one that is not the playback's or
    // is disabled.
    bool RunCommand(unsigned command);

    int PlayState() const { return m_state; }
    int Volume() const { return m_volume; }
    bool HasGraph() const { return m_graph.Get() != nullptr; }
    bool IsNetworkStream() const { return m_networkStream; }
    bool IsBuffering() const { return m_buffering; }
    bool HasStreamSource() const { return m_streamSource.Get() != nullptr; }
    platform::IVideoWindow* VideoWindow() const { return m_videoWindow.Get(); }
    platform::IBasicVideo* BasicVideo() const { return m_basicVideo.Get(); }
    const std::string& LocalPath() const { return m_localPath; }
    const std::string& StreamedFileGuid() const { return m_fileGuid; }
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    bool AdvertisementExpected() const { return m_adExpected; }
    void SetAdvertisementExpected(bool expected) { m_adExpected = expected; }

private:
    void RestartPositionTimer();
    void StopBuffering();
    void ShowNamedTitle(const std::string& name);

    IMediaPlayerView& m_view;
    Clock& m_clock;
    platform::ComPtr<platform::IGraphBuilder> m_prepared;
    std::string m_title;
    std::string m_localPath;
    std::string m_localName;
    std::string m_fileGuid;
    platform::ComPtr<platform::IGraphBuilder> m_graph;
    platform::ComPtr<platform::IMediaControl> m_control;
    platform::ComPtr<platform::IMediaEventEx> m_events;
    platform::ComPtr<platform::IVideoWindow> m_videoWindow;
    platform::ComPtr<platform::IBasicAudio> m_basicAudio;
    platform::ComPtr<platform::IBasicVideo> m_basicVideo;
    platform::ComPtr<platform::IMediaSeeking> m_seeking;
    platform::ComPtr<INetReaderStatus> m_streamSource;
    int m_state = Stopped;
    int m_savedState = Stopped;
    bool m_seekInProgress = false;
    bool m_buffering = false;
    int m_volume;
    bool m_networkStream = false;
    bool m_adExpected = false;
};
