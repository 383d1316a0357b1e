#include "adbanner/support/NamedMutex.h"
#include "adbanner/support/ScopedLock.h"
#include "adbanner/support/Win32Semaphore.h"
#include "adbanner/support/ZepaException.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kObject = "Win32Semaphore::wait() returned : WAIT_OBJECT_0\n";
constexpr const char* kAbandoned = "Win32Semaphore::wait() returned : WAIT_ABANDONED\n";
constexpr const char* kTimeout = "Win32Semaphore::wait() returned : WAIT_TIMEOUT\n";

TEST(Win32SemaphoreTest, PrintsTheOutcomeOfEachWait)
{
    Win32Semaphore lock;
    ::testing::internal::CaptureStdout();
    lock.wait(0);   // free: taken
    lock.wait();    // taken again by its holder, quietly
    lock.release();
    {
        const ScopedLock scoped(&lock);
    }
    lock.release();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), kObject);

    // Held by another thread until told: the timed wait runs out.
    std::promise<void> held;
    std::promise<void> done;
    std::thread holder([&] {
        lock.wait();
        held.set_value();
        done.get_future().wait();
        lock.release();
    });
    held.get_future().wait();
    ::testing::internal::CaptureStdout();
    lock.wait(20);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), kTimeout);
    done.set_value();
    holder.join();
}

// A thread that ends holding the lock hands it on: the next wait owns it and
// says so, and the lock stays usable.
TEST(Win32SemaphoreTest, ALockLeftByAnEndedThreadIsAbandoned)
{
#if defined(__SANITIZE_THREAD__)
    // The race detector keeps the ended thread as the owner of a robust
    // mutex it left, and reports the new owner's release as a misuse.
    GTEST_SKIP() << "ThreadSanitizer does not follow a robust mutex to its next owner";
#endif
    for (const bool timed : {false, true}) {
        Win32Semaphore lock;
        std::thread([&] { lock.wait(); }).join();
        ::testing::internal::CaptureStdout();
        if (timed)
            lock.wait(1000);
        else
            lock.wait();
        lock.release();
        lock.wait(0);
        lock.release();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(kAbandoned) + kObject);
    }
}

class NamedMutexTest : public ::testing::Test {
protected:
    const std::string& Name() const { return m_name; }

    tulk::test::TempHome m_home;
    const std::string m_name = "TulkTestMark" + std::to_string(getpid());
};

TEST_F(NamedMutexTest, OneHolderInTheProcess)
{
    auto first = createNamedMutex(Name());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(createNamedMutex(Name()), nullptr);
    EXPECT_NE(createNamedMutex(Name() + "Other"), nullptr);
    {
        const NamedMutexHolder holder(std::move(first));
        EXPECT_EQ(createNamedMutex(Name()), nullptr);
    }
    auto again = createNamedMutex(Name());
    ASSERT_NE(again, nullptr);
    closeNamedMutex(again.get());
    EXPECT_EQ(again->fd, -1);
    EXPECT_NE(createNamedMutex(Name()), nullptr);

    for (const char* bad : {"", ".", "..", "a/b"})
        EXPECT_EQ(createNamedMutex(bad), nullptr) << bad;
}

// Across processes: a child is refused while the test holds the mark, and
// holds it against the test until it is killed, which ends its mark.
TEST_F(NamedMutexTest, OneHolderAcrossProcesses)
{
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    auto mine = createNamedMutex(Name());
    ASSERT_NE(mine, nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Refused while the parent holds it; then holds it until killed. The
        // copy of the parent's descriptor that fork gave it goes first (a
        // program started with exec never gets one).
        closeNamedMutex(mine.get());
        char go = 0;
        const char refused = createNamedMutex(Name()) == nullptr ? 'r' : 'h';
        (void)!write(fromChild[1], &refused, 1);
        (void)!read(toChild[0], &go, 1);
        const auto held = createNamedMutex(Name());
        const char answer = held ? 'h' : 'r';
        (void)!write(fromChild[1], &answer, 1);
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(fromChild[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'r');
    closeNamedMutex(mine.get());
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    ASSERT_EQ(read(fromChild[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'h');
    EXPECT_EQ(createNamedMutex(Name()), nullptr);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_NE(createNamedMutex(Name()), nullptr);
    for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        close(fd);
}

TEST(ZepaExceptionTest, CarriesItsMessageKindAndLocation)
{
    try {
        throw new ZepaException("m");
    } catch (ZepaException* thrown) {
        const std::unique_ptr<ZepaException> error(thrown);
        EXPECT_EQ(error->getMessage(), "m");
        EXPECT_EQ(error->getLocation(), "Unknown");
        EXPECT_EQ(error->getKind(), "errorStop");
        EXPECT_EQ(error->getTypeName(), "ZepaException");
    }
    EXPECT_STREQ(ZepaException::kKindNames[0], "parseStringError");
    EXPECT_STREQ(ZepaException::kKindNames[5], "errorWarning");
}

} // namespace
