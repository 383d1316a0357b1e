#pragma once

#include "core/text/Guid.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

class CObject;
class CLiveObjectManager;

// The in-memory mirror of one database record that windows show, known by
// its key. Every collection entry and every holder counts one reference; the
// release that reaches 0 hands the object to its manager, which deletes it.
// Objects live on the heap.
class CLiveObject {
public:
    explicit CLiveObject(const char* key);
    virtual ~CLiveObject() = default;
    CLiveObject(const CLiveObject&) = delete;
    CLiveObject& operator=(const CLiveObject&) = delete;

    // Both are safe from any thread.
    long AddRef();
    // At 0 the object is destroyed: by its manager, or directly when it has
    // none (never registered, or its manager went first).
    long Release();

    const GuidKey& GetKey() const { return m_key; }
    CLiveObjectManager* GetManager() const { return m_manager.load(std::memory_order_acquire); }
    std::int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

private:
    friend class CLiveObjectManager;

    std::atomic<CLiveObjectManager*> m_manager{nullptr};
    GuidKey m_key;
    std::atomic<std::int32_t> m_refCount{0};
};

// The live object that carries one attached object: a table record for the
// kinds of database rows, the picture for a thumbnail. Each kind says in
// FreeRecord whether it owns what is attached.
class CLiveContainerObject : public CLiveObject {
public:
    using CLiveObject::CLiveObject;

    // Releases what the object owns besides its live-object part and clears
    // the pointer.
    virtual void FreeRecord() = 0;

    CObject* GetRecord() const { return m_pRecord; }
    // Attaches an object. One attached before is not freed: attach once,
    // right after construction.
    CObject* SetRecord(CObject* record)
    {
        m_pRecord = record;
        return record;
    }

protected:
    CObject* m_pRecord = nullptr;
};

// Holds one reference to a live object.
template <class T>
class CLiveObjectPtr {
public:
    CLiveObjectPtr() = default;
    // Takes a reference of its own.
    explicit CLiveObjectPtr(T* object) : m_p(object)
    {
        if (m_p)
            m_p->AddRef();
    }
    CLiveObjectPtr(const CLiveObjectPtr& other) : CLiveObjectPtr(other.m_p) {}
    CLiveObjectPtr(CLiveObjectPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    virtual ~CLiveObjectPtr() { Reset(); }

    CLiveObjectPtr& operator=(CLiveObjectPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    // Takes over a reference the caller already holds (from a lookup).
    void Attach(T* object)
    {
        Reset();
        m_p = object;
    }
    T* Detach() { return std::exchange(m_p, nullptr); }
    void Reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Snapshots of objects, each holding one reference. The first releases
// them and leaves the vector as it is; the second also empties it.
void ReleaseObjectVector(const std::vector<CLiveObject*>& objects);
void ReleaseLiveObjects(std::vector<CLiveObject*>& objects);
