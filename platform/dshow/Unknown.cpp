#include "platform/dshow/Unknown.h"

namespace platform {

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID, void** object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef()
{
    if (m_owner)
        return m_owner->AddRef();
    return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CUnknown::NonDelegatingRelease()
{
    if (m_owner)
        return m_owner->Release();
    const ULONG left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        // A reference taken and dropped again while the object goes away (a
        // streaming thread's call during the destructor) must not delete it twice.
        m_count.store(1);
        delete this;
    }
    return left;
}

HRESULT CUnknown::OwnerQueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    const HRESULT hr = NonDelegatingQueryInterface(iid, object);
    if (hr == E_NOINTERFACE && m_owner)
        return m_owner->QueryInterface(iid, object);
    return hr;
}

} // namespace platform
