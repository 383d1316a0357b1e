/*
 * Checks the rule that a thread takes ranked locks from lower to higher rank, on the object
 * model's own locks and on bare RankedMutex objects. The first two tests take locks in permitted
 * ways and must run through. The death tests, built only when TULK_CHECKS is set, break the rule
 * in a child process and match the message of the abort against a pattern. Between them they cover
 * wrong order, equal ranks, taking a lock twice and letting one go in the middle.
 */
#include "core/live/ArgListQueue.h"
#include "core/live/LiveCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveObjectManager.h"
#include "core/threads/RankedMutex.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace ranked_mutex_test {

using EventImpl = RefCountImpl<CLiveEvent>;

RefPtr<EventImpl> NewEvent()
{
    EventImpl* raw = nullptr;
    EXPECT_EQ(EventImpl::CreateInstance(&raw), 1);
    // CreateInstance hands over one reference. Adopt takes it without adding another, so the
    // object goes when the last RefPtr does.
    return RefPtr<EventImpl>::Adopt(raw);
}

TEST(LockOrder, ObjectModelLocksTakenInRankOrderPass)
{
    CLiveCollection collection("LockOrderCollection");
    CLiveObjectManager objects;
    const RefPtr<EventImpl> event = NewEvent();
    ArgListQueue queue;
    event->SubscribeQueue(&queue, 7);

    // The locks are declared after the objects they belong to, so they are released first at the
    // end of the test. The order is collection manager, collection, object manager, event, queue,
    // each ranked above the one before it.
    const ScopedClassLock<CLiveCollectionManager> managerLock;
    ScopedObjectLock collectionLock(&collection);
    const ScopedObjectLock objectsLock(&objects);
    {
        const ScopedObjectLock eventLock(event.get());
        // A recursive lock the thread holds is taken again whatever it took since.
        const ScopedObjectLock again(&collection);
        event->FireEmpty();  // takes the event's lock again, then the queue's
    }
    EXPECT_EQ(queue.GetCount(), 1u);

    // Letting go of a lock in the middle keeps the others' order.
    collectionLock.Unlock();
    event->FireEmpty();
    EXPECT_EQ(event->UnsubscribeQueue(&queue), 1);
}

TEST(LockOrder, RankedMutexWorksWithAConditionWait)
{
    RankedMutex mutex(LockRanks::kArgListQueue);
    std::condition_variable_any cv;
    // A lock on a RankedMutex needs condition_variable_any, since std::condition_variable accepts
    // only a unique_lock on std::mutex. The wait unlocks and relocks the mutex, and the thread's
    // record of held locks has to follow.
    std::unique_lock lock(mutex);
    EXPECT_FALSE(cv.wait_for(lock, std::chrono::milliseconds(0), [] { return false; }));
    EXPECT_TRUE(lock.owns_lock());
    lock.unlock();
    const std::lock_guard again(mutex);  // released for the wait, taken back, let go
}

#if TULK_CHECKS

TEST(LockOrderDeathTest, LowerRankedLockUnderAHigherOneAbortsNamingBoth)
{
    // In this style the child runs the test binary afresh up to the death test instead of going on
    // from a bare fork, which is more dependable when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The event lock of rank 230 is held when the collection's lock of rank 210 is asked for. The
    // message is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(
        {
            CLiveCollection collection("Inverted");
            const RefPtr<EventImpl> event = NewEvent();
            const ScopedObjectLock eventLock(event.get());
            const ScopedObjectLock collectionLock(&collection);
        },
        "lock order inverted: taking CLiveCollection lock \\(rank 210\\) while holding CLiveEvent lock \\(rank 230\\)");
    // GetCount takes the collection's lock itself, so even a plain read under a higher lock breaks
    // the order.
    EXPECT_DEATH(
        {
            CLiveCollection collection("UnderTheQueue");
            RankedMutex queueLock(LockRanks::kArgListQueue);
            const std::lock_guard held(queueLock);
            (void)collection.GetCount();
        },
        "taking CLiveCollection lock .* while holding ArgListQueue lock");
    // A lock let go in the middle is out of the thread's list: taking it back
    // under a higher one is an inversion like any other.
    EXPECT_DEATH(
        {
            CLiveCollection collection("SteppedOut");
            CLiveObjectManager objects;
            ScopedObjectLock collectionLock(&collection);
            const ScopedObjectLock objectsLock(&objects);
            collectionLock.Unlock();
            collectionLock.Relock();
        },
        "taking CLiveCollection lock .* while holding CLiveObjectManager lock");
}

TEST(LockOrderDeathTest, TwoLocksOfOneRankAbort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two collections have the same rank, so neither may be taken under the other: a second thread
    // taking them the other way round could leave both waiting forever.
    EXPECT_DEATH(
        {
            CLiveCollection first("First");
            CLiveCollection second("Second");
            const ScopedObjectLock firstLock(&first);
            const ScopedObjectLock secondLock(&second);
        },
        "two locks of one rank held at once: taking CLiveCollection lock");
}

TEST(LockOrderDeathTest, PlainRankedMutexTakenTwiceByOneThreadAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An object lock may be taken again by its holder, as the first test shows. This one may not,
    // and must abort rather than wait for itself.
    EXPECT_DEATH(
        {
            RankedMutex mutex(LockRanks::kGuidCache);
            mutex.lock();
            mutex.lock();
        },
        "lock taken again by the thread that holds it: taking CGuidCache lock");
}

// Two records are copied under both their locks, taken lowest address first.
TEST(LockOrderDeathTest, AddressOrderedRankAllowsTwoLocksInAddressOrderOnly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Elements of one array lie at rising addresses, so pair[0] is certain to be the lower one;
    // two separate variables would give no such order.
    RankedMutex pair[2] = {RankedMutex(LockRanks::kDbRecord), RankedMutex(LockRanks::kDbRecord)};
    {
        const std::lock_guard low(pair[0]);
        const std::lock_guard high(pair[1]);
    }
    EXPECT_DEATH(
        {
            const std::lock_guard high(pair[1]);
            const std::lock_guard low(pair[0]);
        },
        "two locks of one rank held at once: taking CDBTable record lock");
}

#endif

} // namespace ranked_mutex_test
