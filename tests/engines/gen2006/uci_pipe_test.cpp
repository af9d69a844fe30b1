// Both executables through pipes: the uci block, isready, position with moves, unknown
// commands, and the ways the program ends. Every read is bounded in time.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_process.h"
#include "test_util.h"

namespace {

const int kTimeout = 10000;

class UciPipe : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.start(enginePath(GetParam()))) << enginePath(GetParam());
        std::string banner;
        ASSERT_TRUE(engine.readLine(banner, kTimeout));
        EXPECT_EQ(banner, std::string("Brannic Sloam ") + version() + " by Orrin Vastmer");
    }
    std::string version() const { return "0." + std::string(GetParam()).substr(5); }
    // Sends a line, then isready, and returns what came before readyok.
    std::vector<std::string> exchange(const std::string &line)
    {
        engine.send(line);
        engine.send("isready");
        std::vector<std::string> seen;
        EXPECT_TRUE(engine.readUntil("readyok", &seen, kTimeout)) << line;
        if (!seen.empty()) seen.pop_back();
        return seen;
    }
    EngineProcess engine;
};

TEST_P(UciPipe, UciBlock)
{
    for (const char *cmd : {"uci", "UCI"}) {
        engine.send(cmd);
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.readUntil("uciok", &seen, kTimeout));
        std::vector<std::string> want = {
            "id name Brannic Sloam " + version(),
            "id author Orrin Vastmer",
            "option name Hash type spin default 4 min 1 max 1024",
            "option name OwnBook type check default false",
            "option name Clear Hash type check default false",
            "option name Ponder type check default false",
            "uciok",
        };
        EXPECT_EQ(seen, want) << cmd;
    }
    EXPECT_TRUE(exchange("ucinewgame").empty());
}

TEST_P(UciPipe, UnknownCommands)
{
    struct Case {
        const char *line;
        std::vector<std::string> out;
    } cases[] = {
        {"foo bar", {"Unknown command foo bar", ""}},
        {"", {"Unknown command ", ""}},
        {"stop", {"Unknown command stop", ""}},
        {"ponderhit", {"Unknown command ponderhit", ""}},
        {"setoption name Hash value 8", {}},
        {"setoption name Ponder value true", {}},
    };
    for (auto &c : cases) EXPECT_EQ(exchange(c.line), c.out) << c.line;
}

TEST_P(UciPipe, PositionWithMoves)
{
    struct Case {
        const char *line;
        std::vector<std::string> out;
    } cases[] = {
        {"position startpos moves e2e4 e7e5 g1f3", {}},
        // Each token is for the other side than the one before, legal or not.
        {"position startpos moves e2e4 e2e5 e7e5", {"Illegal move: e2e5", "Illegal move: e7e5"}},
        {"position startpos moves e2e4 e7e5 e1e2 e8e7", {}},
        // Without a letter the pawn becomes a queen, with n a knight.
        {"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8n a2a3 e8d6", {}},
        {"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8 a2a3 e8d6", {"Illegal move: e8d6"}},
        {"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8 a2a3 e8a4", {}},
        {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1 moves e8d8 e1d1", {}},
        {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1 moves e1d1", {"Illegal move: e1d1"}},
        {"position startpos moves e2e4 x", {"Illegal move: x"}},
    };
    for (auto &c : cases) EXPECT_EQ(exchange(c.line), c.out) << c.line;
}

TEST_P(UciPipe, RefusedPositionKeepsThePreviousOne)
{
    EXPECT_TRUE(exchange("position startpos moves e2e4").empty());
    auto out = exchange("position fen rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves a7a6");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].rfind("info string", 0), 0u) << out[0];
    // The rest of the line is still read against the old position (Black to move).
}

// The game history is a fixed array: the first move of the position command beyond what
// leaves room for a search ends the list. The board and its side to move are those of
// the moves taken, and the search plays from there.
TEST_P(UciPipe, MovesBeyondTheHistoryAreRefused)
{
    const char *cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int count : {702, 703}) {
        std::string line = "position startpos moves";
        for (int i = 0; i < count; i++) line += std::string(" ") + cycle[i % 4];
        // 447 moves are taken: the knights' dance stops with Black's knight on f6.
        EXPECT_EQ(exchange(line), std::vector<std::string>{"info string game history full: f6g8 refused"});
        engine.send("go depth 2");
        std::string best;
        ASSERT_TRUE(engine.readUntil("bestmove", nullptr, kTimeout, &best)) << count;
        int side = setup("rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 3 2");
        auto legal = legalMoves(side);
        std::string move = best.substr(9, 4);
        EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << count << ": " << best;
        exchange("ucinewgame");
    }
}

TEST_P(UciPipe, QuitAndEndOfInput)
{
    engine.send("quit");
    std::string line;
    ASSERT_TRUE(engine.readUntil("info string Brannic Sloam is closing", nullptr, kTimeout));
    EXPECT_EQ(engine.waitExit(kTimeout), 0);

    EngineProcess second;
    ASSERT_TRUE(second.start(enginePath(GetParam())));
    ASSERT_TRUE(second.readLine(line, kTimeout));
    EXPECT_EQ(second.waitExit(kTimeout), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, UciPipe, ::testing::Values("sloam065e37", "sloam065e35"));

} // namespace
