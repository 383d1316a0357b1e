/*
 * Copies one picture out of a media graph for a caller waiting on another thread. Arm clears the
 * flags, a new segment opens the way, Receive copies the first sample that has data, and Wait
 * sleeps until that copy or the stream's end. The order is therefore Arm, then the seek that
 * starts a segment, then Wait. One lock guards the flags, the connection's format and the kept
 * frame.
 */
#include "platform/dshow/filters/FrameGrabber.h"

#include "platform/dshow/MediaType.h"

#include <chrono>
#include <cstdlib>

namespace platform {

namespace {

// {6A1F3C40-2B7D-4E59-8C11-930E5D27A410}
constexpr CLSID CLSID_FrameGrabber = {0x6A1F3C40, 0x2B7D, 0x4E59, {0x8C, 0x11, 0x93, 0x0E, 0x5D, 0x27, 0xA4, 0x10}};

} // namespace

FrameGrabber::FrameGrabber() : CBaseRenderer(CLSID_FrameGrabber) {}

HRESULT FrameGrabber::CheckMediaType(const CMediaType* type)
{
    if (!(type->majortype == MEDIATYPE_Video)
        || !(type->subtype == MEDIASUBTYPE_I420 || type->subtype == MEDIASUBTYPE_RGB32))
        return VFW_E_TYPE_NOT_ACCEPTED;
    BITMAPINFOHEADER header;
    if (!GetVideoHeader(*type, &header) || header.biWidth <= 0 || header.biHeight == 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT FrameGrabber::SetMediaType(const CMediaType* type)
{
    BITMAPINFOHEADER header;
    if (!GetVideoHeader(*type, &header))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const std::lock_guard guard(m_frameLock);
    m_format.subtype = type->subtype;
    m_format.width = header.biWidth;
    // A negative biHeight marks rows stored top down; -240 and 240 both give a height of 240.
    m_format.height = std::abs(header.biHeight);
    return S_OK;
}

HRESULT FrameGrabber::Receive(IMediaSample* sample)
{
    {
        // The copy is made before the base class sees the sample, because a paused renderer holds
        // its first sample there and Wait would time out meanwhile.
        const std::lock_guard guard(m_frameLock);
        if (m_armed && m_segmentStarted && !m_got) {
            BYTE* data = nullptr;
            const LONG length = sample->GetActualDataLength();
            if (SUCCEEDED(sample->GetPointer(&data)) && data && length > 0) {
                m_frame.subtype = m_format.subtype;
                m_frame.width = m_format.width;
                m_frame.height = m_format.height;
                m_frame.data.assign(data, data + length);
                m_got = true;
                m_frameChanged.notify_all();
            }
        }
    }
    return CBaseRenderer::Receive(sample);
}

HRESULT FrameGrabber::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    {
        const std::lock_guard guard(m_frameLock);
        // A segment that begins while nothing is armed leaves this false, so its frames are passed
        // by.
        m_segmentStarted = m_armed;
        m_ended = false;
    }
    return CBaseRenderer::NewSegment(start, stop, rate);
}

HRESULT FrameGrabber::EndOfStream()
{
    {
        const std::lock_guard guard(m_frameLock);
        // An end left over from before the seek must not wake Wait, so it counts only once a
        // segment has started since Arm.
        m_ended = m_segmentStarted;
        m_frameChanged.notify_all();
    }
    return CBaseRenderer::EndOfStream();
}

void FrameGrabber::Arm()
{
    const std::lock_guard guard(m_frameLock);
    m_armed = true;
    m_segmentStarted = false;
    m_got = false;
    m_ended = false;
    m_frame.data.clear();
}

HRESULT FrameGrabber::Wait(LONG timeoutMs, Frame* frame)
{
    std::unique_lock lock(m_frameLock);
    if (!m_frameChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_got || m_ended; }))
        return VFW_E_TIMEOUT;
    // A frame wins over an end: a stream of one picture sets both flags and still answers S_OK.
    // After a timeout the grabber stays armed, so a later Wait can still get the frame.
    if (!m_got)
        return VFW_E_NOT_FOUND;
    m_armed = false;
    *frame = std::move(m_frame);
    m_frame = Frame{};
    return S_OK;
}

} // namespace platform
