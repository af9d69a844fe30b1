#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <QCoreApplication>

#include "chess/think_thread.h"
#include "player_support.h"

namespace {

int search(TComputerPlayer& p, int depth) {
  p.SearchDepth = depth;
  p.MatedFlag = false;
  return p.SearchRoot();
}

std::pair<int, int> best(const TComputerPlayer& p) { return {p.MoveStack[0].From, p.MoveStack[0].To}; }

}  // namespace

TEST(PlayerSearch, MateInOneAtDepthOne) {
  struct Case {
    const char* fen;
    int from, to;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 21, 91},
      {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 91, 21},
      {"k7/8/1K6/8/8/8/8/7Q w - - 0 1", 28, 82},  // Qb7# comes before Qh8#
  };
  for (const Case& c : cases) {
    TComputerPlayer p;
    SetFEN(p, c.fen);
    EXPECT_EQ(search(p, 1), 31998) << c.fen;
    EXPECT_EQ(best(p), std::make_pair(c.from, c.to)) << c.fen;
    EXPECT_FALSE(p.MatedFlag);
    EXPECT_EQ(p.SearchPly, 0);
  }
}

TEST(PlayerSearch, NoLegalMoveGivesTheMatedScore) {
  for (const char* fen : {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1",  // mate
                          "7k/5Q2/8/8/8/8/8/6K1 b - - 0 1"}) {  // stalemate
    TComputerPlayer p;
    SetFEN(p, fen);
    EXPECT_EQ(search(p, 3), -31999) << fen;
    EXPECT_TRUE(p.MatedFlag) << fen;
  }
}

TEST(PlayerSearch, StalemateBelowTheRootScoresZero) {
  // Any move but the queen's to f7 or g6 keeps winning; Qg6 stalemates.
  TComputerPlayer p;
  SetFEN(p, "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1");
  const int score = search(p, 2);
  EXPECT_GT(score, 500);
  EXPECT_NE(best(p), std::make_pair(26, 77)) << "not the stalemating Qg6";
}

TEST(PlayerSearch, WinsMaterialAndIsDeterministic) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3";
  TComputerPlayer a, b;
  SetFEN(a, fen);
  SetFEN(b, fen);
  const int sa = search(a, 4);
  const int sb = search(b, 4);
  EXPECT_EQ(sa, sb);
  EXPECT_EQ(best(a), best(b));
  // A hanging queen is taken.
  TComputerPlayer q;
  SetFEN(q, "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1");
  EXPECT_GT(search(q, 3), 400);
  EXPECT_EQ(best(q), std::make_pair(24, 64));
}

// ---- the search thread ----

namespace {

// A stand-in for the messages layer: a send waits until the "main thread"
// pumps it, like a window message sent across threads.
class FakeChannel : public ISearchDoneChannel {
 public:
  std::function<void()> handler;

  void SendSearchDone(HWND window) override {
    std::unique_lock<std::mutex> guard(lock_);
    ++sent_;
    window_ = window;
    pending_ = true;
    changed_.notify_all();
    changed_.wait(guard, [this] { return !pending_; });
  }
  void PumpSentMessages() override {
    std::unique_lock<std::mutex> guard(lock_);
    // Taken off the queue before its handler runs, as the messages layer does.
    if (!pending_ || taken_) return;
    taken_ = true;
    guard.unlock();
    if (handler) handler();
    guard.lock();
    ++handled_;
    pending_ = false;
    taken_ = false;
    changed_.notify_all();
  }
  // Waits (pumping) until a report has arrived or the time is up.
  bool PumpUntilHandled(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      PumpSentMessages();
      std::lock_guard<std::mutex> guard(lock_);
      if (handled_ > 0) return true;
    }
    return false;
  }
  bool WaitUntilPending(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, limit, [this] { return pending_; });
  }
  int Sent() {
    std::lock_guard<std::mutex> guard(lock_);
    return sent_;
  }
  HWND Window() {
    std::lock_guard<std::mutex> guard(lock_);
    return window_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool pending_ = false;
  bool taken_ = false;
  int sent_ = 0, handled_ = 0;
  HWND window_ = nullptr;
};

class RecordingHooks : public TNullGameHooks {
 public:
  std::vector<std::string> fatal;
  std::vector<std::thread::id> threads;
  void FatalError(const std::string& text) override {
    fatal.push_back(text);
    threads.push_back(std::this_thread::get_id());
  }
};

const char* const Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

}  // namespace

