#pragma once

#include "core/runtime/Check.h"

#include <mutex>

// A lock's place in the one lock order of the program. A thread that holds
// ranked locks takes only locks of a higher level: never a lower one (the
// inverted order that deadlocks against a thread keeping the order), and
// never a second lock of the same level (two locks of one rank have no order
// between them, so two threads may take them crosswise), unless the rank is
// address-ordered and the locks are taken in increasing address. Taking again a
// recursive lock the thread already holds is always allowed. Locks without a
// rank are not checked.
//
// With TULK_CHECKS each thread keeps the list of ranked locks it holds, and
// a lock taken out of order aborts naming both locks; without, a ranked
// mutex is its plain mutex.
struct LockRank {
    int level;
    const char* name;
    // Locks of this rank may be held together when taken lowest address first.
    bool addressOrdered = false;
};

namespace LockRanks {

// The network, lowest first: the core's re-entrant lock, then the
// Switchboard's. Network code may reach the database while it holds them.
inline constexpr LockRank kNetCore {50, "VadroNetCore core lock"};
inline constexpr LockRank kSwitchboard {60, "Switchboard lock"};

// The database, lowest first: its code may reach the object model while it
// holds these.
inline constexpr LockRank kDbConnection {100, "database connection lock (SQLiteWrapper::Lock)"};
// A record's lock (CDBTable, shared by its fields); CDBTable::CopyTo holds two.
// The watched-folder cache (CCacheWatched): its records are read under it.
inline constexpr LockRank kWatchedFolderCache {105, "CCacheWatched lock"};
inline constexpr LockRank kDbRecord {110, "CDBTable record lock", true};

// The object model, lowest first.
inline constexpr LockRank kCollectionManager {200, "CLiveCollectionManager class lock"};
inline constexpr LockRank kCollection {210, "CLiveCollection lock"};
inline constexpr LockRank kObjectManager {220, "CLiveObjectManager lock"};
inline constexpr LockRank kLiveEvent {230, "CLiveEvent lock"};
inline constexpr LockRank kArgListQueue {240, "ArgListQueue lock"};

// The blocked-contact cache's lock: never held across a query; only the
// GUID cache's lock is taken under it.
inline constexpr LockRank kBlockedContactCache {890, "BlockedContactCache lock"};

// Leaves: taken under any of the above, and nothing ranked is taken while
// they are held (the GUID cache is never held across a query).
inline constexpr LockRank kGuidCache {900, "CGuidCache lock"};

} // namespace LockRanks

namespace lock_order {

#if TULK_CHECKS
// Before blocking on `mutex`: aborts when the calling thread may not take it now.
void CheckTake(const void* mutex, const LockRank& rank, bool recursive);
// After `mutex` was taken, and after it was let go once.
void Taken(const void* mutex, const LockRank& rank);
void Released(const void* mutex);
#else
inline void CheckTake(const void*, const LockRank&, bool) {}
inline void Taken(const void*, const LockRank&) {}
inline void Released(const void*) {}
#endif

} // namespace lock_order

// A std::mutex or std::recursive_mutex with a rank; a Lockable, so it works
// with std::lock_guard, std::unique_lock and std::condition_variable_any.
template <class Mutex, bool Recursive>
class BasicRankedMutex {
public:
    explicit constexpr BasicRankedMutex(const LockRank& rank) : m_rank(rank) {}
    BasicRankedMutex(const BasicRankedMutex&) = delete;
    BasicRankedMutex& operator=(const BasicRankedMutex&) = delete;

    void lock()
    {
        lock_order::CheckTake(this, m_rank, Recursive);
        m_mutex.lock();
        lock_order::Taken(this, m_rank);
    }

    // Not checked: a try cannot deadlock.
    bool try_lock()
    {
        if (!m_mutex.try_lock())
            return false;
        lock_order::Taken(this, m_rank);
        return true;
    }

    void unlock()
    {
        lock_order::Released(this);
        m_mutex.unlock();
    }

    const LockRank& rank() const { return m_rank; }

private:
    Mutex m_mutex;
    const LockRank& m_rank;
};

using RankedMutex = BasicRankedMutex<std::mutex, false>;
using RankedRecursiveMutex = BasicRankedMutex<std::recursive_mutex, true>;
