#pragma once

#include "platform/dshow/Interfaces.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/Unknown.h"

#include <mutex>
#include <string>

namespace platform {

class CBaseFilter;

// The base of every pin: connection, type agreement and the segment it was
// last told of. Its references are its filter's, which deletes it. A
// connection is agreed by trying the receiving pin's types, then this pin's,
// each through CheckMediaType on both sides.
class CBasePin : public CUnknown, public IPin {
public:
    DECLARE_IUNKNOWN
    CBasePin(CBaseFilter* filter, std::recursive_mutex* lock, const std::u16string& name, PIN_DIRECTION dir);
    ~CBasePin() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT Connect(IPin* receive, const AM_MEDIA_TYPE* type) override;
    HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* dir) override;
    HRESULT QueryId(LPWSTR* id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT QueryInternalConnections(IPin** pins, ULONG* count) override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // S_OK when the pin can carry the type.
    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    // The pin's preferred types in order; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int position, CMediaType* type);
    virtual HRESULT SetMediaType(const CMediaType* type);
    virtual HRESULT CheckConnect(IPin* pin);
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* receive);
    // Going from stopped to paused and back; and to running.
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }
    virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }

    bool IsConnected() const { return m_connected != nullptr; }
    IPin* GetConnected() const { return m_connected; }
    const CMediaType& CurrentMediaType() const { return m_type; }
    const std::u16string& Name() const { return m_name; }
    PIN_DIRECTION Direction() const { return m_dir; }
    bool IsStopped() const;
    REFERENCE_TIME SegmentStart() const { return m_segmentStart; }

protected:
    HRESULT AgreeMediaType(IPin* receive, const CMediaType* type);
    HRESULT AttemptConnection(IPin* receive, const CMediaType* type);
    HRESULT TryMediaTypes(IPin* receive, const CMediaType* partial, IEnumMediaTypes* types);
    void DisconnectInternal();

    CBaseFilter* m_filter;
    std::recursive_mutex* m_lock;
    IPin* m_connected = nullptr;
    CMediaType m_type;
    REFERENCE_TIME m_segmentStart = 0;

private:
    std::u16string m_name;
    PIN_DIRECTION m_dir;
};

} // namespace platform
