#include "platform/base/d3dxmath.h"  // both headers must live in one file
#include "platform/base/messages.h"
#include "platform/base/thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// One application for the whole binary; no display is needed.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "platform_base_tests";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
    }
    void TearDown() override { delete app; }
    QCoreApplication* app = nullptr;
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Runs the event loop until done() or a generous limit that only catches hangs.
bool PumpUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class FunctionThread : public TThread {
public:
    explicit FunctionThread(std::function<void(FunctionThread&)> f) : f_(std::move(f)) {}
    ~FunctionThread() override {
        Terminate();
        WaitFor();
    }
    using TThread::ReturnValue;

protected:
    void Execute() override { f_(*this); }

private:
    std::function<void(FunctionThread&)> f_;
};

}  // namespace

TEST(Messages, PostedMessagesArriveInOrderOnTheGuiThread) {
    std::vector<UINT> seen;
    std::thread::id handlerThread;
    const HWND w = CreateMessageWindow([&](UINT m, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(m);
        handlerThread = std::this_thread::get_id();
        return 0;
    });
    std::thread worker([&] {
        EXPECT_TRUE(PostMessage(w, MsgHostPinged, 1, 2));
        EXPECT_TRUE(PostMessage(w, MsgPingsDone, 0, 0));
    });
    worker.join();
    EXPECT_TRUE(PostMessage(w, MsgStartGraphics, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<UINT>{MsgHostPinged, MsgPingsDone, MsgStartGraphics}));
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    DestroyMessageWindow(w);
    EXPECT_FALSE(PostMessage(w, 1, 0, 0));
    EXPECT_EQ(SendMessage(w, 1, 0, 0), 0);
}

TEST(Messages, SendFromWorkerReturnsTheGuiThreadsResult) {
    const HWND w = CreateMessageWindow([](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        EXPECT_TRUE(IsGuiThread());
        return m == MsgNetLinePending ? static_cast<LRESULT>(wp) + lp : -1;
    });
    EXPECT_EQ(SendMessage(w, MsgNetLinePending, 2, 3), 5);  // same thread: direct call
    std::atomic<LRESULT> result{0};
    std::thread worker([&] { result = SendMessage(w, MsgNetLinePending, 40, 2); });
    EXPECT_TRUE(PumpUntil([&] { return result.load() != 0; }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    DestroyMessageWindow(w);
}

// The search thread reports with a sent message while the GUI thread is
// already waiting for it: the wait must handle the message, not deadlock.
TEST(Messages, WaitForHandlesTheWorkersSendMessage) {
    std::atomic<int> handled{0};
    const HWND w = CreateMessageWindow([&](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == MsgSearchDone) ++handled;
        return 7;
    });
    std::atomic<LRESULT> answer{0};
    FunctionThread worker([&](FunctionThread& self) {
        std::this_thread::sleep_for(50ms);  // let the GUI thread block in WaitFor first
        answer = SendMessage(w, MsgSearchDone, 0, 0);
        self.ReturnValue = 3;
    });
    worker.Start();
    ASSERT_TRUE(worker.WaitFor(10s)) << "GUI thread deadlocked on the worker's SendMessage";
    EXPECT_EQ(handled.load(), 1);
    EXPECT_EQ(answer.load(), 7);
    EXPECT_EQ(worker.WaitFor(), 3);
    DestroyMessageWindow(w);
}

TEST(Messages, DestroyingTheWindowReleasesABlockedSender) {
    const HWND w = CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 9; });
    std::atomic<bool> returned{false};
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] {
        result = SendMessage(w, 1, 0, 0);
        returned = true;
    });
    // Do not pump: the message stays queued until the window goes.
    std::this_thread::sleep_for(50ms);
    DestroyMessageWindow(w);
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!returned && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(returned.load());
    worker.join();
    EXPECT_EQ(result.load(), 0);
    QCoreApplication::processEvents();  // the stale wake-up finds nothing
}

TEST(Messages, WordHelpers) {
    const LPARAM l = MAKELPARAM(0xFFFD, 20);  // x = -3 as a signed word
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(l)), 0xFFFD);
    EXPECT_EQ(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(l))), -3);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(l)), 20);
}
