/*
 * Runs a chess search on its own thread, on a private copy of the player, and brings the result
 * back to the game. Start fills a shared record and launches the thread, which searches, raises
 * resultReady, sends its report unless it is a probe, clears busy and raises finished last. The
 * object and the thread each hold the record through a shared_ptr, so either may go first.
 * TakeResult copies out the moves and replays the collected messages on the caller's thread.
 * Waiting keeps pumping sent messages, because the search thread blocks in its report until that
 * is handled.
 */
#include "chess/think_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class TWindowSearchDoneChannel : public ISearchDoneChannel {
 public:
  void SendSearchDone(HWND window) override { SendMessage(window, MsgSearchDone, 0, 0); }
  void PumpSentMessages() override { ProcessSentMessages(); }
};

// Messages raised on the search thread wait here for the main thread.
class TCollectedMessages : public TNullGameHooks {
 public:
  enum class Kind { Message, Warning, Fatal };
  void ShowMessage(const std::string& text) override { add(Kind::Message, text); }
  void ShowWarning(const std::string& text) override { add(Kind::Warning, text); }
  void FatalError(const std::string& text) override { add(Kind::Fatal, text); }

  // Empties the list in the same locked step that reads it, so each message is handed out once.
  std::vector<std::pair<Kind, std::string>> Take() {
    std::lock_guard<std::mutex> guard(lock_);
    return std::exchange(items_, {});
  }

 private:
  void add(Kind kind, const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    items_.emplace_back(kind, text);
  }
  std::mutex lock_;
  std::vector<std::pair<Kind, std::string>> items_;
};

// Nice values run against priority: a higher number gets less processor time. Linux normally
// refuses negative values to unprivileged processes, and the thread then simply keeps its old
// value, as the result of the call is not looked at.
int niceOf(TThreadPriority p) {
  switch (p) {
    case TThreadPriority::tpIdle: return 19;
    case TThreadPriority::tpLowest: return 10;
    case TThreadPriority::tpLower: return 5;
    case TThreadPriority::tpNormal: return 0;
    case TThreadPriority::tpHigher: return -5;
    case TThreadPriority::tpHighest: return -10;
    case TThreadPriority::tpTimeCritical: return -15;
  }
  return 0;
}

}  // namespace

ISearchDoneChannel& WindowSearchDoneChannel() {
  static TWindowSearchDoneChannel channel;
  return channel;
}

// Everything the running thread uses. It is shared with the thread, so that
// the object may go while the thread still finishes its report.
struct TThinkThread::TShared {
  TCriticalSection lock;  // guards busy
  bool busy = false;
  std::atomic<bool> terminated{false};
  std::atomic<bool> resultReady{false};
  // True only while the search thread is inside SendSearchDone; waitForEnd uses it to recognise a
  // report that cannot return.
  std::atomic<bool> inReport{false};
  std::atomic<bool> finished{false};
  std::atomic<int> score{0};
  std::mutex endLock;
  std::condition_variable ended;
  std::unique_ptr<TComputerPlayer> search;
  TCollectedMessages messages;
};

TThinkThread::TThinkThread(HWND window, ISearchDoneChannel& channel)
    : window_(window), channel_(channel), shared_(std::make_shared<TShared>()) {
  std::lock_guard<TCriticalSection> guard(shared_->lock);
  shared_->busy = false;
}

TThinkThread::~TThinkThread() {
  Terminate();
  // A thread that never ran would never raise finished, so waiting for it would not end.
  if (!started_) return;
  if (waitForEnd()) {
    if (thread_.joinable()) thread_.join();
  } else if (thread_.joinable()) {
    // Destroyed within its own report: the thread ends on its own once the
    // report returns, keeping what it uses alive itself.
    thread_.detach();
  }
}

void TThinkThread::Terminate() { shared_->terminated.store(true); }
bool TThinkThread::Terminated() const { return shared_->terminated.load(); }
int TThinkThread::Score() const { return shared_->score.load(); }
void TThinkThread::SetScore(int score) { shared_->score.store(score); }

