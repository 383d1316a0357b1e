/*
 * Serves a regular file as a byte stream that the filter downstream pulls at positions of its
 * choice. Load opens the file, fixes its size and subtype and then creates the pin, so the filter
 * shows no pin before a successful Load and takes one file in its life. The pin holds no file
 * state: each read and type question goes back to the filter's descriptor, size and subtype.
 */
#include "platform/dshow/filters/AsyncFileSource.h"

#include "platform/com/WideText.h"
#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/SystemFilters.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

AsyncReaderPin::AsyncReaderPin(AsyncFileSource* filter, std::recursive_mutex* lock)
    : CBasePin(filter, lock, u"Output", PINDIR_OUTPUT), m_source(filter)
{
}

HRESULT AsyncReaderPin::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IAsyncReader)
        return GetInterface(static_cast<IAsyncReader*>(this), object);
    return CBasePin::NonDelegatingQueryInterface(iid, object);
}

HRESULT AsyncReaderPin::CheckMediaType(const CMediaType* type)
{
    return type->majortype == MEDIATYPE_Stream && (type->subtype == m_source->Subtype() || type->subtype == GUID_NULL)
        ? S_OK
        : S_FALSE;
}

HRESULT AsyncReaderPin::GetMediaType(int position, CMediaType* type)
{
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = CMediaType(MEDIATYPE_Stream);
    type->SetSubtype(m_source->Subtype());
    type->SetFormatType(FORMAT_None);
    return S_OK;
}

// pread may return less than asked, so the loop goes on until the request is full. Asking 100
// bytes at 950 of a 1000-byte file copies 50, then gets 0 and returns S_FALSE; the count itself is
// not reported.
HRESULT AsyncReaderPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer)
{
    if (!buffer || length < 0 || position < 0)
        return E_INVALIDARG;
    LONG done = 0;
    while (done < length) {
        const ssize_t got = pread(m_source->Descriptor(), buffer + done, static_cast<std::size_t>(length - done),
                                  static_cast<off_t>(position + done));
        // A signal came before any byte was read; the same range is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return E_FAIL;
        if (got == 0)
            return S_FALSE; // short: the end of the file
        done += static_cast<LONG>(got);
    }
    return S_OK;
}

HRESULT AsyncReaderPin::Length(LONGLONG* total, LONGLONG* available)
{
    if (!total || !available)
        return E_POINTER;
    *total = *available = m_source->Size();
    return S_OK;
}

AsyncFileSource::AsyncFileSource() : CBaseFilter(CLSID_AsyncReader) {}

AsyncFileSource::~AsyncFileSource()
{
    // The pin reads through m_fd, so it goes before the descriptor is closed.
    m_pin.reset();
    if (m_fd >= 0)
        close(m_fd);
}

HRESULT AsyncFileSource::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), object);
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

CBasePin* AsyncFileSource::GetPin(int n)
{
    return n == 0 && m_fd >= 0 ? m_pin.get() : nullptr;
}

HRESULT AsyncFileSource::Load(LPCOLESTR file, const AM_MEDIA_TYPE* type)
{
    if (!file)
        return E_POINTER;
    const std::lock_guard guard(*m_lock);
    if (m_fd >= 0)
        return E_UNEXPECTED;
    std::string path;
    if (!Utf16ToUtf8(file, path))
        return E_INVALIDARG;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? HRESULT_FILE_NOT_FOUND : E_FAIL;
    // Asked of the open descriptor, so the answer is about the very file that will be read. A
    // directory also opens with O_RDONLY and is turned away here.
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return E_FAIL;
    }
    m_fd = fd;
    m_size = info.st_size;
    m_file = file;
    std::u16string lower(file);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; });
    // The caller's subtype wins over the extension. Without one, "CLIP.AVI" is matched through its
    // lowered copy, and other names keep GUID_NULL; m_file keeps the spelling it was given.
    if (type)
        m_subtype = type->subtype;
    else if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, u".avi") == 0)
        m_subtype = MEDIASUBTYPE_Avi;
    m_pin = std::make_unique<AsyncReaderPin>(this, m_lock);
    return S_OK;
}

HRESULT AsyncFileSource::GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type)
{
    return CopyCurrentFile(m_file, file, type);
}

HRESULT CreateAsyncFileSource(IBaseFilter** filter)
{
    return MakeFilter<AsyncFileSource>(filter);
}

} // namespace platform
