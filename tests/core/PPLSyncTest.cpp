/*
 * Checks the locks, threads, events, semaphores, conditions and lock policies by having one thread
 * observe what another holds, sets or waits for. Tests that need a second thread mostly start it
 * through StartPPLThread and join it before reading the counters it changed. Results come back
 * through promises, atomics or plain integers guarded by the lock under test. Waits that should
 * succeed are mostly bounded by kTestWaitMs, so a lost wake-up shows as a failed check rather than
 * a hang. Exact deadlines are tested on a fake clock, while the condition fixture uses short real
 * waits.
 */
#include "PPLTestSupport.h"

#include "core/live/LockPolicy.h"
#include "core/threads/PPL_Condition.h"
#include "core/threads/PPL_Event.h"
#include "core/threads/PPL_Lock.h"
#include "core/threads/PPL_Semaphore.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

// The result of TryLock as seen by another thread.
int TryLockElsewhere(PPL_Lock* lock)
{
    // The probe needs a thread of its own because the lock is recursive: asked from the holder's
    // thread, TryLock would succeed. The async launch policy forces a new thread, since a deferred
    // task would run inside get() on the caller.
    return std::async(std::launch::async, [lock] {
        const int result = lock->TryLock();
        // A successful probe gives the lock back on the thread that took it; otherwise the probe
        // itself would leave the lock busy for later checks.
        if (result == PPL_OK)
            lock->Unlock();
        return result;
    }).get();
}

} // namespace

TEST(PPLLock, IsRecursiveAndTryLockReportsBusy)
{
    std::unique_ptr<PPL_Lock> lock(PPL_CreateLock());
    EXPECT_EQ(lock->Lock(), PPL_OK);
    EXPECT_EQ(lock->TryLock(), PPL_OK); // the owner may take it again
    EXPECT_EQ(TryLockElsewhere(lock.get()), PPL_WOULD_BLOCK);
    // Lock and TryLock each added a level, so two unlocks are needed before another thread can get
    // in.
    EXPECT_EQ(lock->Unlock(), PPL_OK);
    EXPECT_EQ(TryLockElsewhere(lock.get()), PPL_WOULD_BLOCK); // one level still held
    EXPECT_EQ(lock->Unlock(), PPL_OK);
    EXPECT_EQ(TryLockElsewhere(lock.get()), PPL_OK);
}

TEST(PPLThread, JoinAndIsOtherThreadFromInsideAndOutside)
{
    std::promise<std::pair<int, int>> inside;
    auto thread = StartPPLThread([&](PPL_Thread* self) {
        // A thread waiting for its own end would never finish, so Join has to refuse here.
        // IsOtherThread answers relative to the caller: 0 from inside the thread, 1 from the test.
        inside.set_value({self->Join(), self->IsOtherThread()});
    });
    ASSERT_TRUE(thread);
    const auto [selfJoin, selfOther] = inside.get_future().get();
    EXPECT_EQ(selfJoin, PPL_SELF_JOIN);
    EXPECT_EQ(selfOther, 0);
    EXPECT_EQ(thread->IsOtherThread(), 1);
    EXPECT_EQ(thread->Join(), PPL_OK);
    EXPECT_EQ(thread->Join(), PPL_OK); // the handle stays usable after the end
}

TEST(PPLThread, SystemGetsAtMost15BytesAndTheThreadObjectTheFullName)
{
    struct Case {
        const char* name;
        const char* systemName;
    };
    // Linux allows 16 bytes for a thread name including the terminating null. "ThreadedDispatch"
    // has 16 characters and loses one; "Switchboard Timer" has 17 and loses two.
    const Case cases[] = {
        {"ThreadedDispatch", "ThreadedDispatc"},
        {"Switchboard Timer", "Switchboard Tim"},
        {"short", "short"},
        // 8 two-byte characters: the cut falls inside the eighth.
        {"\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85",
         "\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85"},
    };
    for (const Case& c : cases) {
        std::promise<std::string> seen;
        auto thread = StartPPLThread(
            [&](PPL_Thread*) {
                // The name is read from inside the thread, as pthread_self() names the caller. The
                // buffer exceeds the system limit, so any shortening seen happened when the name
                // was set.
                char buffer[32] = {};
                pthread_getname_np(pthread_self(), buffer, sizeof buffer);
                seen.set_value(buffer);
            },
            c.name);
        ASSERT_TRUE(thread);
        EXPECT_EQ(seen.get_future().get(), c.systemName);
        EXPECT_EQ(thread->GetName(), c.name);
        EXPECT_EQ(thread->Join(), PPL_OK);
    }
}

