#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <cstdint>

// A tagged value as COM passes it. Only the kinds the program uses exist.
namespace platform {

using VARTYPE = std::uint16_t;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UNKNOWN = 13;

struct VARIANT {
    VARTYPE vt;
    std::uint16_t reserved1;
    std::uint16_t reserved2;
    std::uint16_t reserved3;
    union {
        std::int32_t lVal;
        std::int16_t iVal;
        double dblVal;
        BSTR bstrVal;
        HRESULT scode;
        VARIANT_BOOL boolVal;
        IUnknown* punkVal;
    };
};

// VT_EMPTY, nothing else touched.
void VariantInit(VARIANT* value);
// Frees what the value owns (a BSTR, an interface reference) and leaves it
// VT_EMPTY. E_INVALIDARG for a kind this layer does not know.
HRESULT VariantClear(VARIANT* value);
// Clears `destination`, then copies `source` into it (a new BSTR, a new
// reference). E_OUTOFMEMORY when a text cannot be copied.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

} // namespace platform
