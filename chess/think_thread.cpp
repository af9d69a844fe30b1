#include "chess/think_thread.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// Messages raised on the search thread wait here for the main thread.
class TThinkThread::TCollectedMessages : public TNullGameHooks {
 public:
  enum class Kind { Message, Warning, Fatal };
  void ShowMessage(const std::string& text) override { add(Kind::Message, text); }
  void ShowWarning(const std::string& text) override { add(Kind::Warning, text); }
  void FatalError(const std::string& text) override { add(Kind::Fatal, text); }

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

TThinkThread::TThinkThread(uintptr_t window, ISearchDoneChannel& channel)
    : window_(window), channel_(channel) {
  std::lock_guard<std::mutex> guard(lock_);
  busy_ = false;
}

TThinkThread::~TThinkThread() {
  Terminate();
  WaitFor();
}

void TThinkThread::Start(const TComputerPlayer& game) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (started_) return;
    started_ = true;
    busy_ = true;
    running_ = true;
  }
  search_ = std::make_unique<TComputerPlayer>(game);
  messages_ = std::make_unique<TCollectedMessages>();
  TComputerPlayer& s = *search_;
  s.Hooks = messages_.get();
  s.Terminated = &terminated_;
  s.StackOverflow = false;
  s.MatedFlag = false;
  // The same position and depth always give the same search: ordering
  // tables left from earlier searches are cleared.
  s.PrincipalVariation = {};
  s.KillerMoves = {};
  s.MobilitySum = {};
  s.LastTargetCell = {};
  thread_ = std::thread([this] { Execute(); });
}

void TThinkThread::Execute() {
  try {
    search_->SearchRoot(&score_);
  } catch (...) {
    // The report below still goes out.
  }
  resultReady_.store(true);
  try {
    if (!search_->ProbeMode) channel_.SendSearchDone(window_);
  } catch (...) {
  }
  std::lock_guard<std::mutex> guard(lock_);
  busy_ = false;
  running_ = false;
  ended_.notify_all();
}

bool TThinkThread::IsDone() const {
  std::lock_guard<std::mutex> guard(lock_);
  return !busy_;
}

void TThinkThread::WaitFor() {
  std::unique_lock<std::mutex> guard(lock_);
  while (running_) {
    guard.unlock();
    channel_.PumpSentMessages();
    guard.lock();
    ended_.wait_for(guard, std::chrono::milliseconds(2), [this] { return !running_; });
  }
  guard.unlock();
  if (thread_.joinable()) thread_.join();
}

bool TThinkThread::TakeResult(TComputerPlayer& game) {
  if (!resultReady_.load() || !search_) return false;
  const TComputerPlayer& s = *search_;
  const int n = s.PlyFirstMove[1];
  for (int i = 0; i < n && i < MoveStackSize; ++i)
    game.MoveStack[static_cast<std::size_t>(i)] = s.MoveStack[static_cast<std::size_t>(i)];
  game.MatedFlag = s.MatedFlag;
  for (auto& [kind, text] : messages_->Take()) {
    switch (kind) {
      case TCollectedMessages::Kind::Message: game.Hooks->ShowMessage(text); break;
      case TCollectedMessages::Kind::Warning: game.Hooks->ShowWarning(text); break;
      case TCollectedMessages::Kind::Fatal: game.Hooks->FatalError(text); break;
    }
  }
  return true;
}
