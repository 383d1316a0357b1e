/*
 * Splits an AVI byte stream that is pulled from the connected pin through IAsyncReader. Completing
 * the input connection hands the reader to OpenStream, which opens a MediaDemuxer over a read
 * callback and has DemuxFilter make the output pins. Breaking the connection runs CloseStream,
 * which disconnects and retires those pins and gives the reader back.
 */
#include "platform/dshow/filters/AviSplitter.h"

#include "platform/com/ComPtr.h"
#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/SystemFilters.h"

namespace platform {

SplitterInputPin::SplitterInputPin(AviSplitter* splitter, std::recursive_mutex* lock)
    : CBasePin(splitter, lock, u"input pin", PINDIR_INPUT), m_splitter(splitter)
{
}

HRESULT SplitterInputPin::CheckMediaType(const CMediaType* type)
{
    return type->majortype == MEDIATYPE_Stream && type->subtype == MEDIASUBTYPE_Avi ? S_OK : S_FALSE;
}

HRESULT SplitterInputPin::CheckConnect(IPin* pin)
{
    const HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr))
        return hr;
    ComPtr<IAsyncReader> reader;
    // The interface is only probed here, so a pin without it is turned down early; CompleteConnect
    // asks again to use it.
    return pin->QueryInterface(IID_IAsyncReader, reader.OutVoid());
}

HRESULT SplitterInputPin::CompleteConnect(IPin* receive)
{
    ComPtr<IAsyncReader> reader;
    const HRESULT hr = receive->QueryInterface(IID_IAsyncReader, reader.OutVoid());
    if (FAILED(hr))
        return hr;
    return m_splitter->OpenStream(reader.Get());
}

HRESULT SplitterInputPin::BreakConnect()
{
    m_splitter->CloseStream();
    return S_OK;
}

AviSplitter::AviSplitter() : DemuxFilter(CLSID_AviSplitter, false)
{
    m_input = std::make_unique<SplitterInputPin>(this, m_lock);
}

AviSplitter::~AviSplitter()
{
    CloseStream();
}

int AviSplitter::GetPinCount()
{
    return 1 + DemuxFilter::GetPinCount();
}

CBasePin* AviSplitter::GetPin(int n)
{
    // The input is pin 0 and the outputs are shifted by one: n = 2 is DemuxFilter's pin 1.
    return n == 0 ? m_input.get() : DemuxFilter::GetPin(n - 1);
}

HRESULT AviSplitter::OpenStream(IAsyncReader* reader)
{
    LONGLONG total = 0;
    LONGLONG available = 0;
    HRESULT hr = reader->Length(&total, &available);
    if (FAILED(hr))
        return hr;
    auto demuxer = std::make_unique<MediaDemuxer>();
    // The reader is the pin we are connected to; the connection holds it.
    hr = demuxer->Open(
        [reader, total](std::int64_t position, BYTE* buffer, long length) -> long {
            // Reads are cut at the end of the stream: with a total of 1000, 300 bytes wanted at
            // 900 become 100, and any read at 1000 gives 0. A failed read gives -1, which keeps it
            // apart from the end.
            if (position >= total)
                return 0;
            const long wanted = static_cast<long>(std::min<std::int64_t>(length, total - position));
            return SUCCEEDED(reader->SyncRead(position, static_cast<LONG>(wanted), buffer)) ? wanted : -1;
        },
        total);
    if (FAILED(hr))
        return hr;
    // Taken only once Open has succeeded, so the failure returns above have nothing to release.
    reader->AddRef();
    m_reader = reader;
    return CreatePins(std::move(demuxer));
}

void AviSplitter::CloseStream()
{
    for (int i = 0; i < DemuxFilter::GetPinCount(); ++i) {
        CBasePin* pin = DemuxFilter::GetPin(i);
        IPin* peer = pin ? pin->GetConnected() : nullptr;
        if (peer) {
            // A connection is recorded at both ends, so each is undone. The peer goes first, while
            // this pin still holds on to it.
            peer->Disconnect();
            pin->Disconnect();
        }
    }
    DestroyPins();
    if (m_reader) {
        m_reader->Release();
        m_reader = nullptr;
    }
}

HRESULT CreateAviSplitter(IBaseFilter** filter)
{
    return MakeFilter<AviSplitter>(filter);
}

} // namespace platform
