#pragma once

#include "core/threads/PPL_Lock.h"

#include <memory>

struct LockRank;

// Lock policies: a class derives from one of them to say which lock guards
// its objects. Object-level and external locks are taken with
// ScopedObjectLock, class-level locks with ScopedClassLock<T>. A policy given
// a rank (LockRanks, core/threads/RankedMutex.h) makes a lock whose order is checked.

class ScopedObjectLock;

// The lock-pointer member that ScopedObjectLock reads.
class ObjectLockHolder {
protected:
    ObjectLockHolder() = default;
    ~ObjectLockHolder() = default;
    ObjectLockHolder(const ObjectLockHolder&) = delete;
    ObjectLockHolder& operator=(const ObjectLockHolder&) = delete;

    PPL_Lock* m_objectLock = nullptr;

    friend class ScopedObjectLock;
};

// Every object has a recursive lock of its own.
template <class T>
class LockPolicy_ObjectLevel : public ObjectLockHolder {
protected:
    LockPolicy_ObjectLevel() { m_objectLock = PPL_CreateLock(); }
    explicit LockPolicy_ObjectLevel(const LockRank& rank) { m_objectLock = PPL_CreateLock(rank); }
    ~LockPolicy_ObjectLevel() { delete m_objectLock; }
};

// The object is guarded by a lock supplied from outside (not owned), shared
// with whoever supplied it.
template <class T>
class LockPolicy_External : public ObjectLockHolder {
public:
    void SetExternalLock(PPL_Lock* lock) { m_objectLock = lock; }

protected:
    LockPolicy_External() = default;
    explicit LockPolicy_External(PPL_Lock* lock) { m_objectLock = lock; }
    ~LockPolicy_External() = default;
};

// One recursive lock shared by every object of T and of its subclasses, made
// on first use (so static objects may lock it while they are constructed) and
// destroyed at exit; ranked when Rank is given.
// Makes a class lock with or without a rank. Chosen by specialisation: with
// -fsanitize=undefined GCC does not take a comparison of a rank's address
// with null as a constant expression.
template <const LockRank* Rank>
struct ClassLockMaker {
    static PPL_Lock* Make() { return PPL_CreateLock(*Rank); }
};
template <>
struct ClassLockMaker<nullptr> {
    static PPL_Lock* Make() { return PPL_CreateLock(); }
};

template <class T, const LockRank* Rank = nullptr>
class LockPolicy_ClassLevel {
public:
    static PPL_Lock* ClassLock()
    {
        static const std::unique_ptr<PPL_Lock> lock(CreateClassLock());
        return lock.get();
    }

protected:
    LockPolicy_ClassLevel() = default;
    ~LockPolicy_ClassLevel() = default;

private:
    static PPL_Lock* CreateClassLock() { return ClassLockMaker<Rank>::Make(); }
};

// Guard of an object-level (or external) lock. Unlock and Relock let a holder
// step out of the lock in the middle of its block (to fire events, say).
class ScopedObjectLock {
public:
    explicit ScopedObjectLock(const ObjectLockHolder* object) : m_lockSlot(&object->m_objectLock)
    {
        Relock();
    }
    ~ScopedObjectLock() { Unlock(); }
    ScopedObjectLock(const ScopedObjectLock&) = delete;
    ScopedObjectLock& operator=(const ScopedObjectLock&) = delete;

    // Both are no-ops when the guard is already in the asked state, so a
    // stray second call cannot unbalance the recursive lock.
    void Unlock()
    {
        if (!m_held)
            return;
        m_held = false;
        if (*m_lockSlot)
            (*m_lockSlot)->Unlock();
    }

    void Relock()
    {
        if (m_held)
            return;
        m_held = true;
        if (*m_lockSlot)
            (*m_lockSlot)->Lock();
    }

private:
    bool m_held = false;
    PPL_Lock* const* m_lockSlot;
};

// Guard of the class-level lock of T (of the class T derives it from).
template <class T>
class ScopedClassLock {
public:
    ScopedClassLock()
    {
        T::ClassLock()->Lock();
        m_held = true;
    }
    ~ScopedClassLock() { Unlock(); }
    ScopedClassLock(const ScopedClassLock&) = delete;
    ScopedClassLock& operator=(const ScopedClassLock&) = delete;

    void Unlock()
    {
        if (!m_held)
            return;
        m_held = false;
        T::ClassLock()->Unlock();
    }

private:
    bool m_held = false;
};
