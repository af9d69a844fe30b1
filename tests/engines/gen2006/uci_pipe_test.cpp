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
    // The position that a search then plays from, seen through a shallow search's move.
    void expectSearchesFrom(const char *fen, const std::string &context)
    {
        engine.send("go depth 1");
        std::string best;
        ASSERT_TRUE(engine.readUntil("bestmove", nullptr, kTimeout, &best)) << context;
        auto legal = legalMoves(setup(fen));
        std::string move = best.substr(9, best.find(' ', 9) - 9);
        EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end())
            << context << ": " << best << " is not a move of " << fen;
        // A result claim may follow the best move.
        engine.send("isready");
        ASSERT_TRUE(engine.readUntil("readyok", nullptr, kTimeout)) << context;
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
        const char *after; // the position the moves lead to
    } cases[] = {
        {"position startpos moves e2e4 e7e5 g1f3", {},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        // The first illegal move ends the list: the moves before it and their side to
        // move stay, what follows belongs to another game.
        {"position startpos moves e2e4 e2e5 e7e5", {"Illegal move: e2e5"},
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"position startpos moves e2e4 e7e5 e1e2 e8e7", {},
         "rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR w - - 2 3"},
        {"position startpos moves e2e4 x e7e5", {"Illegal move: x"},
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"position startpos moves e7e5 e2e4", {"Illegal move: e7e5"},
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        // A move into check is as illegal as one that is not there.
        {"position fen 4k3/8/8/8/8/8/4r3/4K3 w - - 0 1 moves e1f2 e1e2 e8d8", {"Illegal move: e1f2"},
         "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1"},
        // Without a letter the pawn becomes a queen, with n a knight.
        {"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8n a2a3 e8d6", {},
         "8/8/3N4/8/8/k7/8/4K3 b - - 1 2"},
        {"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8 a2a3 e8d6", {"Illegal move: e8d6"},
         "4Q3/8/8/8/8/k7/8/4K3 w - - 1 2"},
        {"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8 a2a3 e8a4", {},
         "8/8/8/8/Q7/k7/8/4K3 b - - 2 2"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1 moves e8d8 e1d1", {}, "3k4/8/8/8/8/8/8/3K4 b - - 2 2"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1 moves e1d1 e8d8", {"Illegal move: e1d1"},
         "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(exchange(c.line), c.out) << c.line;
        expectSearchesFrom(c.after, c.line);
    }
}

// A refused position leaves the one before it, and its moves are not played on that.
TEST_P(UciPipe, RefusedPositionKeepsThePreviousOne)
{
    const char *before = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    const char *refused[] = {
        "position fen rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves a7a6",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQQBNR w KQkq - 0 1 moves e2e4",
        // The side to move could take the king: by a rook, a pawn, a knight, a bishop
        // through the board, and the kings side by side.
        "position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8",
        "position fen 4k3/8/8/8/8/8/3p4/4K3 b - - 0 1 moves d2d1q",
        "position fen 4k3/8/8/8/8/5n2/8/4K3 b - - 0 1",
        "position fen 7k/8/8/8/8/8/8/B3K3 w - - 0 1 moves a1h8",
        "position fen 8/8/8/3kK3/8/8/8/8 w - - 0 1",
        "position fen 8/8/8/3kK3/8/8/8/8 b - - 0 1",
    };
    for (const char *line : refused) {
        EXPECT_TRUE(exchange("position startpos moves e2e4").empty());
        auto out = exchange(line);
        ASSERT_EQ(out.size(), 1u) << line;
        EXPECT_EQ(out[0].rfind("info string", 0), 0u) << out[0];
        expectSearchesFrom(before, line);
    }
}

// After its own move the engine's board has the other side to move while the command
// loop's side is still the one that moved: a second go without a position searches that
// side again, which is refused when its move gave check.
TEST_P(UciPipe, SecondGoAfterACheck)
{
    struct Case {
        const char *position;
        const char *best;
        bool refused;
    } cases[] = {
        {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", true},
        // Bare kings: no move gives check, and White searches once more.
        {"position fen 7k/8/8/8/8/8/8/K7 w - - 0 1", "", false},
    };
    for (auto &c : cases) {
        exchange(c.position);
        engine.send("go depth 3");
        std::string best;
        ASSERT_TRUE(engine.readUntil("bestmove", nullptr, kTimeout, &best)) << c.position;
        if (*c.best) {
            EXPECT_EQ(best.substr(9, 4), c.best) << c.position;
        }
        engine.send("go depth 3");
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.readUntil("bestmove", &seen, kTimeout, &best)) << c.position;
        bool refused = std::find(seen.begin(), seen.end(),
                                 "info string the side to move can take the king: position refused") != seen.end();
        EXPECT_EQ(refused, c.refused) << c.position;
        EXPECT_EQ(best == "bestmove 0000", c.refused) << c.position << ": " << best;
    }
}

// Lines have no length of their own: one line is one command however long, and only
// what lies beyond the kept part of a very long line is dropped.
TEST_P(UciPipe, LongLinesAreOneCommand)
{
    struct Case {
        std::size_t blanks;
        const char *after;
    } cases[] = {
        {5000, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {100000, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {(1 << 20) + 100, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
    };
    for (auto &c : cases) {
        std::string line = "position startpos moves e2e4" + std::string(c.blanks, ' ') + "e7e5";
        EXPECT_EQ(exchange(line), std::vector<std::string>{}) << c.blanks;
        expectSearchesFrom(c.after, std::to_string(c.blanks));
    }
    std::string word(10000, 'x');
    EXPECT_EQ(exchange(word), (std::vector<std::string>{"Unknown command " + word, ""}));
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
