/*
 * Ends a graph's streams: video frames go to a sink the program supplies, sound goes to an output
 * made by an installed factory, and the null renderer drops what it gets. The base renderer does
 * the timing and calls DoRenderSample when a sample is due. The video side keeps the sink, the
 * picture's format and the window's fields under one lock, shared by the streaming thread and the
 * window calls. The audio side makes its output when it leaves the stopped state and gives it up
 * in Stop.
 */
#include "platform/dshow/filters/Renderers.h"

#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/SystemFilters.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Guards the factory, which may be installed while an audio renderer is being paused.
std::mutex g_outputLock;
AudioOutputFactory g_outputFactory;

} // namespace

NullRenderer::NullRenderer() : CBaseRenderer(CLSID_NullRenderer) {}

VideoRenderer::VideoRenderer() : CBaseRenderer(CLSID_VideoRenderer) {}

HRESULT VideoRenderer::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IVideoFrameSinkHost)
        return GetInterface(static_cast<IVideoFrameSinkHost*>(this), object);
    if (iid == IID_IBasicVideo)
        return GetInterface(static_cast<IBasicVideo*>(this), object);
    if (iid == IID_IVideoWindow)
        return GetInterface(static_cast<IVideoWindow*>(this), object);
    return CBaseRenderer::NonDelegatingQueryInterface(iid, object);
}

