/*
 * Gives a plug-in a regular file to read through COM calls: a POSIX descriptor, its size in two
 * 32-bit halves, and a property bag that describes it. Open fills all three, Seek and Read move
 * the descriptor's own offset, and Close empties them again. The bag object is made once, in the
 * constructor, and reused, so a bag handed out by GetDescription changes with the next Open or
 * Close.
 */
#include "media/plugins/FileSource.h"

#include "platform/com/WideText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

CFileSource::CFileSource(IAppCallback* callback) : m_callback(ComPtr<IAppCallback>::Share(callback))
{
    if (callback && SUCCEEDED(callback->CreateDataBag(m_description.Out())) && m_description)
        (void)m_description->SetType(u"UNKNOWN");
}

CFileSource::~CFileSource()
{
    if (m_file >= 0)
        (void)Close();
}

HRESULT CFileSource::Open(LPCWSTR path)
{
    std::string narrow;
    if (!path || !Utf16ToUtf8(path, narrow))
        return E_FAIL;
    const int file = ::open(narrow.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return E_FAIL;
    struct stat info {};
    // Directories, pipes and devices are refused, because Seek needs a real file size as its
    // bound. The descriptor is closed here since m_file has not taken it over yet.
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(file);
        return E_FAIL;
    }
    // The earlier file is given up only after the new one has passed its checks, so a path that
    // cannot be opened leaves the earlier file in use.
    if (m_file >= 0)
        ::close(m_file);
    m_file = file;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A 5 GiB file (0x140000000 bytes) gives high 1 and low 0x40000000.
    m_sizeHigh = static_cast<ULONG>(size >> 32);
    m_sizeLow = static_cast<ULONG>(size & 0xFFFFFFFFu);
    if (!m_description)
        return E_POINTER;
    // The bag may still describe an earlier file; without clearing, a second "REQUIRED" child
    // would join the old one.
    if (const HRESULT hr = m_description->ClearValues(); FAILED(hr))
        return hr;
    if (const HRESULT hr = m_description->ClearBags(); FAILED(hr))
        return hr;
    ComPtr<IDataBag> required;
    if (!m_callback)
        return E_POINTER;
    if (const HRESULT hr = m_callback->CreateDataBag(required.Out()); FAILED(hr))
        return hr;
    HRESULT hr = required->SetType(u"REQUIRED");
    // The bag takes signed numbers, so the casts keep only the bit pattern. For a 3 GiB file the
    // low half 0xC0000000 is stored as -1073741824, and a reader must cast it back to unsigned.
    if (SUCCEEDED(hr))
        hr = required->AddLong(u"DATASIZEHI", static_cast<std::int32_t>(m_sizeHigh));
    if (SUCCEEDED(hr))
        hr = required->AddLong(u"DATASIZELO", static_cast<std::int32_t>(m_sizeLow));
    if (SUCCEEDED(hr))
        hr = m_description->AddBag(required.Get());
    return hr;
}

HRESULT CFileSource::IsOpen(VARIANT_BOOL* open)
{
    if (!open)
        return E_POINTER;
    *open = m_file >= 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return m_file >= 0 ? S_OK : E_FAIL;
}

HRESULT CFileSource::Seek(std::int32_t* distanceHigh, ULONG* distanceLow)
{
    if (m_file < 0)
        return E_FAIL;
    if (!distanceHigh || !distanceLow)
        return E_POINTER;
    // The halves form one two's complement number, joined as unsigned so that the low half is not
    // sign-extended. Going back 16 bytes is high -1, low 0xFFFFFFF0.
    const auto distance = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) | *distanceLow);
    const off_t position = lseek(m_file, static_cast<off_t>(distance), SEEK_CUR);
    const auto size = static_cast<off_t>((std::uint64_t{m_sizeHigh} << 32) | m_sizeLow);
    // The end itself counts as inside: after a seek to exactly the file size, Read succeeds with 0
    // bytes.
    return position >= 0 && position <= size ? S_OK : E_FAIL;
}

HRESULT CFileSource::GetPosition(std::int32_t* positionHigh, ULONG* positionLow)
{
    if (m_file < 0)
        return E_FAIL;
    if (!positionHigh || !positionLow)
        return E_POINTER;
    const off_t position = lseek(m_file, 0, SEEK_CUR);
    if (position < 0)
        return E_FAIL;
    const auto value = static_cast<std::uint64_t>(position);
    *positionHigh = static_cast<std::int32_t>(value >> 32);
    *positionLow = static_cast<ULONG>(value & 0xFFFFFFFFu);
    return S_OK;
}

HRESULT CFileSource::GetDescription(IDataBag** description)
{
    if (!description)
        return E_POINTER;
    *description = ComPtr<IDataBag>(m_description).Detach();
    return S_OK;
}

HRESULT CFileSource::Read(std::uint8_t* buffer, ULONG* bytes)
{
    if (m_file < 0)
        return E_FAIL;
    if (!buffer || !bytes)
        return E_POINTER;
    if (*bytes == 0)
        return E_INVALIDARG;
    ssize_t got = 0;
    // A signal can interrupt the call before any data arrives; that is no error, so the read is
    // tried again.
    do
        got = ::read(m_file, buffer, *bytes);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return E_FAIL;
    *bytes = static_cast<ULONG>(got);
    return S_OK;
}

HRESULT CFileSource::Close()
{
    if (m_file < 0)
        return E_FAIL;
    ::close(m_file);
    m_file = -1;
    m_sizeHigh = 0;
    m_sizeLow = 0;
    if (!m_description)
        return S_OK;
    if (const HRESULT hr = m_description->ClearValues(); FAILED(hr))
        return hr;
    return m_description->ClearBags();
}