TEST(PPLThread, UnnamedAndUnownedThreadRunsAndDeletesItself)
{
    std::unique_ptr<PPL_Event> done(PPL_CreateEvent(true, false));
    std::atomic<bool> emptyName{false};
    // The thread receives a pointer to this pair on the test's stack, so the test has to stay in
    // this scope until the event is set.
    std::pair<PPL_Event*, std::atomic<bool>*> state(done.get(), &emptyName);
    PPL_Thread* thread = PPL_CreateThread(
        [](PPL_Thread* self, void* arg) {
            auto* shared = static_cast<std::pair<PPL_Event*, std::atomic<bool>*>*>(arg);
            shared->second->store(self->GetName().empty());
            PPL_Event* event = shared->first;
            // The name is read before this point because self is gone afterwards. Deleting before
            // Set means that a test released by the event knows the delete has already run.
            delete self;
            event->Set();
        },
        &state, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(done->Wait(kTestWaitMs), PPL_OK);
    EXPECT_TRUE(emptyName.load());
}

TEST(PPLEvent, AutoResetLetsOneWaiterThroughManualResetStaysSet)
{
    // The first argument selects manual reset and the second the initial state, so this event
    // starts unset and the manual one below starts set.
    std::unique_ptr<PPL_Event> autoEvent(PPL_CreateEvent(false, false));
    EXPECT_EQ(autoEvent->Wait(0), PPL_TIMEOUT);
    EXPECT_EQ(autoEvent->Set(), PPL_OK);
    EXPECT_EQ(autoEvent->Wait(0), PPL_OK);
    EXPECT_EQ(autoEvent->Wait(0), PPL_TIMEOUT);

    std::unique_ptr<PPL_Event> manual(PPL_CreateEvent(true, true));
    EXPECT_EQ(manual->Wait(0), PPL_OK);
    EXPECT_EQ(manual->Wait(0), PPL_OK);
    EXPECT_EQ(manual->Reset(), PPL_OK);
    EXPECT_EQ(manual->Wait(0), PPL_TIMEOUT);

    // A set from another thread ends a waiting wait.
    auto setter = StartPPLThread([&](PPL_Thread*) { autoEvent->Set(); });
    // The earlier waits used up the first set, so only the setter thread can end this one. If it
    // sets before the wait begins, the event stays set until this wait takes it.
    EXPECT_EQ(autoEvent->Wait(kTestWaitMs), PPL_OK);
    EXPECT_EQ(setter->Join(), PPL_OK);
}

TEST(PPLSemaphore, CountsPostsAcrossThreads)
{
    // The two waits below use up the initial count of 2, so each of the three rounds in the waiter
    // thread depends on one of the three posts.
    std::unique_ptr<PPL_Semaphore> semaphore(PPL_CreateSemaphore(2));
    EXPECT_EQ(semaphore->Wait(), PPL_OK);
    EXPECT_EQ(semaphore->Wait(), PPL_OK);
    std::atomic<int> taken{0};
    auto waiter = StartPPLThread([&](PPL_Thread*) {
        for (int i = 0; i < 3; ++i) {
            semaphore->Wait();
            ++taken;
        }
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(semaphore->Post(), PPL_OK);
    EXPECT_EQ(waiter->Join(), PPL_OK);
    EXPECT_EQ(taken.load(), 3);

    // TryWait takes a count only when there is one.
    EXPECT_FALSE(semaphore->TryWait());
    EXPECT_EQ(semaphore->Post(), PPL_OK);
    EXPECT_TRUE(semaphore->TryWait());
    EXPECT_FALSE(semaphore->TryWait());

    // The count stops at its maximum.
    std::unique_ptr<PPL_Semaphore> full(PPL_CreateSemaphore(0x7fffffff));
    EXPECT_EQ(full->Post(), PPL_SYSTEM_ERROR);
    // The refused post left the count at its maximum; taking one lowers it to 0x7ffffffe, which
    // makes room for the next post.
    EXPECT_TRUE(full->TryWait());
    EXPECT_EQ(full->Post(), PPL_OK);
}

TEST(PPLSemaphore, WaiterMayDestroyItAsSoonAsItsWaitReturns)
{
    // A one-shot handshake deletes its semaphore as soon as the wait returns,
    // while the poster may still be inside Post; the sanitizer builds catch a
    // post that touches it afterwards.
    for (int round = 0; round < 200; ++round) {
        // Ownership passes to the waiter thread, which deletes the semaphore. The Post below is
        // therefore the last use allowed on this side.
        auto* semaphore = PPL_CreateSemaphore(0);
        auto waiter = StartPPLThread([semaphore](PPL_Thread*) {
            semaphore->Wait();
            delete semaphore;
        });
        ASSERT_NE(waiter, nullptr);
        EXPECT_EQ(semaphore->Post(), PPL_OK);
        EXPECT_EQ(waiter->Join(), PPL_OK);
    }
}

// Timed waits of events and conditions end when their clock passes the
// deadline, not before.
TEST(PPLTimedWait, EventAndConditionTimeOutOnTheirClock)
{
    tulk::test::FakeClock clock;
    std::unique_ptr<PPL_Event> event(PPL_CreateEvent(false, false, clock));
    std::unique_ptr<PPL_Lock> lock(PPL_CreateLock());
    std::unique_ptr<PPL_Condition> condition(PPL_CreateCondition(clock));
    condition->SetLock(lock.get());
    std::atomic<int> eventResult {-1};
    std::atomic<int> conditionResult {-1};
    auto eventWaiter = StartPPLThread([&](PPL_Thread*) { eventResult = event->Wait(100); });
    auto conditionWaiter = StartPPLThread([&](PPL_Thread*) {
        lock->Lock();
        conditionResult = condition->Wait(100);
        lock->Unlock();
    });
    // Both waits must have started before the clock moves. One that began after the first step
    // would count its 100 ms from 99, giving a deadline of 199 that the final step to 100 would
    // not reach.
    ASSERT_TRUE(clock.AwaitWaiters(2));
    clock.Advance(std::chrono::milliseconds(99));
    // The initial -1 still being there shows that the wait has not returned at 99 ms.
    EXPECT_EQ(eventResult, -1);
    EXPECT_EQ(conditionResult, -1);
    clock.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(eventWaiter->Join(), PPL_OK);
    EXPECT_EQ(conditionWaiter->Join(), PPL_OK);
    EXPECT_EQ(eventResult, PPL_TIMEOUT);
    EXPECT_EQ(conditionResult, PPL_TIMEOUT);
}

class PPLConditionTest : public ::testing::Test {
protected:
    PPLConditionTest()
    {
        condition->SetLock(lock.get());
    }

    // Starts n threads that each wait once (up to the bound) and count how
    // they left; returns once all n are inside the wait.
    void StartWaiters(int n)
    {
        for (int i = 0; i < n; ++i) {
            waiters.push_back(StartPPLThread([this](PPL_Thread*) {
                lock->Lock();
                ++entered;
                const int result = condition->Wait(kTestWaitMs);
                lock->Unlock();
                (result == PPL_OK ? woken : timedOut)++;
            }));
        }
        // A waiter counts itself in under the bound lock and releases it only
        // inside the wait, so seeing the count under the lock means all of
        // them are waiting.
        for (int spins = 0;; ++spins) {
            lock->Lock();
            // The count is never reset, so this equality suits one call per test: after two
            // earlier waiters, a second call for two more would start from 2 and could pass at
            // once.
            const bool all = entered == n;
            lock->Unlock();
            if (all)
                return;
            ASSERT_LT(spins, kTestWaitMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void JoinWaiters()
    {
        for (auto& waiter : waiters)
            EXPECT_EQ(waiter->Join(), PPL_OK);
        waiters.clear();
    }

    // A wait with nobody signalling must run out: the condition holds no
    // stale signal or broadcast.
    void ExpectIdle()
    {
        lock->Lock();
        EXPECT_EQ(condition->Wait(30), PPL_TIMEOUT);
        lock->Unlock();
    }

    // Declared before the condition, so it is created first and destroyed last; the condition is
    // bound to it throughout.
    std::unique_ptr<PPL_Lock> lock{PPL_CreateLock()};
    std::unique_ptr<PPL_Condition> condition{PPL_CreateCondition()};
    std::vector<std::unique_ptr<PPL_Thread>> waiters;
    int entered = 0; // under lock
    // Atomic because waiters add to these after releasing the lock, while a test may already be
    // polling them.
    std::atomic<int> woken{0};
    std::atomic<int> timedOut{0};
};

TEST_F(PPLConditionTest, ZeroWaitTimesOutAndLeavesNoWaiterBehind)
{
    lock->Lock();
    EXPECT_EQ(condition->Wait(0), PPL_TIMEOUT);
    EXPECT_EQ(lock->TryLock(), PPL_OK); // the lock is held again on return
    // Two levels to give back: one from Lock, kept across the wait, and one from TryLock.
    lock->Unlock();
    lock->Unlock();
    // Had the timed-out wait stayed counted, these would leave a wake behind.
    EXPECT_EQ(condition->Signal(), PPL_OK);
    EXPECT_EQ(condition->Broadcast(), PPL_OK);
    ExpectIdle();
}

TEST_F(PPLConditionTest, BroadcastWakesEveryWaiterAndIsThenSpent)
{
    StartWaiters(2);
    EXPECT_EQ(condition->Broadcast(), PPL_OK);
    JoinWaiters();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_EQ(timedOut.load(), 0);
    ExpectIdle(); // the last waiter out reset the broadcast
}

TEST_F(PPLConditionTest, SignalWakesOneWaiterAtATime)
{
    StartWaiters(2);
    EXPECT_EQ(condition->Signal(), PPL_OK);
    // Lets the first woken thread leave before signalling again, so that the second signal is
    // meant for the waiter that remains.
    for (int spins = 0; woken.load() == 0; ++spins) {
        ASSERT_LT(spins, kTestWaitMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(condition->Signal(), PPL_OK);
    JoinWaiters();
    EXPECT_EQ(woken.load(), 2);
    ExpectIdle();
}

TEST_F(PPLConditionTest, ProducerAndConsumersLoseNoWakeUp)
{
    constexpr int kItems = 2000;
    int queued = 0;   // under lock
    int consumed = 0; // under lock
    bool finished = false;
    std::vector<std::unique_ptr<PPL_Thread>> consumers;
    for (int i = 0; i < 3; ++i) {
        consumers.push_back(StartPPLThread([&](PPL_Thread*) {
            lock->Lock();
            for (;;) {
                // The state is checked again after each wake, since another consumer may have
                // taken the item before this one regained the lock.
                while (queued == 0 && !finished)
                    condition->Wait(-1);
                // The inner loop ends with an empty queue only once finished is set, so items
                // still queued at that time are consumed before a thread leaves.
                if (queued == 0)
                    break;
                --queued;
                ++consumed;
            }
            lock->Unlock();
        }));
    }
    for (int i = 0; i < kItems; ++i) {
        // Queueing and signalling under the lock leaves no gap between a consumer's check of the
        // queue and its wait in which a signal could be missed.
        PPL_AutoLock guard(lock.get());
        ++queued;
        condition->Signal();
    }
    {
        PPL_AutoLock guard(lock.get());
        finished = true;
        // All three consumers may be in a wait without a timeout, so a single signal could leave
        // the others there and the joins below would hang.
        condition->Broadcast();
    }
    for (auto& consumer : consumers)
        EXPECT_EQ(consumer->Join(), PPL_OK);
    // Read without the lock, which is fine once every consumer has been joined.
    EXPECT_EQ(consumed, kItems);
}

namespace {

struct ObjectGuarded : LockPolicy_ObjectLevel<ObjectGuarded> {
    // Exposes the policy's lock so the test can probe it from another thread.
    PPL_Lock* Lock() const { return m_objectLock; }
};

struct ExternallyGuarded : LockPolicy_External<ExternallyGuarded> {
    explicit ExternallyGuarded(PPL_Lock* lock) : LockPolicy_External(lock) {}
};

struct ClassGuarded : LockPolicy_ClassLevel<ClassGuarded> {};
// Adds no policy of its own, so ClassLock is the one inherited through ClassGuarded and both names
// give the same lock.
struct ClassGuardedChild : ClassGuarded {};

} // namespace

TEST(LockPolicy, ScopedObjectLockUnlockAndRelock)
{
    ObjectGuarded object;
    {
        ScopedObjectLock guard(&object);
        EXPECT_EQ(TryLockElsewhere(object.Lock()), PPL_WOULD_BLOCK);
        guard.Unlock();
        guard.Unlock(); // a second unlock must not unbalance the lock
        EXPECT_EQ(TryLockElsewhere(object.Lock()), PPL_OK);
        // The guard holds the lock again from here, so leaving the scope has to release it; the
        // probe after the block checks that.
        guard.Relock();
        EXPECT_EQ(TryLockElsewhere(object.Lock()), PPL_WOULD_BLOCK);
    }
    EXPECT_EQ(TryLockElsewhere(object.Lock()), PPL_OK);

    std::unique_ptr<PPL_Lock> shared(PPL_CreateLock());
    ExternallyGuarded external(shared.get());
    {
        ScopedObjectLock guard(&external);
        EXPECT_EQ(TryLockElsewhere(shared.get()), PPL_WOULD_BLOCK);
    }
    EXPECT_EQ(TryLockElsewhere(shared.get()), PPL_OK);
}

TEST(LockPolicy, ClassLockIsSharedBySubclassesAndReleasedByGuard)
{
    EXPECT_EQ(ClassGuardedChild::ClassLock(), ClassGuarded::ClassLock());
    {
        ScopedClassLock<ClassGuarded> guard;
        EXPECT_EQ(TryLockElsewhere(ClassGuarded::ClassLock()), PPL_WOULD_BLOCK);
        guard.Unlock();
        EXPECT_EQ(TryLockElsewhere(ClassGuarded::ClassLock()), PPL_OK);
    }
    EXPECT_EQ(TryLockElsewhere(ClassGuarded::ClassLock()), PPL_OK);

    PPL_AutoLock nothing(nullptr); // a null lock is tolerated
}

