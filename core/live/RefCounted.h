#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

// Intrusive reference counting shared by events, messages, connectors,
// handlers and the network objects: the count lives in the object, starts at 1
// when made, and the release that brings it to 0 deletes the object.

class IRefCounted {
public:
    virtual ~IRefCounted() = default;
    virtual long AddRef() = 0;
    virtual long Release() = 0;
};

// The concrete form of a reference-counted T: T with an interlocked count.
template <class T>
class RefCountImpl : public T {
public:
    template <class... Args>
    explicit RefCountImpl(Args&&... args) : T(std::forward<Args>(args)...) {}

    long AddRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    long Release() override
    {
        const long count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }

    long RefCount() const { return m_refCount.load(std::memory_order_relaxed); }

    // Makes an object with a count of 1 into *out; *out is null when the
    // allocation fails. Always answers 1, as callers expect.
    template <class... Args>
    static int CreateInstance(RefCountImpl** out, Args&&... args)
    {
        *out = new (std::nothrow) RefCountImpl(std::forward<Args>(args)...);
        return 1;
    }

private:
    std::atomic<long> m_refCount{1};
};

// Marks a class whose AddRef/Release come from its final RefCountImpl form.
template <class T>
class StandardRefCountImpl {
protected:
    StandardRefCountImpl() = default;
    ~StandardRefCountImpl() = default;
};

// Holds one reference: AddRef on copy, Release on destruction or reassignment.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : m_p(p) { if (m_p) m_p->AddRef(); }
    RefPtr(const RefPtr& other) : RefPtr(other.m_p) {}
    RefPtr(RefPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~RefPtr() { if (m_p) m_p->Release(); }

    RefPtr& operator=(RefPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    // Takes over a reference the caller already holds (a new object's first).
    static RefPtr Adopt(T* p)
    {
        RefPtr r;
        r.m_p = p;
        return r;
    }

    // Gives up the held reference without releasing it.
    T* Detach() { return std::exchange(m_p, nullptr); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.m_p == b.m_p; }

private:
    T* m_p = nullptr;
};

// A new T with a count of 1, held by the answer. An allocation failure throws
// std::bad_alloc as any new does; code that must go on without the object
// uses CreateInstance and tests the pointer instead.
template <class T, class... Args>
RefPtr<T> MakeRefCounted(Args&&... args)
{
    return RefPtr<T>::Adopt(new RefCountImpl<T>(std::forward<Args>(args)...));
}
