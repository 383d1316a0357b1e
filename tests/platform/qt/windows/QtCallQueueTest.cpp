/*
 * Checks how a call queue bound to a QWidget runs closures posted from a worker thread, and what
 * becomes of them once the widget is gone. Posted closures own a shared DestroyedOn marker, so the
 * destroyed_on vector records on which thread their last copy died. Delivery is driven by hand
 * with sendPostedEvents.
 */
#include "platform/qt/QtCallQueue.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <memory>
#include <thread>
#include <vector>

using platform::QtCallQueue;

namespace {

// Notes the thread that destroys the last copy of a posted call.
struct DestroyedOn {
    explicit DestroyedOn(std::vector<QThread*>& into) : log(&into) {}
    ~DestroyedOn() { log->push_back(QThread::currentThread()); }
    std::vector<QThread*>* log;
};

TEST(QtCallQueueTest, WorkerCallsRunAndEndOnTheWindowsThread)
{
    TestApp();
    QWidget window;
    QtCallQueue calls(&window);
    std::vector<int> ran;
    std::vector<QThread*> ran_on;
    std::vector<QThread*> destroyed_on;

    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            auto marker = std::make_shared<DestroyedOn>(destroyed_on);
            EXPECT_TRUE(calls.Post([&, i, marker] {
                ran.push_back(i);
                ran_on.push_back(QThread::currentThread());
            }));
        }
    });
    // While this thread blocks here no call can run, so the worker lets go of its own marker
    // references first and the last ones die with the closures.
    worker.join();
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ran_on, std::vector<QThread*>(3, window.thread()));
    EXPECT_EQ(destroyed_on, std::vector<QThread*>(3, window.thread()));
}

TEST(QtCallQueueTest, CallsWaitingWhenTheWindowGoesAreDroppedAndLaterPostsFail)
{
    TestApp();
    auto window = std::make_unique<QWidget>();
    QtCallQueue calls(window.get());
    std::vector<QThread*> destroyed_on;
    int ran = 0;
    ASSERT_TRUE(calls.Post([&ran, marker = std::make_shared<DestroyedOn>(destroyed_on)] { ++ran; }));

    window.reset();
    // Deleting the widget alone frees the waiting closure, before any event is processed.
    EXPECT_EQ(destroyed_on.size(), 1u);
    EXPECT_FALSE(calls.Post([&ran] { ++ran; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ran, 0);
}

} // namespace
