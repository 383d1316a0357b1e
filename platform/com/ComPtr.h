#pragma once

#include "platform/com/ComTypes.h"

#include <utility>

namespace platform {

// Holds one reference to a COM object and releases it when it goes away.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already owns.
    static ComPtr Attach(T* object)
    {
        ComPtr result;
        result.m_object = object;
        return result;
    }
    // Adds a reference of its own.
    static ComPtr Share(T* object)
    {
        if (object)
            object->AddRef();
        return Attach(object);
    }
    ComPtr(const ComPtr& other) : m_object(other.m_object)
    {
        if (m_object)
            m_object->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ComPtr() { Reset(); }

    void Reset()
    {
        if (T* object = std::exchange(m_object, nullptr))
            object->Release();
    }
    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // The slot for an out argument; whatever was held is released first.
    T** Out()
    {
        Reset();
        return &m_object;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(m_object, nullptr); }

    // QueryInterface into another holder.
    template <class U>
    HRESULT As(REFIID iid, ComPtr<U>& out) const
    {
        if (!m_object)
            return E_POINTER;
        return m_object->QueryInterface(iid, out.OutVoid());
    }

private:
    T* m_object = nullptr;
};

} // namespace platform