void TThinkThread::Start(const TComputerPlayer& game) {
  if (started_) return;
  started_ = true;
  TShared& sh = *shared_;
  sh.search = std::make_unique<TComputerPlayer>(game);
  TComputerPlayer& s = *sh.search;
  // The copy must not call the game's own hooks from the search thread, so its messages are
  // collected for TakeResult.
  s.Hooks = &sh.messages;
  // Terminate raises this flag. One raised before Start stays raised, so the search begins with
  // its stop flag already set.
  s.StopFlag = &sh.terminated;
  s.StackOverflow = false;
  s.MatedFlag = false;
  // The same position and depth always give the same search: ordering
  // tables left from earlier searches are cleared.
  s.PrincipalVariation = {};
  s.KillerMoves = {};
  s.MobilitySum = {};
  s.LastTargetCell = {};
  {
    // Set before the thread exists, so that IsDone cannot answer true between Start and the
    // thread's first step.
    std::lock_guard<TCriticalSection> guard(sh.lock);
    sh.busy = true;
  }
  const int nice = niceOf(priority_);
  // Captures the record and plain values but not the object itself, which may be destroyed while
  // the body still runs.
  thread_ = std::thread([shared = shared_, window = window_, channel = &channel_, nice] {
    if (nice != 0)
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), nice);
    try {
      shared->search->SearchRoot(&shared->score);
    } catch (...) {
      // The report below still goes out.
    }
    // Raised before the report goes out, so the report's handler can already call TakeResult. A
    // search that threw raises it too.
    shared->resultReady.store(true);
    if (!shared->search->ProbeMode) {
      shared->inReport.store(true);
      try {
        channel->SendSearchDone(window);
      } catch (...) {
      }
      shared->inReport.store(false);
    }
    {
      // Cleared only after the report returns, so IsDone is still false inside the report's
      // handler.
      std::lock_guard<TCriticalSection> guard(shared->lock);
      shared->busy = false;
    }
    {
      // Holding endLock here keeps the change from falling between a waiter's check and its sleep,
      // where the notification would be lost.
      std::lock_guard<std::mutex> guard(shared->endLock);
      shared->finished.store(true);
    }
    shared->ended.notify_all();
  });
}

bool TThinkThread::IsDone() const {
  std::lock_guard<TCriticalSection> guard(shared_->lock);
  return !shared_->busy;
}

bool TThinkThread::waitForEnd() {
  using namespace std::chrono_literals;
  TShared& sh = *shared_;
  // A report that stays unhandled while this thread keeps handling what is
  // sent to it is the one this thread is handling already, further out.
  int stuckRounds = 0;
  for (;;) {
    // Must come before each wait: the search thread may be blocked until this thread handles its
    // message.
    channel_.PumpSentMessages();
    if (sh.finished.load()) return true;
    if (sh.inReport.load()) {
      // The tenth look in a row that finds the report under way gives up, after nine waits of at
      // most 5 ms, about 45 ms in all.
      if (++stuckRounds >= 10) return false;
    } else {
      stuckRounds = 0;
    }
    std::unique_lock<std::mutex> guard(sh.endLock);
    // The short limit brings the loop back to pumping even when nothing is signalled.
    sh.ended.wait_for(guard, 5ms, [&sh] { return sh.finished.load(); });
  }
}

void TThinkThread::WaitFor() {
  if (!started_) return;
  if (waitForEnd() && thread_.joinable()) thread_.join();
}

bool TThinkThread::TakeResult(TComputerPlayer& game) {
  TShared& sh = *shared_;
  if (!sh.resultReady.load() || !sh.search) return false;
  const TComputerPlayer& s = *sh.search;
  // The root's moves lie before the first move of ply 1: with 30 here, records 0 to 29 are copied.
  // The loop also stops at MoveStackSize.
  const int n = s.PlyFirstMove[1];
  for (int i = 0; i < n && i < MoveStackSize; ++i)
    game.MoveStack[static_cast<std::size_t>(i)] = s.MoveStack[static_cast<std::size_t>(i)];
  game.MatedFlag = s.MatedFlag;
  // Taking empties the list, so a second call copies the moves again but does not repeat these
  // messages.
  for (auto& [kind, text] : sh.messages.Take()) {
    switch (kind) {
      case TCollectedMessages::Kind::Message: game.Hooks->ShowMessage(text); break;
      case TCollectedMessages::Kind::Warning: game.Hooks->ShowWarning(text); break;
      case TCollectedMessages::Kind::Fatal: game.Hooks->FatalError(text); break;
    }
  }
  return true;
}
