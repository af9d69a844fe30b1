// The controller's dialogue with fake engines through the fake host: the
// failure paths, each within its bound, the stop answer, the log cap and
// re-entrance.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>

#include "app/engines/chessengine.h"
#include "app/engines/enginelog.h"
#include "enginetestkit.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Kept at file scope because RecordMessage is a free function with no fixture to reach; SetUp
// empties it for each test.
std::vector<std::pair<int, std::string>> gMessages;
// Notes the command and text, then passes both on to EngineMessage, so the tests observe the
// normal handling instead of replacing it.
void RecordMessage(std::uint8_t lastCommand, const std::string& text) {
    gMessages.emplace_back(lastCommand, text);
    EngineMessage(lastCommand, text);
}

// Registers fake engines with these settings and installs the callbacks.
class EngineController : public ::testing::Test {
protected:
    // The host can only be made here or later: building pf_ resets the manager, which sets the
    // engine host to null.
    void SetUp() override {
        gMessages.clear();
        host_ = std::make_unique<FakeHost>();
    }
    // Engines are freed while their host still exists; only then does the host unregister itself.
    void TearDown() override {
        FreeEngines();
        host_.reset();
    }

    // Installs and registers one fake, then sets its callbacks. Engines are numbered in the order
    // of these calls, so paths_[i] belongs to engine i. The name argument overrides any "name" in
    // the settings.
    TChessEngine& Add(const std::string& name, const std::map<std::string, std::string>& s) {
        auto settings = s;
        settings["name"] = name;
        paths_.push_back(InstallFake(pf_, name + "/" + name, settings));
        RegisterEngineFile(paths_.back());
        EXPECT_EQ(Engines.size(), paths_.size()) << name << " did not register";
        TChessEngine& e = *Engines.back();
        e.OnBestMove = EngineBestMove;
        e.OnMessage = RecordMessage;
        return e;
    }

    // White is engine 0; Black is engine 1 or a human.
    void Players(int black) {
        host_->players[0] = {true, 0};
        // A negative index leaves Black as a default Player: human, with engine index -2.
        host_->players[1] = black >= 0 ? FakeHost::Player{true, black} : FakeHost::Player{};
    }

    // The game's dispatch: restart when needed, the position, go.
    void Dispatch(TChessEngine& e) {
        // Registration leaves an engine stopped, so the first dispatch of a test goes through
        // Restart.
        if (!e.IsRunning()) e.Restart();
        e.SendPositionFEN(host_->FEN());
        e.Go();
    }

    // Searches the texts shown through the host's ShowCenterMessage, not the engine messages kept
    // in gMessages.
    bool Has(const std::string& text) const {
        for (const auto& m : host_->messages)
            if (m == text) return true;
        return false;
    }

    TempProgramFolder pf_;
    std::unique_ptr<FakeHost> host_;
    std::vector<std::string> paths_;
};

