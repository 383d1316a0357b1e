#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/Interfaces.h"

// The class factory a filter module hands out from DllGetClassObject: it
// makes one filter per CreateInstance with the module's maker function.
namespace platform {

class CFilterClassFactory : public ComObject<IClassFactory, IID_IClassFactory> {
public:
    using Maker = HRESULT (*)(IBaseFilter**);
    explicit CFilterClassFactory(Maker maker) : m_maker(maker) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        ComPtr<IBaseFilter> filter;
        const HRESULT hr = m_maker(filter.Out());
        if (FAILED(hr))
            return hr;
        return filter->QueryInterface(iid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    Maker m_maker;
};

// DllGetClassObject's work for a module of one filter class.
inline HRESULT GetFilterClassObject(REFCLSID wanted, REFCLSID clsid, CFilterClassFactory::Maker maker, REFIID iid,
                                    void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(wanted == clsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new CFilterClassFactory(maker);
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

} // namespace platform