TEST(ThinkThread, ReportsOnceWithTheBestMoveOnTheMainThread) {
  FakeChannel channel;
  TComputerPlayer game;
  SetFEN(game, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  game.SearchDepth = 3;
  TThinkThread thread(reinterpret_cast<HWND>(77), channel);
  const auto mainThread = std::this_thread::get_id();
  bool tookOnMain = false;
  channel.handler = [&] {
    tookOnMain = std::this_thread::get_id() == mainThread && thread.TakeResult(game);
  };
  EXPECT_TRUE(thread.IsDone()) << "created, not started";
  thread.Start(game);
  ASSERT_TRUE(channel.PumpUntilHandled(std::chrono::seconds(60)));
  thread.WaitFor();
  EXPECT_TRUE(thread.IsDone());
  EXPECT_TRUE(tookOnMain);
  EXPECT_EQ(channel.Sent(), 1);
  EXPECT_EQ(channel.Window(), reinterpret_cast<HWND>(77));
  EXPECT_EQ(thread.Score(), 31998);
  EXPECT_EQ(best(game), std::make_pair(21, 91));
  EXPECT_FALSE(game.MatedFlag);
}

TEST(ThinkThread, SearchesItsOwnCopyOfThePosition) {
  TComputerPlayer reference;
  SetFEN(reference, Middlegame);
  const int referenceScore = search(reference, 4);

  FakeChannel channel;
  TComputerPlayer game;
  SetFEN(game, Middlegame);
  game.SearchDepth = 4;
  // Ordering tables left from an earlier search must not change the result.
  game.KillerMoves[1].First = {35, 55};
  game.PrincipalVariation[0][0] = {22, 43};
  TThinkThread thread(nullptr, channel);
  thread.Start(game);
  // The main thread changes the game board meanwhile (a click in the notation).
  SetFEN(game, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  channel.handler = [&] { thread.TakeResult(game); };
  ASSERT_TRUE(channel.PumpUntilHandled(std::chrono::seconds(120)));
  thread.WaitFor();
  EXPECT_EQ(thread.Score(), referenceScore);
  EXPECT_EQ(best(game), best(reference));
}

TEST(ThinkThread, TerminatedMidwayStillReportsOnceAndEnds) {
  FakeChannel channel;
  TComputerPlayer game;
  SetFEN(game, Middlegame);
  game.SearchDepth = 9;
  auto thread = std::make_unique<TThinkThread>(nullptr, channel);
  thread->Start(game);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(thread->IsDone());
  const auto stop = std::chrono::steady_clock::now();
  thread->Terminate();
  ASSERT_TRUE(channel.PumpUntilHandled(std::chrono::seconds(1))) << "reports within a second";
  thread->WaitFor();
  EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(1));
  EXPECT_TRUE(thread->IsDone());
  EXPECT_EQ(channel.Sent(), 1);
  thread.reset();
  EXPECT_EQ(channel.Sent(), 1);
}

// The main thread destroys the thread while the report waits for it.
TEST(ThinkThread, DestroyingWhileTheReportWaitsDoesNotDeadlock) {
  FakeChannel channel;
  TComputerPlayer game;
  SetFEN(game, Middlegame);
  game.SearchDepth = 1;
  int handled = 0;
  channel.handler = [&] { ++handled; };
  auto thread = std::make_unique<TThinkThread>(nullptr, channel);
  thread->Start(game);
  ASSERT_TRUE(channel.WaitUntilPending(std::chrono::seconds(60)));
  thread.reset();  // terminates and waits, handling the sent report
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(channel.Sent(), 1);
}

// Destroyed from within the handler of its own report (a close request
// handled while the move is being completed).
TEST(ThinkThread, DestroyingInsideItsOwnReportDoesNotDeadlock) {
  // The thread may still be leaving the channel after the object is gone,
  // so the channel is kept to the end of the program.
  static std::deque<FakeChannel> kept;
  FakeChannel& channel = kept.emplace_back();
  TComputerPlayer game;
  SetFEN(game, Middlegame);
  game.SearchDepth = 2;
  auto thread = std::make_unique<TThinkThread>(nullptr, channel);
  bool taken = false;
  channel.handler = [&] {
    taken = thread->TakeResult(game);
    thread.reset();
  };
  thread->Start(game);
  ASSERT_TRUE(channel.PumpUntilHandled(std::chrono::seconds(60)));
  channel.handler = nullptr;
  EXPECT_TRUE(taken);
  EXPECT_EQ(thread, nullptr);
  EXPECT_EQ(channel.Sent(), 1);
}

TEST(ThinkThread, NeverStartedAndProbeMode) {
  FakeChannel channel;
  { TThinkThread idle(nullptr, channel); }
  EXPECT_EQ(channel.Sent(), 0);

  TComputerPlayer game;
  SetFEN(game, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  game.SearchDepth = 1;
  game.ProbeMode = true;
  TThinkThread probe(nullptr, channel);
  probe.Start(game);
  while (!probe.IsDone()) std::this_thread::yield();
  probe.WaitFor();
  EXPECT_EQ(channel.Sent(), 0) << "a probe sends nothing";
  ASSERT_TRUE(probe.TakeResult(game));
  EXPECT_TRUE(game.MatedFlag);
}

TEST(ThinkThread, MessagesOfTheSearchAreShownOnTheMainThread) {
  FakeChannel channel;
  RecordingHooks hooks;
  TComputerPlayer game;
  game.Hooks = &hooks;
  game.SearchDepth = 2;
  game.PlyFirstMove[0] = MoveStackSize - 5;  // the root list overflows the stack
  TThinkThread thread(nullptr, channel);
  channel.handler = [&] { thread.TakeResult(game); };
  thread.Start(game);
  ASSERT_TRUE(channel.PumpUntilHandled(std::chrono::seconds(60)));
  thread.WaitFor();
  ASSERT_EQ(hooks.fatal.size(), 1u);
  EXPECT_EQ(hooks.fatal[0], MoveStackOverflowText);
  EXPECT_EQ(hooks.threads[0], std::this_thread::get_id());
}

// Lists of up to 218 moves at every ply of the deepest search fit the move
// stack: a crowded set-up position at depth 5 and a legal position with 218
// moves at the deepest strength level end without the overflow message.
TEST(PlayerSearch, DeepSearchesOfCrowdedPositionsFitTheMoveStack) {
  const std::pair<const char*, int> cases[] = {
      {"qqqqkqqq/qqqq4/8/8/8/8/QQQQ4/QQQQKQQQ w - - 0 1", 5},
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 9},
  };
  for (const auto& [fen, depth] : cases) {
    RecordingHooks hooks;
    TComputerPlayer p;
    p.Hooks = &hooks;
    SetFEN(p, fen);
    search(p, depth);
    EXPECT_TRUE(hooks.fatal.empty()) << fen;
    EXPECT_FALSE(p.StackOverflow) << fen;
    EXPECT_NE(p.MoveStack[0].From, 0) << fen;
  }
}

TEST(PlayerMoves, OutOfBoundsMoveIsRefused) {
  RecordingHooks hooks;
  struct Messages : TNullGameHooks {
    std::vector<std::string> shown;
    void ShowMessage(const std::string& t) override { shown.push_back(t); }
  } messages;
  TComputerPlayer p;
  p.Hooks = &messages;
  p.MoveStack[0] = TMoveRecord{};
  p.MoveStack[0].From = 35;
  p.MoveStack[0].To = 120;
  const PlayerSnapshot before(p);
  p.EngineMakeMove(0, true);
  EXPECT_TRUE(PlayerSnapshot(p) == before);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], "Out of bounds!");
}

