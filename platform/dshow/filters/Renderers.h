#pragma once

#include "platform/dshow/BaseRenderer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Discards every sample at its time: the end of a graph that is only
// measured or only written.
class NullRenderer : public CBaseRenderer {
public:
    NullRenderer();
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

// Shows 4:2:0 planar or RGB32 frames by handing them to its frame sink. Its
// video window is the place and look of the surface the frames are shown on,
// which the owner's window draws; while hidden, no frame reaches the sink.
class VideoRenderer : public CBaseRenderer, public IVideoFrameSinkHost, public IBasicVideo, public IVideoWindow {
public:
    DECLARE_IUNKNOWN
    VideoRenderer();

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    // Paused, the picture at the new place shows at once.
    void OnReceiveFirstSample(IMediaSample* sample) override { (void)DoRenderSample(sample); }
    HRESULT SetFrameSink(IVideoFrameSink* sink) override;

    // IBasicVideo
    HRESULT GetVideoSize(LONG* width, LONG* height) override;

    // IVideoWindow
    HRESULT put_Owner(OAHWND owner) override;
    HRESULT get_Owner(OAHWND* owner) override;
    HRESULT put_MessageDrain(OAHWND drain) override;
    HRESULT get_MessageDrain(OAHWND* drain) override;
    HRESULT put_WindowStyle(LONG style) override;
    HRESULT get_WindowStyle(LONG* style) override;
    HRESULT put_Visible(LONG visible) override;
    HRESULT get_Visible(LONG* visible) override;
    HRESULT put_BorderColor(LONG colour) override;
    HRESULT get_BorderColor(LONG* colour) override;
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;
    HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override;
    HRESULT HideCursor(LONG hide) override;
    HRESULT IsCursorHidden(LONG* hidden) override;

private:
    struct Surface {
        OAHWND owner = 0;
        OAHWND drain = 0;
        LONG style = 0;
        bool visible = false;
        LONG borderColour = 0;
        LONG left = 0, top = 0, width = 0, height = 0;
        bool cursorHidden = false;
    };

    std::mutex m_sinkLock; // the sink, the picture's size and the surface
    IVideoFrameSink* m_sink = nullptr;
    GUID m_subtype = GUID_NULL;
    LONG m_width = 0;
    LONG m_height = 0;
    Surface m_surface;
};

// Where the audio renderer's PCM goes: a sound device, or nothing.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Queues the bytes for playing; may wait while the device's buffer is full.
    virtual void Write(const BYTE* data, std::size_t length) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

// Makes the output for a format, or null when there is no device. The
// program installs one (the Qt Multimedia output); without one, or without a
// device, the renderer plays into nothing on the clock.
using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>(const WAVEFORMATEX& format)>;
void SetAudioOutputFactory(AudioOutputFactory factory);

// Plays 16- or 8-bit PCM at each sample's time, at its volume.
class AudioRenderer : public CBaseRenderer, public IBasicAudio {
public:
    DECLARE_IUNKNOWN
    AudioRenderer();
    ~AudioRenderer() override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    // IBasicAudio: the volume scales the samples on their way to the output.
    HRESULT put_Volume(LONG volume) override;
    HRESULT get_Volume(LONG* volume) override;

    // Whether a device plays the sound (false: the null output).
    bool HasDevice();

private:
    WAVEFORMATEX m_format{};
    std::atomic<LONG> m_volume{kVolumeFull};
    std::vector<BYTE> m_scaled;
    // Guards the output: samples are written on a streaming thread while
    // the graph's thread may stop the renderer.
    std::mutex m_outputLock;
    std::unique_ptr<AudioOutput> m_output;
};

} // namespace platform
