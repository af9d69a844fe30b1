/*
 * Runs Execute on its own thread and lets others wait for its end. Start launches Run, which
 * publishes the thread id, applies the stored priority and reports completion through finished_.
 * Both WaitFor forms keep handling sent messages until that flag is set, then join.
 */
#include "platform/base/thread.h"

#include "platform/base/messages.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Nice values for the priorities; raising above normal needs privileges, so
// that part of the hint usually has no effect.
int NiceOf(TThreadPriority p) {
    switch (p) {
        case TThreadPriority::tpIdle:
            return 19;
        case TThreadPriority::tpLowest:
            return 10;
        case TThreadPriority::tpLower:
            return 5;
        case TThreadPriority::tpNormal:
            return 0;
        case TThreadPriority::tpHigher:
            return -5;
        case TThreadPriority::tpHighest:
            return -10;
        case TThreadPriority::tpTimeCritical:
            return -15;
    }
    return 0;
}

}  // namespace

TThread::TThread(bool createSuspended) {
    // Execute is virtual: running it from the base constructor would call it
    // on a half-built object, so the thread always starts on Start().
    (void)createSuspended;
}

TThread::~TThread() {
    Terminate();
    WaitFor();
}

void TThread::Start() {
    bool expected = false;
    // The exchange lets one caller through, so repeated or concurrent calls start a single thread.
    if (!started_.compare_exchange_strong(expected, true)) return;
    thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
    tid_.store(static_cast<int>(::syscall(SYS_gettid)));
    ApplyPriority();
    try {
        Execute();
    } catch (...) {
        // An exception leaving a std::thread function would end the process, so it is kept here.
        fatal_ = std::current_exception();
    }
    // The flag must be set before the wake-up, or a woken waiter could still find it false and
    // sleep on.
    finished_.store(true);
    WakeMessageWaiters();
}

void TThread::ApplyPriority() {
    const int tid = tid_.load();
    // An id of 0 would make setpriority act on the calling thread; Run applies the stored priority
    // later.
    if (tid == 0) return;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceOf(priority_.load()));
}

void TThread::SetPriority(TThreadPriority p) {
    priority_.store(p);
    if (started_.load() && !finished_.load()) ApplyPriority();
}

void TThread::Join() {
    // Serializes waiters, since joining twice is an error.
    std::lock_guard lock(joinMutex_);
    if (thread_.joinable()) thread_.join();
}

int TThread::WaitFor() {
    if (!started_.load()) return ReturnValue.load();
    // A thread waiting for itself would never return.
    if (thread_.get_id() == std::this_thread::get_id()) return ReturnValue.load();
    WaitHandlingSentMessages([this] { return finished_.load(); });
    Join();
    return ReturnValue.load();
}

bool TThread::WaitFor(std::chrono::milliseconds timeout) {
    if (!started_.load()) return true;
    if (thread_.get_id() == std::this_thread::get_id()) return false;
    if (!WaitHandlingSentMessages([this] { return finished_.load(); },
                                  std::chrono::steady_clock::now() + timeout))
        return false;
    Join();
    return true;
}
