// The search thread of the built-in player. It searches its own copy of the
// game's position taken when it starts, so the main thread may change the
// game board meanwhile; it reports by sending MsgSearchDone to the main
// window and waits until that has been handled. Waiting for it or destroying
// it on the main thread handles that report meanwhile, so neither deadlocks,
// and neither does destroying it from within the handler of its own report.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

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

class TThinkThread {
 public:
  // The channel must outlive the thread's report.
  explicit TThinkThread(HWND window, ISearchDoneChannel& channel = WindowSearchDoneChannel());
  // Terminates a running search and waits for it; a thread never started
  // ends without running.
  ~TThinkThread();
  TThinkThread(const TThinkThread&) = delete;
  TThinkThread& operator=(const TThinkThread&) = delete;

  // Copies the game's position (with its SearchDepth and ProbeMode) and
  // starts the search. Only once per thread object.
  void Start(const TComputerPlayer& game);
  bool IsDone() const;
  void Terminate();
  bool Terminated() const;
  bool Started() const { return started_; }
  // A hint, as the platform's threads take it.
  void SetPriority(TThreadPriority priority) { priority_ = priority; }
  // Waits for the thread to end, handling its report meanwhile. Called
  // within the handler of the thread's own report it returns once the search
  // is over, without waiting for the report it is handling.
  void WaitFor();

  // The root's alpha during the search, then the best root score.
  int Score() const;
  void SetScore(int score);

  // On the main thread, once the search has reported (in the MsgSearchDone
  // handler, or after IsDone for a probe): copies the root list with the
  // best move in record 0 and MatedFlag into the game's player, and shows
  // the messages the search raised through the game's hooks. False when
  // there is no result yet.
  bool TakeResult(TComputerPlayer& game);

 private:
  struct TShared;

  // True when the thread body has ended; false when it is still in its
  // report, which the caller is handling itself.
  bool waitForEnd();

  HWND window_;
  ISearchDoneChannel& channel_;
  TThreadPriority priority_ = TThreadPriority::tpNormal;
  bool started_ = false;
  std::shared_ptr<TShared> shared_;
  std::thread thread_;
};