HRESULT VideoRenderer::CheckMediaType(const CMediaType* type)
{
    if (!(type->majortype == MEDIATYPE_Video)
        || !(type->subtype == MEDIASUBTYPE_RGB32 || type->subtype == MEDIASUBTYPE_I420))
        return VFW_E_TYPE_NOT_ACCEPTED;
    BITMAPINFOHEADER header;
    if (!GetVideoHeader(*type, &header) || header.biWidth <= 0 || header.biHeight == 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT VideoRenderer::SetMediaType(const CMediaType* type)
{
    BITMAPINFOHEADER header;
    if (!GetVideoHeader(*type, &header))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const std::lock_guard guard(m_sinkLock);
    m_subtype = type->subtype;
    m_width = header.biWidth;
    // The sign of biHeight only tells the row order, so -240 is kept as 240.
    m_height = std::abs(header.biHeight);
    return S_OK;
}

HRESULT VideoRenderer::DoRenderSample(IMediaSample* sample)
{
    const std::lock_guard guard(m_sinkLock);
    // Visibility counts only for a surface with an owner. The surface starts out hidden, so
    // without this exception a sink used without a window would get no frames until put_Visible.
    if (!m_sink || (m_surface.owner != 0 && !m_surface.visible))
        return S_OK;
    // The frame points into the sample's buffer instead of copying it, so a sink that needs the
    // picture after OnVideoFrame returns has to copy it.
    VideoFrame frame{m_subtype, m_width, m_height, nullptr, sample->GetActualDataLength(), -1};
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    frame.data = data;
    REFERENCE_TIME stop = 0;
    if (FAILED(sample->GetTime(&frame.start, &stop)))
        frame.start = -1;
    // The sink is called with the lock held. It must not call back into this renderer's size,
    // window or sink methods on the same thread, as the mutex is not recursive.
    m_sink->OnVideoFrame(frame);
    return S_OK;
}

HRESULT VideoRenderer::SetFrameSink(IVideoFrameSink* sink)
{
    // Waits for a frame being delivered, so once this returns the previous sink gets no more calls
    // and its owner may destroy it.
    const std::lock_guard guard(m_sinkLock);
    m_sink = sink;
    return S_OK;
}

HRESULT VideoRenderer::GetVideoSize(LONG* width, LONG* height)
{
    if (!width || !height)
        return E_POINTER;
    const std::lock_guard guard(m_sinkLock);
    // The size is 0 by 0 until a media type has been set.
    if (m_width <= 0 || m_height <= 0)
        return VFW_E_NOT_CONNECTED;
    *width = m_width;
    *height = m_height;
    return S_OK;
}

namespace {

// The accessors of the surface's fields: a put stores, a get copies out.
template <class T, class U>
HRESULT PutField(std::mutex& lock, T& field, U value)
{
    const std::lock_guard guard(lock);
    field = static_cast<T>(value);
    return S_OK;
}

template <class T, class U>
HRESULT GetField(std::mutex& lock, const T& field, U* out)
{
    if (!out)
        return E_POINTER;
    const std::lock_guard guard(lock);
    *out = static_cast<U>(field);
    return S_OK;
}

} // namespace

HRESULT VideoRenderer::put_Owner(OAHWND owner) { return PutField(m_sinkLock, m_surface.owner, owner); }
HRESULT VideoRenderer::get_Owner(OAHWND* owner) { return GetField(m_sinkLock, m_surface.owner, owner); }
HRESULT VideoRenderer::put_MessageDrain(OAHWND drain) { return PutField(m_sinkLock, m_surface.drain, drain); }
HRESULT VideoRenderer::get_MessageDrain(OAHWND* drain) { return GetField(m_sinkLock, m_surface.drain, drain); }
HRESULT VideoRenderer::put_WindowStyle(LONG style) { return PutField(m_sinkLock, m_surface.style, style); }
HRESULT VideoRenderer::get_WindowStyle(LONG* style) { return GetField(m_sinkLock, m_surface.style, style); }
HRESULT VideoRenderer::put_BorderColor(LONG colour) { return PutField(m_sinkLock, m_surface.borderColour, colour); }
HRESULT VideoRenderer::get_BorderColor(LONG* colour) { return GetField(m_sinkLock, m_surface.borderColour, colour); }
// Any value but OAFALSE hides the cursor; the field keeps a plain bool.
HRESULT VideoRenderer::HideCursor(LONG hide) { return PutField(m_sinkLock, m_surface.cursorHidden, hide != OAFALSE); }

HRESULT VideoRenderer::IsCursorHidden(LONG* hidden)
{
    if (!hidden)
        return E_POINTER;
    // GetField would not do here or in get_Visible: it would cast true to 1, whereas OATRUE is -1.
    const std::lock_guard guard(m_sinkLock);
    *hidden = m_surface.cursorHidden ? OATRUE : OAFALSE;
    return S_OK;
}

HRESULT VideoRenderer::put_Visible(LONG visible)
{
    return PutField(m_sinkLock, m_surface.visible, visible != OAFALSE);
}

HRESULT VideoRenderer::get_Visible(LONG* visible)
{
    if (!visible)
        return E_POINTER;
    const std::lock_guard guard(m_sinkLock);
    *visible = m_surface.visible ? OATRUE : OAFALSE;
    return S_OK;
}

HRESULT VideoRenderer::SetWindowPosition(LONG left, LONG top, LONG width, LONG height)
{
    // Left and top may be negative, as on a screen left of the main one; a size may be zero.
    if (width < 0 || height < 0)
        return E_INVALIDARG;
    const std::lock_guard guard(m_sinkLock);
    m_surface.left = left;
    m_surface.top = top;
    m_surface.width = width;
    m_surface.height = height;
    return S_OK;
}

HRESULT VideoRenderer::GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height)
{
    if (!left || !top || !width || !height)
        return E_POINTER;
    const std::lock_guard guard(m_sinkLock);
    *left = m_surface.left;
    *top = m_surface.top;
    *width = m_surface.width;
    *height = m_surface.height;
    return S_OK;
}

void SetAudioOutputFactory(AudioOutputFactory factory)
{
    // A renderer already holding an output keeps it; the new factory is used at the next Pause
    // from the stopped state.
    const std::lock_guard guard(g_outputLock);
    g_outputFactory = std::move(factory);
}

AudioRenderer::AudioRenderer() : CBaseRenderer(CLSID_AudioRender) {}

AudioRenderer::~AudioRenderer() = default;

HRESULT AudioRenderer::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IBasicAudio)
        return GetInterface(static_cast<IBasicAudio*>(this), object);
    return CBaseRenderer::NonDelegatingQueryInterface(iid, object);
}

HRESULT AudioRenderer::put_Volume(LONG volume)
{
    // The range check keeps the gain in DoRenderSample from amplifying. A volume out of range
    // leaves the old one in force.
    if (volume < kVolumeSilent || volume > kVolumeFull)
        return E_INVALIDARG;
    m_volume = volume;
    return S_OK;
}

HRESULT AudioRenderer::get_Volume(LONG* volume)
{
    if (!volume)
        return E_POINTER;
    *volume = m_volume;
    return S_OK;
}

