/*
 * Stores an incoming byte stream in a file, placing each sample by its start time. SetFileName
 * must come first, while stopped; Pause then opens the file, the pin hands samples to Write, and
 * Stop closes it. The descriptor and the two end-of-stream flags are shared between the streaming
 * and control calls under m_fileLock, which is taken after m_lock where both are held. Whichever
 * of Run and EndOfStream finds the stream ended and the filter running reports completion, once
 * per start.
 */
#include "platform/dshow/filters/FileWriter.h"

#include "platform/com/WideText.h"
#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/SystemFilters.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

FileWriterInputPin::FileWriterInputPin(FileWriter* writer, std::recursive_mutex* lock)
    : CBaseInputPin(writer, lock, u"in"), m_writer(writer)
{
}

HRESULT FileWriterInputPin::CheckMediaType(const CMediaType* type)
{
    return type->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// The base class checks the pin's state first. Anything but S_OK, such as S_FALSE during a flush,
// goes back to the sender and nothing is written.
HRESULT FileWriterInputPin::Receive(IMediaSample* sample)
{
    const HRESULT hr = CBaseInputPin::Receive(sample);
    return hr == S_OK ? m_writer->Write(sample) : hr;
}

HRESULT FileWriterInputPin::EndOfStream()
{
    const HRESULT hr = CheckStreaming();
    return hr == S_OK ? m_writer->EndOfStream() : hr;
}

FileWriter::FileWriter() : CBaseFilter(CLSID_FileWriter)
{
    m_input = std::make_unique<FileWriterInputPin>(this, m_lock);
}

FileWriter::~FileWriter()
{
    if (m_fd >= 0)
        close(m_fd);
}

HRESULT FileWriter::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IFileSinkFilter)
        return GetInterface(static_cast<IFileSinkFilter*>(this), object);
    // The seeking helper is made on first request and then kept, under the lock so that two
    // callers can't each make one.
    if (iid == IID_IMediaSeeking) {
        const std::lock_guard guard(*m_lock);
        if (!m_seeking)
            m_seeking = std::make_unique<CPosPassThru>(static_cast<IBaseFilter*>(this), m_input.get());
        return GetInterface(static_cast<IMediaSeeking*>(m_seeking.get()), object);
    }
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

CBasePin* FileWriter::GetPin(int n)
{
    return n == 0 ? m_input.get() : nullptr;
}

HRESULT FileWriter::SetFileName(LPCOLESTR file, const AM_MEDIA_TYPE*)
{
    if (!file)
        return E_POINTER;
    const std::lock_guard guard(*m_lock);
    // The name is read only on leaving the stopped state, so a change while active would not reach
    // the open file.
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    std::string path;
    if (!Utf16ToUtf8(file, path) || path.empty())
        return E_INVALIDARG;
    // The UTF-16 name is kept for GetCurFile, the UTF-8 path for open.
    m_name = file;
    m_path = path;
    return S_OK;
}

HRESULT FileWriter::GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type)
{
    return CopyCurrentFile(m_name, file, type);
}

HRESULT FileWriter::Pause()
{
    const std::lock_guard guard(*m_lock);
    // Only the step from stopped opens and empties the file. Pausing a running graph must leave
    // what is already written.
    if (m_state == State_Stopped) {
        if (m_path.empty())
            return E_UNEXPECTED;
        const std::lock_guard file(m_fileLock);
        m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_fd < 0)
            return E_FAIL;
        m_ended = false;
        m_completeSent = false;
    }
    return CBaseFilter::Pause();
}

HRESULT FileWriter::Run(REFERENCE_TIME start)
{
    const std::lock_guard guard(*m_lock);
    // The base class changes state before the flags are read. An end that arrived during the pause
    // is thus reported here, and one arriving later sees the running state and reports itself.
    const HRESULT hr = CBaseFilter::Run(start);
    bool send = false;
    {
        const std::lock_guard file(m_fileLock);
        if (m_ended && !m_completeSent)
            send = m_completeSent = true;
    }
    if (send)
        (void)NotifyEvent(EC_COMPLETE, S_OK, 0);
    return hr;
}

HRESULT FileWriter::Stop()
{
    const std::lock_guard guard(*m_lock);
    // The base class stops first; closing under the file lock then waits for a write in progress,
    // and later ones find -1.
    const HRESULT hr = CBaseFilter::Stop();
    const std::lock_guard file(m_fileLock);
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    return hr;
}

// Start times are byte offsets here, not times, so a sample without one, or with a negative one,
// has no place in the file.
HRESULT FileWriter::Write(IMediaSample* sample)
{
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    if (FAILED(sample->GetTime(&start, &stop)) || start < 0)
        return E_INVALIDARG;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const auto length = static_cast<std::size_t>(sample->GetActualDataLength());
    const std::lock_guard file(m_fileLock);
    if (m_fd < 0)
        return VFW_E_WRONG_STATE;
    std::size_t done = 0;
    while (done < length) {
        // A write may take only part of the data. For 1000 bytes at offset 4096, if 600 are taken
        // the next turn writes 400 at 4696. EINTR just repeats the turn.
        const ssize_t wrote = pwrite(m_fd, data + done, length - done, static_cast<off_t>(start) + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return E_FAIL;
        done += static_cast<std::size_t>(wrote);
    }
    return S_OK;
}

HRESULT FileWriter::EndOfStream()
{
    bool send = false;
    {
        const std::lock_guard file(m_fileLock);
        m_ended = true;
        if (m_fd >= 0)
            (void)fsync(m_fd);
        if (m_state == State_Running && !m_completeSent)
            send = m_completeSent = true;
    }
    // The event is sent after the file lock is released, so its handling can't block on that lock.
    if (send)
        (void)NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

HRESULT CreateFileWriter(IBaseFilter** filter)
{
    return MakeFilter<FileWriter>(filter);
}

} // namespace platform
