// Both builds through pipes while they search: legal best moves, mate scores, the
// game-over claims, infinite analysis with stop, isready during a search, the clock,
// and the opening books. Every wait is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "engine_process.h"
#include "test_util.h"

namespace {

// Milliseconds. This only bounds the wait on an engine that hangs, since each read returns as soon
// as its line arrives.
const int kTimeout = 30000;

// Replays the moves from the FEN with the engine code linked into the test, then looks the answer
// up among the legal moves of the side then to move. A replayed move that is not found or not
// accepted gives false, so a wrong move list in a test fails instead of passing unnoticed.
bool isLegal(const std::string &fen, const std::string &moves, const std::string &move)
{
    int side = setup(fen.c_str());
    size_t p = 0;
    // Cuts the list at blanks: for "e2e4 e7e5" the first pass takes 0 to 4 and sets p to 5, the
    // second finds no blank, takes the rest up to 9 and sets p to 10, which ends the loop.
    while (p < moves.size()) {
        size_t q = moves.find(' ', p);
        if (q == std::string::npos) q = moves.size();
        std::string m = moves.substr(p, q - p);
        p = q + 1;
        // Doubled blanks give empty pieces, which are not moves.
        if (m.empty()) continue;
        int w = findMove(side, m.c_str());
        if (!w || !sloam::domove(w, side)) return false;
        side = 1 - side;
    }
    auto legal = legalMoves(side);
    return std::find(legal.begin(), legal.end(), move) != legal.end();
}

// Needs a line that starts with "bestmove " (nine characters), because substr throws on anything
// shorter. Without a ponder move, find gives npos and the whole rest is the move.
std::string bestOf(const std::string &line)
{
    // "bestmove xxxx [ponder yyyy]"
    std::string rest = line.substr(9);
    return rest.substr(0, rest.find(' '));
}

class UciSearch : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override { ASSERT_TRUE(startIn("")); }
    // Stops the running engine first, so a test can call this again after SetUp to move to another
    // folder. An empty dir means the build's own folder. It returns true only after uciok.
    bool startIn(const std::string &dir)
    {
        engine.kill();
        if (!engine.start(enginePath(GetParam()), dir.empty() ? engineFolder(GetParam()) : dir)) return false;
        engine.send("uci");
        return engine.readUntil("uciok", nullptr, kTimeout);
    }
    // Runs a go command and returns the lines up to and including bestmove.
    std::vector<std::string> go(const std::string &position, const std::string &go, std::string *best)
    {
        engine.send(position);
        engine.send(go);
        std::vector<std::string> seen;
        std::string line;
        // EXPECT and not ASSERT, because ASSERT can only leave functions that return void. After a
        // timeout the caller still gets the lines read so far.
        EXPECT_TRUE(engine.readUntil("bestmove", &seen, kTimeout, &line)) << position << " / " << go;
        // The empty case is kept away from bestOf, which would throw on it.
        if (best) *best = line.empty() ? "" : bestOf(line);
        return seen;
    }
    // Lines that follow within a short time (claims come right after bestmove).
    std::vector<std::string> drain(int ms)
    {
        // The readyok marks the end of the claims, so there is no fixed sleep and ms is only the
        // upper limit. The marker itself is taken off the result.
        engine.send("isready");
        std::vector<std::string> seen;
        engine.readUntil("readyok", &seen, ms);
        if (!seen.empty()) seen.pop_back();
        return seen;
    }
    EngineProcess engine;
};

TEST_P(UciSearch, GoDepthGivesALegalMove)
{
    // The positions mix castling for both sides, a pinned pawn, a king in check, a promotion by
    // capture and, in the last one, a blocked pawn that leaves Black only king moves.
    const char *fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "4k3/8/8/8/8/8/4p3/4K3 b - - 0 1",
    };
    for (const char *fen : fens) {
        std::string best;
        go(std::string("position fen ") + fen, "go depth 5", &best);
        EXPECT_TRUE(isLegal(fen, "", best)) << fen << ": " << best;
    }
    std::string best;
    // Here the moves go through the engine's position command and through isLegal's replay, so
    // both must reach the same position.
    go("position startpos moves e2e4 e7e5 g1f3", "go depth 4", &best);
    EXPECT_TRUE(isLegal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4 e7e5 g1f3", best));
}

