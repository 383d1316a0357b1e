#pragma once

#include "platform/com/ComTypes.h"

#include <cstdint>
#include <string>

// Counted UTF-16 strings. A BSTR points at the text; the byte length sits in
// the four bytes before it and a zero unit follows it. The callee allocates
// a BSTR it hands out and the caller frees it. A null BSTR is the empty text.
namespace platform {

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPCWSTR = const OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// Null when `text` is null or memory is short.
BSTR SysAllocString(const OLECHAR* text);
// `length` units copied from `text`, or left zeroed when `text` is null.
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length);
void SysFreeString(BSTR text);
// Units, not counting the terminating zero; 0 for null.
std::uint32_t SysStringLen(BSTR text);

// Results of VarBstrCmp.
inline constexpr HRESULT VARCMP_LT = 0;
inline constexpr HRESULT VARCMP_EQ = 1;
inline constexpr HRESULT VARCMP_GT = 2;

// Orders texts the way keys of data bags and plug-in maps are ordered:
// first ignoring case, then, among texts that differ only in case, lower
// case before upper case at the first difference, so the order stays
// case-sensitive. The locale and flags are accepted and ignored: the order
// is the same everywhere. Null counts as the empty text.
HRESULT VarBstrCmp(LPCOLESTR left, LPCOLESTR right, LCID locale, ULONG flags);

// Less-than for ordered maps keyed by wide text, by VarBstrCmp.
struct BstrLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};

} // namespace platform
