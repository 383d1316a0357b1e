/*
 * Checks a worker that hands its job pointers stored under string names, and a helper that runs
 * plain functions on detached threads. The jobs reach the tests' locals only through such
 * pointers, so each test waits for its threads before those locals go out of scope. Promises and
 * futures fix the order between test and job, so only the bounded wait on the held gate depends on
 * a time limit.
 */
#include "adbanner/support/DetachedThread.h"
#include "adbanner/support/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace {

TEST(WorkerThreadTest, KeepsNamedParameters)
{
    WorkerThread worker;
    int a = 1;
    int b = 2;
    worker.setParameter(&a, "");
    // A second call under the same name replaces the pointer: "x" holds &a first and &b
    // afterwards. The empty name keeps nothing, so looking it up gives null like a name that was
    // not set.
    worker.setParameter(&a, "x");
    worker.setParameter(&b, "x");
    EXPECT_EQ(worker.getParameter("x"), &b);
    EXPECT_EQ(worker.getParameter(""), nullptr);
    EXPECT_EQ(worker.getParameter("never"), nullptr);
    EXPECT_NE(worker.getParameter("mutex"), nullptr);
    EXPECT_FALSE(worker.isStopRequested());
    worker.start(); // no thread function: no thread
    worker.join();
}

struct Job {
    std::promise<void> started;
    std::atomic<int> rounds{0};
    std::atomic<WorkerThread*> seen{nullptr};
};

// The job reads its inputs by name on its own thread and stops early when
// asked; the worker waits for it before it goes.
TEST(WorkerThreadTest, RunsTheJobUntilItIsAskedToStop)
{
    // Declared outside the block so that it outlives the worker, whose job writes through a
    // pointer to it.
    Job job;
    {
        WorkerThread worker;
        worker.setParameter(&job, "job");
        worker.setThreadFunction([](WorkerThread* self) {
            auto* mine = static_cast<Job*>(self->getParameter("job"));
            // Stored before the promise is fulfilled, so the test, which waits on that promise, is
            // sure to read it.
            mine->seen = self;
            mine->started.set_value();
            while (!self->isStopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++mine->rounds;
        });
        EXPECT_NE(worker.getParameter("threadfunc"), nullptr);
        worker.start();
        job.started.get_future().wait();
        EXPECT_EQ(job.seen, &worker);
        worker.requestStop();
        worker.join();
        EXPECT_EQ(job.rounds, 1);
    }
    EXPECT_EQ(job.rounds, 1);
}

// A worker deleted while its job runs waits for the job instead of leaving
// it with freed parameters.
TEST(WorkerThreadTest, DeletingTheWorkerWaitsForItsJob)
{
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::atomic<bool> finished{false};
    auto worker = std::make_unique<WorkerThread>();
    worker->setParameter(&open, "open");
    worker->setParameter(&finished, "finished");
    worker->setThreadFunction([](WorkerThread* self) {
        static_cast<std::shared_future<void>*>(self->getParameter("open"))->wait();
        *static_cast<std::atomic<bool>*>(self->getParameter("finished")) = true;
    });
    worker->start();
    // Runs on its own thread because the reset may block until the job ends, and the job ends only
    // after this thread opens the gate below.
    std::thread deleter([&] { worker.reset(); });
    gate.set_value();
    deleter.join();
    EXPECT_TRUE(finished);
}

// At namespace scope because the detached function captures nothing and its single argument
// already carries the gate.
std::atomic<int> g_detachedRuns{0};

TEST(DetachedThreadTest, RunsFunctionsAndWaitsForThemBounded)
{
    startDetachedThread(nullptr, nullptr);
    auto gate = std::make_unique<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    for (int i = 0; i < 3; ++i) {
        startDetachedThread(
            [](void* argument) -> std::int32_t {
                static_cast<std::shared_future<void>*>(argument)->wait();
                ++g_detachedRuns;
                return 7;
            },
            &open);
    }
    EXPECT_FALSE(waitForDetachedThreads(std::chrono::milliseconds(10))); // still held at the gate
    gate->set_value();
    EXPECT_TRUE(waitForDetachedThreads(std::chrono::seconds(30)));
    EXPECT_EQ(g_detachedRuns, 3);
    // With no function left running, even a zero wait reports success.
    EXPECT_TRUE(waitForDetachedThreads(std::chrono::milliseconds(0)));
}

} // namespace
