/*
 * Writes an incoming stream to a file as it arrives. The input pin lets the base class judge each
 * sample and end of stream, then passes accepted ones to the filter, which does the file work
 * under the lock it shares with the pin. SetFileName has to succeed before the first sample,
 * because Write fails without an open file.
 */
#include "filters/qorvmt/Mp3FileWriter.h"

#include "platform/com/WideText.h"
#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/MediaFilterInterfaces.h"

namespace qorvmt {

using namespace platform;

Mp3WriterInputPin::Mp3WriterInputPin(Mp3FileWriter* writer, std::recursive_mutex* lock)
    : CBaseInputPin(writer, lock, u"MP3 Writer Input Pin"), m_writer(writer)
{
}

Mp3WriterInputPin::~Mp3WriterInputPin() = default;

HRESULT Mp3WriterInputPin::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMediaSeeking || iid == IID_IMediaPosition) {
        {
            const std::lock_guard guard(m_seekingLock);
            // Made once and never replaced, so the pointer can be used after the lock is let go.
            // The lock only keeps two first requests from each making one.
            if (!m_seeking)
                m_seeking = std::make_unique<CPosPassThru>(static_cast<IPin*>(this), this);
        }
        return m_seeking->NonDelegatingQueryInterface(iid, object);
    }
    return CBaseInputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT Mp3WriterInputPin::CheckMediaType(const CMediaType*)
{
    return S_OK;
}

// The pin accepts any type but proposes none, so the type has to come from the upstream side.
HRESULT Mp3WriterInputPin::GetMediaType(int, CMediaType*)
{
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT Mp3WriterInputPin::Receive(IMediaSample* sample)
{
    const HRESULT hr = CBaseInputPin::Receive(sample);
    // Anything but S_OK, including a success code such as S_FALSE, goes back upstream with nothing
    // written.
    return hr == S_OK ? m_writer->Write(sample) : hr;
}

HRESULT Mp3WriterInputPin::EndOfStream()
{
    const HRESULT hr = CheckStreaming();
    return hr == S_OK ? m_writer->EndOfStream() : hr;
}

Mp3FileWriter::Mp3FileWriter() : CBaseFilter(CLSID_Mp3FileWriter)
{
    // The filter owns the pin; the pin's pointer back to the filter is a plain one and holds no
    // reference.
    m_input = std::make_unique<Mp3WriterInputPin>(this, m_lock);
}

Mp3FileWriter::~Mp3FileWriter()
{
    if (m_file)
        std::fclose(m_file);
}

HRESULT Mp3FileWriter::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IFileSinkFilter)
        return GetInterface(static_cast<IFileSinkFilter*>(this), object);
    // The graph asks its renderers how far the stream is: the pin's
    // pass-through answers with the source's position.
    if (iid == IID_IMediaSeeking)
        return m_input->NonDelegatingQueryInterface(iid, object);
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

CBasePin* Mp3FileWriter::GetPin(int n)
{
    return n == 0 ? m_input.get() : nullptr;
}

HRESULT Mp3FileWriter::SetFileName(LPCOLESTR file, const AM_MEDIA_TYPE*)
{
    if (!file)
        return E_POINTER;
    std::string path;
    // The name is checked before the current file is touched, so a bad name leaves that file open.
    // If opening the new file fails, however, the old one is already closed and later writes fail.
    if (!Utf16ToUtf8(file, path) || path.empty())
        return E_FAIL;
    const std::lock_guard guard(*m_lock);
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_file = std::fopen(path.c_str(), "wb");
    return m_file ? S_OK : E_FAIL;
}

HRESULT Mp3FileWriter::GetCurFile(LPOLESTR*, AM_MEDIA_TYPE*)
{
    return E_NOTIMPL;
}

HRESULT Mp3FileWriter::Write(IMediaSample* sample)
{
    const std::lock_guard guard(*m_lock);
    if (!m_file)
        return E_FAIL;
    BYTE* data = nullptr;
    const LONG length = sample->GetActualDataLength();
    // A sample without data is an error here, not a no-op. A short write, as on a full disk, fails
    // too, though part of the sample may then be in the file.
    if (FAILED(sample->GetPointer(&data)) || !data || length <= 0)
        return E_FAIL;
    const auto size = static_cast<std::size_t>(length);
    return std::fwrite(data, 1, size, m_file) == size ? S_OK : E_FAIL;
}

HRESULT Mp3FileWriter::EndOfStream()
{
    const std::lock_guard guard(*m_lock);
    // The graph's completion tells the caller the file is done.
    if (m_file && std::fflush(m_file) != 0)
        (void)NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
    return NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

HRESULT CreateMp3FileWriter(IBaseFilter** filter)
{
    return MakeFilter<Mp3FileWriter>(filter);
}

} // namespace qorvmt
