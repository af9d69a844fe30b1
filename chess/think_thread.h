// The search thread of the built-in player. It searches its own copy of the
// game's position taken when it starts, so the main thread may change the
// game board meanwhile; it reports by sending MsgSearchDone to the main
// window and waits until that has been handled.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "chess/player.h"

constexpr unsigned MsgSearchDone = 34268;

// How the finished search reaches the main window.
class ISearchDoneChannel {
 public:
  virtual ~ISearchDoneChannel() = default;
  // On the search thread: sends MsgSearchDone (wParam 0, lParam 0) to the
  // window and returns once it has been handled.
  virtual void SendSearchDone(uintptr_t window) = 0;
  // On a thread that waits for the search thread to end: handles what has
  // been sent to it meanwhile, so that waiting never deadlocks the report.
  virtual void PumpSentMessages() = 0;
};

class TThinkThread {
 public:
  TThinkThread(uintptr_t window, ISearchDoneChannel& channel);
  // Terminates a running search and waits for it; a thread never started
  // ends without running.
  ~TThinkThread();
  TThinkThread(const TThinkThread&) = delete;
  TThinkThread& operator=(const TThinkThread&) = delete;

  // Copies the game's position (with its SearchDepth and ProbeMode) and
  // starts the search. Only once per thread object.
  void Start(const TComputerPlayer& game);
  bool IsDone() const;
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }
  // Waits for the thread body to end, handling sent messages meanwhile.
  void WaitFor();

  // The root's alpha during the search, then the best root score.
  int Score() const { return score_.load(); }
  void SetScore(int score) { score_.store(score); }

  // On the main thread, once the search has reported (in the MsgSearchDone
  // handler, or after IsDone for a probe): copies the root list with the
  // best move in record 0 and MatedFlag into the game's player, and shows
  // the messages the search raised through the game's hooks. False when
  // there is no result (not started or not yet finished).
  bool TakeResult(TComputerPlayer& game);

 private:
  class TCollectedMessages;

  void Execute();

  uintptr_t window_;
  ISearchDoneChannel& channel_;
  mutable std::mutex lock_;
  std::condition_variable ended_;
  bool busy_ = false;
  bool running_ = false;  // the thread body has not returned yet
  bool started_ = false;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> resultReady_{false};
  std::atomic<int> score_{0};
  std::unique_ptr<TComputerPlayer> search_;
  std::unique_ptr<TCollectedMessages> messages_;
  std::thread thread_;
};
