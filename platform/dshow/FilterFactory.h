#pragma once

#include "platform/com/TaskMemory.h"
#include "platform/dshow/Interfaces.h"

#include <algorithm>
#include <string>

#include <utility>

namespace platform {

// A new object of the layer (a CUnknown with IBaseFilter) handed out with
// one reference.
template <class Filter, class... Args>
HRESULT MakeFilter(IBaseFilter** filter, Args&&... args)
{
    if (!filter)
        return E_POINTER;
    auto* created = new Filter(std::forward<Args>(args)...);
    created->NonDelegatingAddRef();
    *filter = created;
    return S_OK;
}

// A task-allocator copy of a text, for the caller to free; null when memory
// is short.
inline OLECHAR* CopyToTaskString(const std::u16string& text)
{
    auto* copy = static_cast<OLECHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (copy) {
        std::copy(text.begin(), text.end(), copy);
        copy[text.size()] = 0;
    }
    return copy;
}

// What IFileSourceFilter::GetCurFile and IFileSinkFilter::GetCurFile
// answer: a copy of the file's name, and no media type.
inline HRESULT CopyCurrentFile(const std::u16string& name, LPOLESTR* file, AM_MEDIA_TYPE* type)
{
    if (!file)
        return E_POINTER;
    *file = CopyToTaskString(name);
    if (type)
        *type = AM_MEDIA_TYPE{};
    return *file ? S_OK : E_OUTOFMEMORY;
}

} // namespace platform