TEST_P(UciSearch, MateScoreAndClaims)
{
    // Each claim is about the position after the best move. In the third case the knight takes the
    // rook on d5, out of the black king's reach, and a lone knight cannot mate.
    struct Case {
        const char *fen, *go, *best, *claim;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "go depth 3", "a1a8",
         "info string 1-0 {BrannicSloam claims Black is mated}"},
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "go depth 3", "a8a1",
         "info string 0-1 {BrannicSloam claims White is mated}"},
        {"8/4k3/8/3r4/8/2N5/8/1K6 w - - 0 1", "go depth 4", "c3d5",
         "info string 1/2-1/2 {BrannicSloam claims Draw by insufficient mating material}"},
    };
    for (auto &c : cases) {
        std::string best;
        auto seen = go(std::string("position fen ") + c.fen, c.go, &best);
        EXPECT_EQ(best, c.best) << c.fen;
        auto after = drain(5000);
        EXPECT_NE(std::find(after.begin(), after.end(), c.claim), after.end()) << c.fen;
        if (std::string(c.best) == "a1a8") {
            bool mate1 = false;
            // The blank after the 1 keeps "mate 10" and the like from matching.
            for (auto &l : seen) mate1 |= l.find("score mate 1 ") != std::string::npos;
            EXPECT_TRUE(mate1);
        }
    }
}

// Without a legal move the answer is the null move, at once, whatever the limits; the
// game-over claim follows.
TEST_P(UciSearch, NoMoveToPlayAnswersTheNullMove)
{
    // In the first position White is already mated by the rook on a1; in the second the black king
    // is not in check but has no square to go to.
    struct Case {
        const char *fen, *claim;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/r5K1 w - - 0 1", "info string 0-1 {BrannicSloam claims White is mated}"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info string 1/2-1/2 {BrannicSloam claims stalemate}"},
    };
    for (auto &c : cases) {
        for (const char *go : {"go depth 3", "go wtime 1000 btime 1000"}) {
            engine.send(std::string("position fen ") + c.fen);
            // Waiting for readyok first keeps the handling of the position out of the 100 ms
            // allowed for the answer.
            engine.send("isready");
            ASSERT_TRUE(engine.readUntil("readyok", nullptr, kTimeout));
            engine.send(go);
            std::vector<std::string> seen;
            ASSERT_TRUE(engine.readUntil("bestmove", &seen, 100)) << c.fen << " / " << go;
            // The comparison is exact, so an info line from a search that was started anyway fails
            // the test too.
            EXPECT_EQ(seen, (std::vector<std::string>{"No legal move found. Start a new game.", "bestmove 0000"}))
                << c.fen << " / " << go;
            auto after = drain(5000);
            EXPECT_NE(std::find(after.begin(), after.end(), c.claim), after.end()) << c.fen << " / " << go;
        }
    }
}

// A "go" whose limits are spent, or that gives none, answers at once with a legal move.
TEST_P(UciSearch, SpentLimitsAnswerAtOnce)
{
    for (const char *go : {"go wtime 0 btime 0", "go wtime -5 btime -5", "go movetime 0", "go depth 0", "go"}) {
        engine.send("position startpos moves e2e4");
        // As above, the one-second limit below should time the go command alone.
        engine.send("isready");
        ASSERT_TRUE(engine.readUntil("readyok", nullptr, kTimeout));
        engine.send(go);
        std::string line;
        ASSERT_TRUE(engine.readUntil("bestmove", nullptr, 1000, &line)) << go;
        EXPECT_TRUE(isLegal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", bestOf(line)))
            << go << ": " << line;
    }
}

TEST_P(UciSearch, InfiniteUntilStopWithIsready)
{
    engine.send("position startpos moves d2d4");
    engine.send("go infinite");
    // Gives the search 0.3 seconds to get under way, so that isready arrives in the middle of it.
    usleep(300000);
    engine.send("isready");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.readUntil("readyok", &seen, 10000));
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    for (auto &l : seen) EXPECT_NE(l.rfind("bestmove", 0), 0u) << "the search ended before stop";
    engine.send("stop");
    std::string line;
    ASSERT_TRUE(engine.readUntil("bestmove", nullptr, 10000, &line));
    EXPECT_TRUE(isLegal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "d2d4", bestOf(line)));
}

