/*
 * Manages what a VARIANT owns: a BSTR is freed or duplicated, an interface reference released or
 * added, and the plain kinds are copied whole. vt alone decides which union member is live, so a
 * new VARIANT must go through VariantInit, or otherwise get a valid vt, before it is cleared or
 * copied into.
 */
#include "platform/com/Variant.h"

namespace platform {

void VariantInit(VARIANT* value)
{
    if (value)
        value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value)
{
    if (!value)
        return E_POINTER;
    switch (value->vt) {
    case VT_BSTR:
        SysFreeString(value->bstrVal);
        break;
    case VT_UNKNOWN:
        if (value->punkVal)
            value->punkVal->Release();
        break;
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_R8:
    case VT_ERROR:
    case VT_BOOL:
        break;
    default:
        return E_INVALIDARG;
    }
    value->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source)
{
    if (!destination || !source)
        return E_POINTER;
    // Copying onto itself must stop here, since the clear below would free the very text about to
    // be copied.
    if (destination == source)
        return S_OK;
    if (const HRESULT hr = VariantClear(destination); FAILED(hr))
        return hr;
    switch (source->vt) {
    case VT_BSTR: {
        BSTR copy = nullptr;
        if (source->bstrVal) {
            copy = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!copy)
                return E_OUTOFMEMORY;
        }
        // The kind is set only once the copy exists, so after E_OUTOFMEMORY the destination is
        // still VT_EMPTY.
        destination->vt = VT_BSTR;
        destination->bstrVal = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
        destination->vt = VT_UNKNOWN;
        destination->punkVal = source->punkVal;
        if (destination->punkVal)
            destination->punkVal->AddRef();
        return S_OK;
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_R8:
    case VT_ERROR:
    case VT_BOOL:
        *destination = *source;
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

} // namespace platform
