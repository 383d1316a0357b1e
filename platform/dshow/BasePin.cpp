/*
 * Connects two pins and keeps what they agreed: the peer and the media type. Connect looks for a
 * type through AgreeMediaType and TryMediaTypes; AttemptConnection then runs this pin's checks,
 * calls the peer's ReceiveConnection and ends with CompleteConnect. Derived pins hook into these
 * steps, and their BreakConnect has to cope with a connection that got only part of the way.
 * Connecting and disconnecting need a stopped filter and hold the pin's lock.
 */
#include "platform/dshow/BasePin.h"

#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/Enumerators.h"

#include <algorithm>
#include <vector>

namespace platform {

CBasePin::CBasePin(CBaseFilter* filter, std::recursive_mutex* lock, const std::u16string& name, PIN_DIRECTION dir)
    : CUnknown(static_cast<IBaseFilter*>(filter)), m_filter(filter), m_lock(lock), m_name(name), m_dir(dir)
{
}

CBasePin::~CBasePin()
{
    if (m_connected)
        m_connected->Release();
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IPin)
        return GetInterface(static_cast<IPin*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

bool CBasePin::IsStopped() const
{
    return m_filter->IsStopped();
}

HRESULT CBasePin::Connect(IPin* receive, const AM_MEDIA_TYPE* type)
{
    if (!receive)
        return E_POINTER;
    const std::lock_guard guard(*m_lock);
    if (m_connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    const CMediaType wanted = type ? CMediaType(*type) : CMediaType();
    const HRESULT hr = AgreeMediaType(receive, &wanted);
    if (FAILED(hr))
        return hr;
    return S_OK;
}

HRESULT CBasePin::AgreeMediaType(IPin* receive, const CMediaType* type)
{
    // A complete type is tried as it is.
    if (type->IsValid() && !(type->subtype == GUID_NULL) && !(type->formattype == GUID_NULL))
        return AttemptConnection(receive, type);
    // Round 0 goes through the peer's types, round 1 through this pin's own. For example, a video
    // type with a null subtype skips the direct attempt above, and the candidates that match it
    // are tried in order. An error from round 0 is replaced by that of round 1 when its list can
    // be read.
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int round = 0; round < 2; ++round) {
        IEnumMediaTypes* types = nullptr;
        const HRESULT hr = round == 0 ? receive->EnumMediaTypes(&types) : EnumMediaTypes(&types);
        if (SUCCEEDED(hr) && types) {
            last = TryMediaTypes(receive, type, types);
            types->Release();
            if (SUCCEEDED(last))
                return S_OK;
        }
    }
    return last;
}

HRESULT CBasePin::TryMediaTypes(IPin* receive, const CMediaType* partial, IEnumMediaTypes* types)
{
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    AM_MEDIA_TYPE* candidate = nullptr;
    ULONG fetched = 0;
    while (types->Next(1, &candidate, &fetched) == S_OK && fetched == 1) {
        // Copying the type lets the enumerator's block be freed at once, whichever way the loop
        // goes on.
        const CMediaType type(*candidate);
        DeleteMediaType(candidate);
        if (!type.MatchesPartial(*partial))
            continue;
        last = AttemptConnection(receive, &type);
        if (SUCCEEDED(last))
            return S_OK;
    }
    return last;
}

HRESULT CBasePin::AttemptConnection(IPin* receive, const CMediaType* type)
{
    HRESULT hr = CheckConnect(receive);
    if (FAILED(hr)) {
        // CheckConnect may already have taken something, such as the output pin's IMemInputPin,
        // and BreakConnect gives it back.
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(type);
    // S_FALSE is a refusal too but would pass a SUCCEEDED test, so it is turned into an error.
    if (hr != S_OK) {
        BreakConnect();
        return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    }
    hr = SetMediaType(type);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    // The peer is recorded before it is called, so this pin counts as connected while
    // ReceiveConnection and CompleteConnect run.
    m_connected = receive;
    m_connected->AddRef();
    hr = receive->ReceiveConnection(this, type);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(receive);
        if (SUCCEEDED(hr))
            return S_OK;
        // The peer has accepted and may hold a reference to this pin, so it has to let go as well
        // or it would stay connected alone.
        receive->Disconnect();
    }
    DisconnectInternal();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type)
{
    if (!connector || !type)
        return E_POINTER;
    const std::lock_guard guard(*m_lock);
    if (m_connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    const CMediaType wanted(*type);
    hr = CheckMediaType(&wanted);
    if (hr != S_OK) {
        BreakConnect();
        return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    }
    hr = SetMediaType(&wanted);
    if (SUCCEEDED(hr)) {
        m_connected = connector;
        m_connected->AddRef();
        hr = CompleteConnect(connector);
        if (SUCCEEDED(hr))
            return S_OK;
    }
    DisconnectInternal();
    return hr;
}

HRESULT CBasePin::Disconnect()
{
    const std::lock_guard guard(*m_lock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    if (!m_connected)
        return S_FALSE;
    // Only this side is undone; the peer needs a Disconnect call of its own.
    DisconnectInternal();
    return S_OK;
}

void CBasePin::DisconnectInternal()
{
    // Runs first so that overrides can still reach the peer through m_connected.
    BreakConnect();
    if (m_connected) {
        m_connected->Release();
        m_connected = nullptr;
    }
    m_type = CMediaType();
}

HRESULT CBasePin::ConnectedTo(IPin** pin)
{
    if (!pin)
        return E_POINTER;
    const std::lock_guard guard(*m_lock);
    *pin = m_connected;
    if (!m_connected)
        return VFW_E_NOT_CONNECTED;
    m_connected->AddRef();
    return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type)
{
    if (!type)
        return E_POINTER;
    const std::lock_guard guard(*m_lock);
    if (!m_connected) {
        *type = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(type, &m_type);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info)
{
    if (!info)
        return E_POINTER;
    *info = PIN_INFO{};
    info->pFilter = m_filter;
    // The caller gets a counted filter pointer and has to release it.
    m_filter->AddRef();
    info->dir = m_dir;
    // The structure was zeroed, so leaving the last element alone keeps the name terminated. With
    // a MAX_PIN_NAME of 128, a name of 200 characters is cut to 127.
    std::copy_n(m_name.data(), std::min<std::size_t>(m_name.size(), MAX_PIN_NAME - 1), info->achName);
    return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* dir)
{
    if (!dir)
        return E_POINTER;
    *dir = m_dir;
    return S_OK;
}

HRESULT CBasePin::QueryId(LPWSTR* id)
{
    if (!id)
        return E_POINTER;
    *id = CopyToTaskString(m_name);
    return *id ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* type)
{
    if (!type)
        return E_POINTER;
    const CMediaType wanted(*type);
    // Errors from the check become S_FALSE as well.
    return CheckMediaType(&wanted) == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** types)
{
    if (!types)
        return E_POINTER;
    std::vector<CMediaType> list;
    // Asks for positions 0, 1, 2 and on until the answer is not S_OK, so an override of
    // GetMediaType must end its list. The base version ends it at 0, which gives an empty list.
    for (int position = 0;; ++position) {
        CMediaType type;
        if (GetMediaType(position, &type) != S_OK)
            break;
        list.push_back(type);
    }
    *types = CreateMediaTypeEnumerator(list);
    return S_OK;
}

HRESULT CBasePin::QueryInternalConnections(IPin**, ULONG*)
{
    return E_NOTIMPL;
}

HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME, double)
{
    m_segmentStart = start;
    return S_OK;
}

HRESULT CBasePin::GetMediaType(int, CMediaType*)
{
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::SetMediaType(const CMediaType* type)
{
    m_type = *type;
    return S_OK;
}

HRESULT CBasePin::CheckConnect(IPin* pin)
{
    PIN_DIRECTION dir;
    const HRESULT hr = pin->QueryDirection(&dir);
    if (FAILED(hr))
        return hr;
    // An output pin has to meet an input pin, so two of the same direction are refused.
    return dir == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect()
{
    return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*)
{
    return S_OK;
}

} // namespace platform
