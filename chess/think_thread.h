// The search thread of the built-in player. It searches its own copy of the
// game's position taken when it starts, so the main thread may change the
// game board meanwhile; it reports by sending MsgSearchDone to the main
// window and waits until that has been handled. Waiting for it or destroying
// it on the main thread handles that report meanwhile, so neither deadlocks.
#pragma once

#include <memory>

#include "chess/player.h"
#include "platform/base/messages.h"
#include "platform/base/thread.h"

// How the finished search reaches the main window.
class ISearchDoneChannel {
 public:
  virtual ~ISearchDoneChannel() = default;
  // On the search thread: sends MsgSearchDone (wParam 0, lParam 0) to the
  // window and returns once it has been handled.
  virtual void SendSearchDone(HWND window) = 0;
  // On a thread that waits for the search thread to end: handles what has
  // been sent to it meanwhile.
  virtual void PumpSentMessages() = 0;
};

// The window messages layer: SendMessage, and the GUI thread's sent messages.
ISearchDoneChannel& WindowSearchDoneChannel();

class TThinkThread : public TThread {
 public:
  explicit TThinkThread(HWND window, ISearchDoneChannel& channel = WindowSearchDoneChannel());
  // Terminates a running search and waits for it; a thread never started
  // ends without running.
  ~TThinkThread() override;

  // Copies the game's position (with its SearchDepth and ProbeMode) and
  // starts the search. Only once per thread object.
  void Start(const TComputerPlayer& game);
  bool IsDone() const;
  // Waits for the thread to end, handling its report meanwhile.
  void WaitFor();

  // The root's alpha during the search, then the best root score.
  int Score() const { return score_.load(); }
  void SetScore(int score) { score_.store(score); }

  // On the main thread, once the search has reported (in the MsgSearchDone
  // handler, or after IsDone for a probe): copies the root list with the
  // best move in record 0 and MatedFlag into the game's player, and shows
  // the messages the search raised through the game's hooks. False when
  // there is no result yet.
  bool TakeResult(TComputerPlayer& game);

 protected:
  void Execute() override;

 private:
  class TCollectedMessages;

  HWND window_;
  ISearchDoneChannel& channel_;
  mutable TCriticalSection lock_;
  bool busy_ = false;
  std::atomic<bool> resultReady_{false};
  std::atomic<int> score_{0};
  std::unique_ptr<TComputerPlayer> search_;
  std::unique_ptr<TCollectedMessages> messages_;
};