HRESULT AudioRenderer::CheckMediaType(const CMediaType* type)
{
    WAVEFORMATEX wave;
    if (!(type->majortype == MEDIATYPE_Audio) || !(type->subtype == MEDIASUBTYPE_PCM) || !GetWaveFormat(*type, &wave))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // DoRenderSample can scale only these two sample widths.
    if (wave.nChannels == 0 || wave.nSamplesPerSec == 0 || (wave.wBitsPerSample != 8 && wave.wBitsPerSample != 16))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT AudioRenderer::SetMediaType(const CMediaType* type)
{
    if (!GetWaveFormat(*type, &m_format))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT AudioRenderer::Pause()
{
    {
        const std::lock_guard guard(*m_lock);
        // An output is made only on leaving the stopped state; pausing a running graph keeps the
        // one it has. It is in place before the base class pauses, so the first sample already
        // finds it.
        if (m_state == State_Stopped && m_input->IsConnected()) {
            AudioOutputFactory factory;
            {
                const std::lock_guard output(g_outputLock);
                // The factory is copied so that the global lock is not held while it opens a
                // device, which may take long.
                factory = g_outputFactory;
            }
            // With no factory or no device the output stays null, and DoRenderSample then discards
            // the sound.
            std::unique_ptr<AudioOutput> output = factory ? factory(m_format) : nullptr;
            if (output)
                output->Start();
            const std::lock_guard outputGuard(m_outputLock);
            m_output = std::move(output);
        }
    }
    return CBaseRenderer::Pause();
}

HRESULT AudioRenderer::Stop()
{
    // The base class stops first, and then the output is taken away. Taking it needs the output
    // lock, so a Write in progress finishes before that; a sample that comes later finds no output
    // and is discarded.
    const HRESULT hr = CBaseRenderer::Stop();
    std::unique_ptr<AudioOutput> output;
    {
        const std::lock_guard guard(m_outputLock);
        output = std::move(m_output);
    }
    // Stopped outside the lock, so HasDevice and a late sample need not wait for the device.
    if (output)
        output->Stop();
    return hr;
}

HRESULT AudioRenderer::DoRenderSample(IMediaSample* sample)
{
    // Without a device the sample is played into nothing: its time on the
    // clock has already passed in the base renderer.
    const std::lock_guard guard(m_outputLock);
    if (!m_output)
        return S_OK;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const auto length = static_cast<std::size_t>(sample->GetActualDataLength());
    // Read once, so that a volume changed meanwhile applies from the next sample and not in the
    // middle of this one.
    const LONG volume = m_volume;
    if (volume == kVolumeFull) {
        m_output->Write(data, length);
        return S_OK;
    }
    // Hundredths of a decibel as an amplitude factor; the sample's buffer
    // may be shared, so the scaled sound goes through a buffer of our own.
    const double gain = volume <= kVolumeSilent ? 0.0 : std::pow(10.0, volume / 2000.0);
    // A volume of -600 is -6 dB, a gain of about 0.501: the 16-bit value 10000 becomes 5012, and
    // the 8-bit value 228, which is 100 above the middle, becomes 178.
    m_scaled.assign(data, data + length);
    if (m_format.wBitsPerSample == 16) {
        // The bound i + 1 < length keeps an odd last byte from being read as half a value; it goes
        // out unscaled. The copies through memcpy avoid assuming that the bytes are aligned for
        // 16-bit access.
        for (std::size_t i = 0; i + 1 < length; i += 2) {
            std::int16_t value = 0;
            std::memcpy(&value, &m_scaled[i], 2);
            value = static_cast<std::int16_t>(std::lround(value * gain));
            std::memcpy(&m_scaled[i], &value, 2);
        }
    } else {
        // 8-bit PCM is unsigned around 128.
        for (BYTE& byte : m_scaled)
            byte = static_cast<BYTE>(128 + std::lround((byte - 128) * gain));
    }
    m_output->Write(m_scaled.data(), length);
    return S_OK;
}

bool AudioRenderer::HasDevice()
{
    // May wait as long as a Write does, since DoRenderSample holds this lock while writing. Before
    // the first Pause and after Stop the answer is false even where a device exists.
    const std::lock_guard guard(m_outputLock);
    return m_output != nullptr;
}

HRESULT CreateNullRenderer(IBaseFilter** filter)
{
    return MakeFilter<NullRenderer>(filter);
}

HRESULT CreateVideoRenderer(IBaseFilter** filter)
{
    return MakeFilter<VideoRenderer>(filter);
}

HRESULT CreateAudioRenderer(IBaseFilter** filter)
{
    return MakeFilter<AudioRenderer>(filter);
}

} // namespace platform