// While pondering no bestmove comes, even after the clock's budget has run out and the
// search has ended: only "ponderhit" (then at once) or "stop" brings it.
TEST_P(UciSearch, PonderAnswersOnlyAfterPonderhitOrStop)
{
    for (const char *end : {"ponderhit", "stop"}) {
        engine.send("position startpos moves e2e4 e7e5");
        engine.send("go ponder wtime 2000 btime 2000");
        std::vector<std::string> seen;
        // Three seconds is longer than the whole two-second clock, so whatever share of it the
        // engine allots has run out by then.
        EXPECT_FALSE(engine.readUntil("bestmove", &seen, 3000)) << "a bestmove before " << end;
        engine.send(end);
        std::string line;
        ASSERT_TRUE(engine.readUntil("bestmove", nullptr, 1000, &line)) << end;
        EXPECT_TRUE(isLegal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4 e7e5", bestOf(line)))
            << end << ": " << line;
        // The next round uses the same process, so a claim that follows the move is read off here
        // and not mixed into its output.
        drain(5000);
    }
}

// An infinite analysis that reaches its last iteration (at once with bare kings) keeps
// its answer until "stop".
TEST_P(UciSearch, InfiniteThatEndsByItselfWaitsForStop)
{
    engine.send("position fen 7k/8/8/8/8/8/8/K7 w - - 0 1");
    engine.send("go infinite");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.readUntil("info depth 64 ", &seen, kTimeout));
    // The readyok shows that the engine still takes commands while it holds back its answer; the
    // half second after it must bring no bestmove.
    engine.send("isready");
    ASSERT_TRUE(engine.readUntil("readyok", &seen, kTimeout));
    EXPECT_FALSE(engine.readUntil("bestmove", &seen, 500));
    for (auto &l : seen) EXPECT_NE(l.rfind("bestmove", 0), 0u) << "a bestmove before stop";
    engine.send("stop");
    std::string line;
    ASSERT_TRUE(engine.readUntil("bestmove", nullptr, 1000, &line));
    EXPECT_TRUE(isLegal("7k/8/8/8/8/8/8/K7 w - - 0 1", "", bestOf(line))) << line;
}

