#include "chess/think_thread.h"

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

class TWindowSearchDoneChannel : public ISearchDoneChannel {
 public:
  void SendSearchDone(HWND window) override { SendMessage(window, MsgSearchDone, 0, 0); }
  void PumpSentMessages() override { ProcessSentMessages(); }
};

}  // namespace

ISearchDoneChannel& WindowSearchDoneChannel() {
  static TWindowSearchDoneChannel channel;
  return channel;
}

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

TThinkThread::TThinkThread(HWND window, ISearchDoneChannel& channel)
    : TThread(true), window_(window), channel_(channel) {
  std::lock_guard<TCriticalSection> guard(lock_);
  busy_ = false;
}

TThinkThread::~TThinkThread() {
  Terminate();
  WaitFor();
}

void TThinkThread::Start(const TComputerPlayer& game) {
  if (Started()) return;
  search_ = std::make_unique<TComputerPlayer>(game);
  messages_ = std::make_unique<TCollectedMessages>();
  TComputerPlayer& s = *search_;
  s.Hooks = messages_.get();
  s.StopThread = this;
  s.StackOverflow = false;
  s.MatedFlag = false;
  // The same position and depth always give the same search: ordering
  // tables left from earlier searches are cleared.
  s.PrincipalVariation = {};
  s.KillerMoves = {};
  s.MobilitySum = {};
  s.LastTargetCell = {};
  {
    std::lock_guard<TCriticalSection> guard(lock_);
    busy_ = true;
  }
  TThread::Start();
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
  std::lock_guard<TCriticalSection> guard(lock_);
  busy_ = false;
}

bool TThinkThread::IsDone() const {
  std::lock_guard<TCriticalSection> guard(lock_);
  return !busy_;
}

void TThinkThread::WaitFor() {
  if (!Started()) return;
  while (!TThread::WaitFor(std::chrono::milliseconds(2))) channel_.PumpSentMessages();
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
