#include "platform/dshow/filters/Renderers.h"

#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/SystemFilters.h"

#include <cstdlib>

namespace platform {

namespace {

std::mutex g_outputLock;
AudioOutputFactory g_outputFactory;

} // namespace

NullRenderer::NullRenderer() : CBaseRenderer(CLSID_NullRenderer) {}

VideoRenderer::VideoRenderer() : CBaseRenderer(CLSID_VideoRenderer) {}

HRESULT VideoRenderer::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IVideoFrameSinkHost)
        return GetInterface(static_cast<IVideoFrameSinkHost*>(this), object);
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
    m_subtype = type->subtype;
    m_width = header.biWidth;
    m_height = std::abs(header.biHeight);
    return S_OK;
}

HRESULT VideoRenderer::DoRenderSample(IMediaSample* sample)
{
    const std::lock_guard guard(m_sinkLock);
    if (!m_sink)
        return S_OK;
    VideoFrame frame{m_subtype, m_width, m_height, nullptr, sample->GetActualDataLength(), -1};
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    frame.data = data;
    REFERENCE_TIME stop = 0;
    if (FAILED(sample->GetTime(&frame.start, &stop)))
        frame.start = -1;
    m_sink->OnVideoFrame(frame);
    return S_OK;
}

HRESULT VideoRenderer::SetFrameSink(IVideoFrameSink* sink)
{
    const std::lock_guard guard(m_sinkLock);
    m_sink = sink;
    return S_OK;
}

void SetAudioOutputFactory(AudioOutputFactory factory)
{
    const std::lock_guard guard(g_outputLock);
    g_outputFactory = std::move(factory);
}

AudioRenderer::AudioRenderer() : CBaseRenderer(CLSID_AudioRender) {}

AudioRenderer::~AudioRenderer() = default;

HRESULT AudioRenderer::CheckMediaType(const CMediaType* type)
{
    WAVEFORMATEX wave;
    if (!(type->majortype == MEDIATYPE_Audio) || !(type->subtype == MEDIASUBTYPE_PCM) || !GetWaveFormat(*type, &wave))
        return VFW_E_TYPE_NOT_ACCEPTED;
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
        if (m_state == State_Stopped && m_input->IsConnected()) {
            AudioOutputFactory factory;
            {
                const std::lock_guard output(g_outputLock);
                factory = g_outputFactory;
            }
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
    const HRESULT hr = CBaseRenderer::Stop();
    std::unique_ptr<AudioOutput> output;
    {
        const std::lock_guard guard(m_outputLock);
        output = std::move(m_output);
    }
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
    m_output->Write(data, static_cast<std::size_t>(sample->GetActualDataLength()));
    return S_OK;
}

bool AudioRenderer::HasDevice()
{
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
