// A thread class with the shape the system's code expects: created suspended,
// started once, asked to stop through an atomic Terminated flag, and waited
// for with WaitFor, which on the GUI thread keeps handling messages that the
// worker sends meanwhile. Priority is a hint. TCriticalSection is a
// re-entrant mutex: the owning thread may enter it again.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

enum class TThreadPriority {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

class TThread {
public:
    explicit TThread(bool createSuspended = true);
    // Terminates and waits. A subclass whose Execute uses its own members must
    // call Terminate() and WaitFor() in its own destructor.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Runs Execute on a new thread; later calls do nothing.
    void Start();
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    bool Started() const { return started_.load(); }
    bool Finished() const { return finished_.load(); }

    // Waits until Execute has returned and gives ReturnValue. Returns at once
    // when the thread was never started or when called from the thread itself.
    int WaitFor();
    // The same with a time limit; false when the thread is still running.
    bool WaitFor(std::chrono::milliseconds timeout);

    void SetPriority(TThreadPriority p);
    TThreadPriority Priority() const { return priority_.load(); }

    // An exception that escaped Execute, or null.
    std::exception_ptr FatalException() const { return fatal_; }

protected:
    virtual void Execute() = 0;
    std::atomic<int> ReturnValue{0};

private:
    void Run();
    void ApplyPriority();
    void Join();

    std::thread thread_;
    std::mutex joinMutex_;
    std::atomic<bool> started_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
    std::atomic<int> tid_{0};
    std::exception_ptr fatal_;
};

class TCriticalSection {
public:
    void Enter() { m_.lock(); }
    void Leave() { m_.unlock(); }
    void Acquire() { m_.lock(); }
    void Release() { m_.unlock(); }
    bool TryEnter() { return m_.try_lock(); }
    // Lockable, for std::lock_guard and std::scoped_lock.
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool try_lock() { return m_.try_lock(); }

private:
    std::recursive_mutex m_;
};