TEST_P(UciSearch, ClockLimitsTheSearch)
{
    struct Case {
        const char *go;
    } cases[] = {{"go wtime 1000 btime 1000"}, {"go wtime 3000 btime 3000 winc 100 binc 100"},
                 {"go wtime 2000 btime 2000 movestogo 1"}, {"go"}};
    for (auto &c : cases) {
        std::string best;
        // The position is sent again for each go because the engine has played its own move on its
        // board after the previous one.
        engine.send("position startpos moves e2e4");
        engine.send(c.go);
        std::string line;
        // The budget is at most a few seconds; ten are plenty.
        ASSERT_TRUE(engine.readUntil("bestmove", nullptr, 10000, &line)) << c.go;
        EXPECT_TRUE(isLegal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", bestOf(line)));
    }
}

// A stop that comes before the first root move is done still gets a legal move, not the
// claim that there is none: here the first quiescence search alone takes long.
TEST_P(UciSearch, StopBeforeTheFirstRootMove)
{
    // Nine queens a side give very long chains of captures, so even depth 1 is still busy when
    // stop arrives 0.3 seconds later.
    const char *fen = "rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1";
    engine.send(std::string("position fen ") + fen);
    engine.send("go depth 1");
    usleep(300000);
    engine.send("stop");
    std::vector<std::string> seen;
    std::string line;
    ASSERT_TRUE(engine.readUntil("bestmove", &seen, kTimeout, &line));
    for (auto &l : seen) EXPECT_EQ(l.find("No legal move"), std::string::npos);
    EXPECT_TRUE(isLegal(fen, "", bestOf(line))) << line;
}

TEST_P(UciSearch, SyntheticBook)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/sloam_bookXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    {
        // The inner block closes the stream, so the book is completely on disk before the engine
        // starts.
        std::ofstream w(std::string(dir) + "/brannicw.obk");
        // Three of the four lines open with e2e4 and one with d2d4, hence the 75 and 25 percent
        // expected below.
        w << "e2e4 e7e5 \ne2e4 e7e5 \ne2e4 e7e5 \nd2d4 d7d5 \n";
    }
    ASSERT_TRUE(startIn(dir));
    engine.send("setoption name OwnBook value true");
    std::vector<std::string> seen;
    // Only White's book exists. The report on Black's comes second, so the line on White's must
    // already be among those seen.
    ASSERT_TRUE(engine.readUntil("info string Opening book missing: brannicb.obk", &seen, kTimeout));
    EXPECT_NE(std::find(seen.begin(), seen.end(), "info string Opening book found: brannicw.obk"), seen.end());

    std::string best;
    auto lines = go("position startpos", "go depth 3", &best);
    ASSERT_FALSE(lines.empty());
    bool listed = false;
    // The compared prefix stops before the chosen move, which is random; either book move is
    // accepted as the answer.
    for (auto &l : lines)
        if (l.rfind("info string book moves percentage: e2e4(75) d2d4(25) random book move: ", 0) == 0) listed = true;
    EXPECT_TRUE(listed);
    EXPECT_TRUE(best == "e2e4" || best == "d2d4") << best;

    // After the book's last ply the engine searches.
    lines = go("position startpos moves e2e4 e7e5", "go depth 3", &best);
    for (auto &l : lines) EXPECT_EQ(l.find("book"), std::string::npos) << l;
    EXPECT_TRUE(isLegal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4 e7e5", best));

    // Switched off and on again, the books are reopened and reported again.
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name OwnBook value true");
    ASSERT_TRUE(engine.readUntil("info string Opening book found: brannicw.obk", nullptr, kTimeout));
    engine.kill();
    // rmdir removes only an empty directory, so the book has to go first.
    unlink((std::string(dir) + "/brannicw.obk").c_str());
    rmdir(dir);
}

TEST_P(UciSearch, ShippedBooks)
{
#ifndef SLOAM_BOOKS_BUILT
    // GTEST_SKIP returns from the test, so nothing below runs without the books.
    GTEST_SKIP() << "the books are built by the assets component";
#endif
    engine.send("setoption name OwnBook value true");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.readUntil("info string Opening book found: brannicb.obk", &seen, kTimeout));
    for (const char *moves : {"", " moves e2e4", " moves d2d4 g8f6"}) {
        std::string best;
        auto lines = go(std::string("position startpos") + moves, "go depth 3", &best);
        bool fromBook = false;
        // Includes the answer itself, so the move announced from the book must also be the one
        // played.
        for (auto &l : lines) fromBook |= l.find("random book move: " + best) != std::string::npos;
        EXPECT_TRUE(fromBook) << moves;
        // Skips the seven characters of " moves " to leave the bare list; the empty string is
        // passed as it is, since seven would point past its end.
        EXPECT_TRUE(isLegal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", moves + (*moves ? 7 : 0),
                            best))
            << moves << ": " << best;
    }
}

// Runs every test above once for each program name, which GetParam hands to enginePath and
// engineFolder.
INSTANTIATE_TEST_SUITE_P(Builds, UciSearch, ::testing::Values("sloam065e37", "sloam065e35"));

} // namespace