// Through the real messages layer: the report is handled on the GUI thread,
// also when that thread is busy destroying the search thread.
TEST(ThinkThread, WindowMessagesReachTheGuiThread) {
  int argc = 1;
  char name[] = "chess_core_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  TComputerPlayer game;
  SetFEN(game, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  game.SearchDepth = 2;
  std::unique_ptr<TThinkThread> thread;
  TThinkThread* current = nullptr;  // stays valid while the object is destroyed
  int handled = 0;
  bool onGui = false;
  HWND window = CreateMessageWindow([&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == MsgSearchDone) {
      ++handled;
      onGui = IsGuiThread();
      current->TakeResult(game);
    }
    return 0;
  });
  thread = std::make_unique<TThinkThread>(window);
  current = thread.get();
  thread->SetPriority(TThreadPriority::tpHigher);
  thread->Start(game);
  thread->WaitFor();
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(onGui);
  EXPECT_EQ(best(game), std::make_pair(21, 91));

  // Destroyed at once after the start: terminated, the report still handled.
  handled = 0;
  SetFEN(game, Middlegame);
  game.SearchDepth = 9;
  thread = std::make_unique<TThinkThread>(window);
  current = thread.get();
  thread->Start(game);
  thread.reset();
  EXPECT_EQ(handled, 1);

  // Destroyed inside the handler of its own report.
  handled = 0;
  game.SearchDepth = 2;
  HWND closing = CreateMessageWindow([&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == MsgSearchDone) {
      ++handled;
      thread.reset();
    }
    return 0;
  });
  thread = std::make_unique<TThinkThread>(closing);
  thread->Start(game);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (thread && std::chrono::steady_clock::now() < end) ProcessSentMessages();
  EXPECT_EQ(thread, nullptr);
  EXPECT_EQ(handled, 1);
  DestroyMessageWindow(closing);
  DestroyMessageWindow(window);
}
