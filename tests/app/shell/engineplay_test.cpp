// Outside engines in the game, on a started main window (offscreen, 2D view)
// with fake engines: a move with a stray promotion letter, an engine that
// floods its output, and the text shown while an engine starts.
#include <QComboBox>

#include <algorithm>
#include <chrono>
#include <string>

#include "app/engines/chessengine.h"
#include "app/engines/enginelog.h"
#include "app/widgets.h"
#include "chess/player.h"
#include "game/messages.h"
#include "game/state.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

class EnginePlayTest : public GameTest {
public:
    void Before() override {
        stray = InstallFake(*folder, "stray/stray", {{"name", "Stray"}, {"move", "g8f6q"}});
        flood = InstallFake(*folder, "flood/flood",
                            {{"mode", "flood"}, {"name", "Flood"}, {"lines", "1000000"}});
        quick = InstallFake(*folder, "quick/quick", {{"name", "Quick"}, {"move", "e7e5"}});
    }
    int IndexOf(const std::string& name) {
        for (std::size_t i = 0; i < Engines.size(); ++i)
            if (Engines[i]->EngineName == name) return int(i);
        ADD_FAILURE() << name << " is not registered";
        return -1;
    }
    // A human White plays e4; the next pass starts Black's engine.
    void BlackEngineAnswersE4(const std::string& name) {
        Computer(1, IndexOf(name));
        ASSERT_TRUE(Play("e2", "e4"));
        window->GameLoopPass();
        ASSERT_TRUE(Engines[std::size_t(IndexOf(name))]->Thinking);
    }
    bool Human(int side) { return !game::Players[side].IsComputer; }

    std::string stray, flood, quick;
};

TEST_F(EnginePlayTest, AMoveThatIsNotExactlyLegalIsRefusedAndNothingIsPlayed) {
    BlackEngineAnswersE4("Stray");
    ASSERT_TRUE(Passes([this] { return Message() == "Stray: illegal move g8f6q"; }));
    EXPECT_EQ(Plies(*window), 1);
    EXPECT_EQ(GamePlayer().GameBoard[std::size_t(Cell("g8"))], -Knight);
    EXPECT_EQ(GamePlayer().GameBoard[std::size_t(Cell("f6"))], Empty);
    EXPECT_EQ(Engines[std::size_t(IndexOf("Stray"))]->RejectCount, 1);
    // The engine's side is the human's now, and a human's move is played.
    EXPECT_TRUE(Human(1));
    PlayLine({"g8f6"});
    EXPECT_EQ(Plies(*window), 2);
}

TEST_F(EnginePlayTest, AFloodingEngineNeverHoldsTheLoopAndItsThinkLimitFires) {
    EngineThinkLimit = 2;
    BlackEngineAnswersE4("Flood");
    TChessEngine& engine = *Engines[std::size_t(IndexOf("Flood"))];
    const auto go = Clock::now();
    double longest = 0;
    int passes = 0;
    while (Message() != "Flood has stopped" && SecondsSince(go) < 30) {
        const auto t0 = Clock::now();
        window->GameLoopPass();
        longest = std::max(longest, SecondsSince(t0));
        ++passes;
    }
    ASSERT_EQ(Message(), "Flood has stopped");
    // Two seconds to the stop, five more for its answer.
    EXPECT_GE(SecondsSince(go), 6.9);
    EXPECT_LT(SecondsSince(go), 20.0);
    // A pass takes some milliseconds (bench/app/loop_bench measures it); the
    // bound only tells a held loop from a loaded machine.
    EXPECT_LT(longest, 1.0) << passes << " passes";
    EXPECT_GT(passes, 100);
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_TRUE(Human(1));
    ASSERT_NE(FCEngine, nullptr);
    EXPECT_GT(FCEngine->LineCount(), 1000) << "the info lines reached the log";
    EXPECT_EQ(Plies(*window), 1);
}

TEST_F(EnginePlayTest, TheEnginesStartUpTextGoesOnceTheEngineRuns) {
    window->bOptionenClick();
    ASSERT_TRUE(window->pOptionen->isVisible());
    const int item = window->cbOptBlackPlayer->findText("Quick");
    ASSERT_GE(item, 2);
    window->cbOptBlackPlayer->setCurrentIndex(item);
    window->btOptionsCloseClick();
    ASSERT_TRUE(game::Players[1].IsComputer);
    ASSERT_EQ(game::Players[1].EngineIndex, IndexOf("Quick"));
    ASSERT_TRUE(Play("e2", "e4"));
    ASSERT_TRUE(Passes([this] { return Plies(*window) == 2; }));
    EXPECT_TRUE(Passes([this] { return Message() != "Initializing Chess Engine..."; }));
}

}  // namespace
