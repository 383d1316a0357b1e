#pragma once

#include "platform/dshow/BaseRenderer.h"

#include <functional>
#include <memory>

namespace platform {

// Discards every sample at its time: the end of a graph that is only
// measured or only written.
class NullRenderer : public CBaseRenderer {
public:
    NullRenderer();
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

// Shows 4:2:0 planar or RGB32 frames by handing them to its frame sink.
class VideoRenderer : public CBaseRenderer, public IVideoFrameSinkHost {
public:
    DECLARE_IUNKNOWN
    VideoRenderer();

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    HRESULT SetFrameSink(IVideoFrameSink* sink) override;

private:
    std::mutex m_sinkLock;
    IVideoFrameSink* m_sink = nullptr;
    GUID m_subtype = GUID_NULL;
    LONG m_width = 0;
    LONG m_height = 0;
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

// Plays 16- or 8-bit PCM at each sample's time.
class AudioRenderer : public CBaseRenderer {
public:
    AudioRenderer();
    ~AudioRenderer() override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    HRESULT Pause() override;
    HRESULT Stop() override;

    // Whether a device plays the sound (false: the null output).
    bool HasDevice();

private:
    WAVEFORMATEX m_format{};
    // Guards the output: samples are written on a streaming thread while
    // the graph's thread may stop the renderer.
    std::mutex m_outputLock;
    std::unique_ptr<AudioOutput> m_output;
};

} // namespace platform
