/*
 * Copies argument lists and ends their shared life. A copy duplicates the cleanup entries but not
 * what they free, so only one of a list and its copies may be released to zero.
 */
#include "core/live/ArgList.h"

// Spelled out because an atomic count has no copy constructor of its own.
ArgList::ArgList(const ArgList& other)
    : std::vector<std::uintptr_t>(other),
      m_cleanups(other.m_cleanups),
      m_refCount(other.m_refCount.load(std::memory_order_relaxed)),
      m_name(other.m_name),
      m_firedCopy(other.m_firedCopy)
{
}

ArgList& ArgList::operator=(const ArgList& other)
{
    if (this != &other) {
        std::vector<std::uintptr_t>::operator=(other);
        // The entries held before are dropped without being run.
        m_cleanups = other.m_cleanups;
        m_refCount.store(other.m_refCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
        m_name = other.m_name;
        m_firedCopy = other.m_firedCopy;
    }
    return *this;
}

void ArgList::AddOwned(std::uintptr_t value, ArgFreeFunc free)
{
    push_back(value);
    m_cleanups.push_back({value, free, nullptr});
}

void ArgList::AddWithOwner(std::uintptr_t value, ArgFreeFunc free, void* owner)
{
    push_back(value);
    m_cleanups.push_back({value, free, owner});
}

void ArgList::Release()
{
    // acq_rel: the thread that reaches zero sees every other holder's reads
    // finished before it frees anything.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        return;
    for (const ArgCleanup& cleanup : m_cleanups) {
        if (!cleanup.free)
            continue;
        cleanup.free(cleanup.owner ? cleanup.owner : reinterpret_cast<void*>(cleanup.value));
    }
    // Comes last, since the loop above still reads members; other lists belong to whoever holds
    // them.
    if (m_firedCopy)
        delete this;
}