TEST_F(EngineController, AnAcceptedMoveIsPlayedAndTheEngineThinksNoMore) {
    TChessEngine& e = Add("Good", {{"move", "e2e4"}});
    Players(-1);
    Dispatch(e);
    ASSERT_TRUE(WaitUntil([&] { return !e.Thinking; }, 5000));
    EXPECT_EQ(host_->finishCalls, 1);
    EXPECT_FALSE(host_->finishFailed);
    EXPECT_EQ(e.BestMove, "e2e4");
    EXPECT_EQ(e.RejectCount, 0);
    EXPECT_EQ(e.Request, 0);
    EXPECT_EQ(host_->FEN(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    const auto input = FakeInput(paths_[0]);
    // Guards the index arithmetic below. The fake logs each line it reads as a Python bytes
    // literal, which makes the line ending visible as the two characters \n.
    ASSERT_GE(input.size(), 7u);
    EXPECT_EQ(input[input.size() - 3],
              "b'position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\\n'");
    // The depth is the host's default of 3.
    EXPECT_EQ(input.back(), "b'go depth 3\\n'");
}

TEST_F(EngineController, BestMoveAfterLeadingBlanksWithPonderIsPlayed) {
    TChessEngine& e = Add("Ponder", {{"mode", "ponder"}, {"move", "g1f3"}});
    Players(-1);
    Dispatch(e);
    ASSERT_TRUE(WaitUntil([&] { return host_->finishCalls == 1; }, 5000));
    EXPECT_EQ(e.BestMove, "g1f3");
    EXPECT_FALSE(e.Thinking);
}

// Refused moves and a crash on "go": the message, the engine's side human,
// the computer players stopped, both engines killed, all within a second.
TEST_F(EngineController, RefusedMovesAndCrashesEndTheSearchWithinASecond) {
    struct Case {
        const char* mode;
        std::string message;
        const char* move = "e2e4";
    };
    const std::vector<Case> cases = {
        {"illegal", "Bad: illegal move e2e5"},
        {"null", "Bad: illegal move 0000"},
        {"none", "Bad: illegal move (none)"},
        {"crash", "Bad has stopped"},
        // A promotion letter on a move that promotes nothing.
        {"normal", "Bad: illegal move e2e4q", "e2e4q"},
    };
    for (const Case& c : cases) {
        // Engines go before their host is replaced, and paths_ is emptied with them because Add
        // compares its size with that of Engines.
        FreeEngines();
        paths_.clear();
        // The new host is built, and installed, before the assignment destroys the old one. The
        // old destructor clears the engine host only if it is still the current one, so the new
        // host stays in place.
        host_ = std::make_unique<FakeHost>();
        TChessEngine& e = Add("Bad", {{"mode", c.mode}, {"move", c.move}});
        TChessEngine& other = Add("Other", {});
        Players(1);
        // The second engine must be running beforehand, or finding it stopped at the end would
        // prove nothing.
        ASSERT_EQ(StartEngine(1), 1);
        Dispatch(e);
        const auto t0 = Clock::now();
        ASSERT_TRUE(WaitUntil([&] { return Has(c.message); }, 1000)) << c.mode;
        EXPECT_LT(SecondsSince(t0), 1.0) << c.mode;
        EXPECT_FALSE(host_->players[0].isComputer) << c.mode;
        EXPECT_TRUE(host_->players[1].isComputer) << c.mode << ": the shell decides for the other";
        EXPECT_EQ(host_->stopComputerCalls, 1) << c.mode;
        // FakeHost starts with waitState true, so false here means the failure path cleared it.
        EXPECT_FALSE(host_->waitState) << c.mode;
        EXPECT_EQ(host_->hideStopCalls, 1) << c.mode;
        EXPECT_EQ(host_->finishCalls, 0) << c.mode;
        EXPECT_FALSE(e.IsRunning()) << c.mode;
        EXPECT_FALSE(e.Thinking) << c.mode;
        EXPECT_FALSE(other.IsRunning()) << c.mode;
    }
}

TEST_F(EngineController, AStopIsAnsweredWithTheMoveThatIsThenPlayed) {
    TChessEngine& e = Add("Slow", {{"mode", "slow"}, {"delay", "0"}, {"move", "d2d4"}});
    Players(-1);
    Dispatch(e);
    // A condition that never holds turns WaitUntil into a plain 200 ms run of the event loop,
    // enough to show that the engine does not answer by itself.
    WaitUntil([] { return false; }, 200);
    EXPECT_TRUE(e.Thinking);
    e.Stop();
    EXPECT_EQ(e.LastCommand, 4);
    ASSERT_TRUE(WaitUntil([&] { return host_->finishCalls == 1; }, 2000));
    EXPECT_EQ(e.LastCommand, 0);
    EXPECT_FALSE(e.Thinking);
    // The answer timer still runs out, with nothing left to do.
    ASSERT_TRUE(WaitUntil([&] { return !gMessages.empty(); }, 6000));
    // The recorded command is 0 because the move has already answered the stop. In the unanswered
    // case below it is still 4, and there the engines are killed.
    EXPECT_EQ(gMessages[0], (std::pair<int, std::string>{0, "[Chess Engine]: No response"}));
    EXPECT_TRUE(e.IsRunning());
    EXPECT_EQ(host_->stopComputerCalls, 0);
}

TEST_F(EngineController, AStopWithoutAnswerKillsBothEnginesAfterFiveSeconds) {
    TChessEngine& white = Add("Deaf", {{"mode", "hang"}});
    TChessEngine& black = Add("Other", {});
    Players(1);
    ASSERT_EQ(StartEngine(1), 1);
    Dispatch(white);
    white.Stop();
    const auto t0 = Clock::now();
    ASSERT_TRUE(WaitUntil([] { return !gMessages.empty(); }, 7000));
    const double waited = SecondsSince(t0);
    // The clock starts just after Stop, so the five-second timer may appear slightly short; 4.9
    // allows for that.
    EXPECT_GE(waited, 4.9);
    EXPECT_LT(waited, 6.0);
    EXPECT_EQ(gMessages[0], (std::pair<int, std::string>{4, "[Chess Engine]: No response"}));
    EXPECT_FALSE(white.IsRunning());
    EXPECT_FALSE(black.IsRunning());
    EXPECT_EQ(host_->stopComputerCalls, 1);
    EXPECT_FALSE(host_->waitState);
    // The game goes on with humans only, and says why.
    EXPECT_FALSE(host_->players[0].isComputer);
    EXPECT_FALSE(host_->players[1].isComputer);
    EXPECT_EQ(host_->messages, std::vector<std::string>{"Deaf has stopped"});
}

TEST_F(EngineController, TheThinkLimitStopsASilentSearch) {
    // Counted in seconds. It needs no restoring, since TempProgramFolder sets the limit back to
    // 300 when it is built and destroyed.
    EngineThinkLimit = 2;
    TChessEngine& e = Add("Deaf", {{"mode", "hang"}});
    Players(-1);
    Dispatch(e);
    const auto t0 = Clock::now();
    ASSERT_TRUE(WaitUntil([&] { return e.LastCommand == 4; }, 3000));
    EXPECT_GE(SecondsSince(t0), 1.9);
    // The engine is a separate process that writes its log in its own time, so the line is polled
    // for.
    EXPECT_TRUE(WaitUntil([&] { return FakeInput(paths_[0]).back() == "b'stop\\n'"; }, 1000));
    ASSERT_TRUE(WaitUntil([&] { return Has("Deaf has stopped"); }, 6000));
    // Two seconds of thinking plus five waiting for the stop's answer make 7, less 0.1 of
    // tolerance.
    EXPECT_GE(SecondsSince(t0), 6.9);
    EXPECT_FALSE(e.IsRunning());
    EXPECT_FALSE(host_->players[0].isComputer);
    EXPECT_EQ(host_->stopComputerCalls, 1);
}

TEST_F(EngineController, FloodsAndLongLinesLeaveTheLogAtItsCap) {
    TChessEngine& flood = Add("Flood", {{"mode", "flood"}});
    TChessEngine& longer = Add("Long", {{"mode", "longline"}, {"move", "e7e5"}});
    Players(-1);
    Dispatch(flood);
    ASSERT_TRUE(WaitUntil([&] { return host_->finishCalls == 1; }, 30000));
    ASSERT_NE(FCEngine, nullptr);
    EXPECT_EQ(FCEngine->LineCount(), TFCEngine::MaxLines);
    EXPECT_TRUE(FCEngine->MLog->toPlainText().endsWith("Flood: bestmove e2e4"));

    // The flood engine's move has passed the turn, so Black is given engine 1, the second one
    // registered.
    host_->players[1] = {true, 1};
    Dispatch(longer);  // Black's turn now
    ASSERT_TRUE(WaitUntil([&] { return !longer.Thinking; }, 10000));
    EXPECT_EQ(FCEngine->LineCount(), TFCEngine::MaxLines);
    const QString text = FCEngine->MLog->toPlainText();
    // "info string " is 12 characters, so the x run fills the line to exactly MaxLineLength. The
    // "Long: " prefix comes from the log and does not count.
    const QString cut =
        QString("Long: info string ") + QString(TChildProcess::MaxLineLength - 12, 'x');
    // The newline right after the last x shows that the rest of the line was dropped, not merely
    // that a long enough piece is present.
    EXPECT_TRUE(text.contains(cut + "\n"));
    EXPECT_EQ(host_->finishCalls, 2);
    FCEngine->btClear->click();
    EXPECT_EQ(FCEngine->LineCount(), 0);
}

TEST_F(EngineController, AWaitingEngineRefusesASecondStart) {
    TChessEngine& e = Add("Slow", {{"mode", "slow"}, {"delay", "1"}});
    e.Terminate();
    int nested = 0;
    host_->duringWait = [&] {
        // Acts on the third wait pass only, when the outer Restart is under way. The count rises
        // on every pass, so a wait started by the nested calls would not run them again.
        if (nested++ != 2) return;
        EXPECT_EQ(StartEngine(0), -1);
        EXPECT_FALSE(e.Restart());
        EXPECT_FALSE(e.Handshake());
        EXPECT_FALSE(e.SendIsReady());
    };
    EXPECT_TRUE(e.Restart());
    // Proves the third pass was reached and the nested expectations really ran.
    EXPECT_GT(nested, 2);
    EXPECT_TRUE(e.IsRunning());
    EXPECT_EQ(StartEngine(0), 0);
    EXPECT_EQ(FakeStarts(paths_[0]).size(), 2u) << "registration and one restart";
}

TEST_F(EngineController, AnEngineThatEndsWhileIdleIsRestartedByTheNextDispatch) {
    TChessEngine& e = Add("Crash", {{"mode", "crash"}});
    Players(-1);
    Dispatch(e);
    ASSERT_TRUE(WaitUntil([&] { return Has("Crash has stopped"); }, 2000));
    // Removes the crash message, so the last check sees only what Terminate causes.
    host_->messages.clear();
    ASSERT_EQ(StartEngine(0), 0);
    EXPECT_TRUE(e.IsRunning());
    e.Terminate();
    // Also keeps the event loop running, which gives a wrongly reported crash time to show up.
    EXPECT_TRUE(WaitUntil([] { return ChildProcesses().empty(); }, 2000));
    EXPECT_TRUE(host_->messages.empty()) << "a kill is not a crash";
}

}  // namespace
