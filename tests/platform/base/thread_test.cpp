/*
 * Checks the thread class and the critical section: a thread is created suspended, runs Execute
 * after Start, and ends when Execute sees the termination flag or throws. The test thread and the
 * worker share an atomic counter, which shows whether the loop is running. Stopping is
 * cooperative: Terminate just sets the flag, and WaitFor then waits for the end and hands back
 * ReturnValue.
 */
#include "platform/base/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

class CountingThread : public TThread {
public:
    // The thread has to end here and not in the base destructor, because Execute still uses loops,
    // which is gone by the time the base is destroyed.
    ~CountingThread() override {
        Terminate();
        WaitFor();
    }
    std::atomic<int> loops{0};

protected:
    void Execute() override {
        while (!Terminated()) {
            ++loops;
            std::this_thread::sleep_for(1ms);
        }
        ReturnValue = 11;
    }
};

class ThrowingThread : public TThread {
protected:
    void Execute() override { throw std::runtime_error("boom"); }
};

}  // namespace

TEST(Thread, CreatedSuspendedRunsAfterStartAndStopsOnTerminate) {
    CountingThread t;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(t.loops.load(), 0);
    EXPECT_FALSE(t.Started());
    EXPECT_TRUE(t.WaitFor(1ms));  // never started: nothing to wait for

    t.SetPriority(TThreadPriority::tpLower);
    t.Start();
    t.Start();  // a second start is ignored
    // The limit keeps a thread that never runs from hanging the test; the expectation after the
    // loop then fails instead.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (t.loops.load() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
    EXPECT_GT(t.loops.load(), 0);
    EXPECT_FALSE(t.Finished());
    t.Terminate();
    EXPECT_TRUE(t.Terminated());
    ASSERT_TRUE(t.WaitFor(10s));
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(t.WaitFor(), 11);
    EXPECT_EQ(t.Priority(), TThreadPriority::tpLower);
}

TEST(Thread, EscapedExceptionIsKept) {
    ThrowingThread t;
    t.Start();
    t.WaitFor();
    ASSERT_TRUE(t.FatalException());
    EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
}

TEST(Thread, CriticalSectionIsReentrant) {
    TCriticalSection cs;
    cs.Enter();
    cs.Enter();  // the owner may enter again
    // It starts as true, so a false can come from nowhere but the TryEnter in the other thread.
    // The owner itself would get in again.
    std::atomic<bool> otherGot{true};
    std::thread other([&] { otherGot = cs.TryEnter(); });
    other.join();
    EXPECT_FALSE(otherGot.load());
    // Each Enter needs its own Leave; after the first one the section is still held.
    cs.Leave();
    cs.Leave();
    std::thread again([&] {
        otherGot = cs.TryEnter();
        if (otherGot) cs.Leave();
    });
    again.join();
    EXPECT_TRUE(otherGot.load());
    std::lock_guard guard(cs);
}
