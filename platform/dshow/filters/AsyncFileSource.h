#pragma once

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/BasePin.h"

#include <memory>
#include <string>

namespace platform {

class AsyncFileSource;

// The pin of "File Source": a byte stream that the filter downstream pulls
// through IAsyncReader; it pushes nothing itself.
class AsyncReaderPin : public CBasePin, public IAsyncReader {
public:
    DECLARE_IUNKNOWN
    AsyncReaderPin(AsyncFileSource* filter, std::recursive_mutex* lock);

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT EndOfStream() override { return E_UNEXPECTED; }
    HRESULT BeginFlush() override { return E_UNEXPECTED; }
    HRESULT EndFlush() override { return E_UNEXPECTED; }

    HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
    HRESULT Length(LONGLONG* total, LONGLONG* available) override;

private:
    AsyncFileSource* m_source;
};

// "File Source (Async.)": a file as a byte stream, with the subtype of its
// extension (MEDIASUBTYPE_Avi for .avi). Reads are positioned, so any thread
// may read at once.
class AsyncFileSource : public CBaseFilter, public IFileSourceFilter {
public:
    DECLARE_IUNKNOWN
    AsyncFileSource();
    ~AsyncFileSource() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }
    int GetPinCount() override { return m_fd >= 0 ? 1 : 0; }
    CBasePin* GetPin(int n) override;

    HRESULT Load(LPCOLESTR file, const AM_MEDIA_TYPE* type) override;
    HRESULT GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) override;

    int Descriptor() const { return m_fd; }
    LONGLONG Size() const { return m_size; }
    const GUID& Subtype() const { return m_subtype; }

private:
    std::unique_ptr<AsyncReaderPin> m_pin;
    std::u16string m_file;
    int m_fd = -1;
    LONGLONG m_size = 0;
    GUID m_subtype = GUID_NULL;
};

} // namespace platform
