// Searches driven over pipes: limits, stop, ponder, isready during a
// search, mates, no legal move, and a short self-play match.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "engine_fixture.h"
#include "engine_process.h"
#include "movegen.h"
#include "uci.h"

// Each test that talks over pipes starts its own process from this path, so options and hash
// contents set in one test do not reach the next.
static const std::string kBrannic = enginePath("BrannicSloam");

namespace {

// Reads through the line that matches "Beta Testers" and one line more, so that what a test reads
// afterwards is the reply to its own commands; the exact line comparisons further down depend on
// that. A failed ASSERT here leaves only this helper, and the calling test carries on.
void skipBanner(EngineProcess &e)
{
    ASSERT_TRUE(e.readUntil("Beta Testers", nullptr));
    std::string l;
    ASSERT_TRUE(e.readLine(l));
}

// Gives the word after the first word equal to key: for "bestmove e2e4 ponder e7e5" and "bestmove"
// it is "e2e4". Whole words are compared, so a key that is merely part of a longer word does not
// match. A missing key, or a key that ends the line, gives an empty string.
std::string field(const std::string &line, const std::string &key)
{
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        if (w == key && (in >> w))
            return w;
    return "";
}

// The move of a bestmove line, checked against the legal moves of the
// position that "position" text sets up in process.
bool legalIn(const std::string &positionText, const std::string &move)
{
    // The two kings are only a board to begin from; positionText replaces it.
    Position *pos = testPosition("4k3/8/8/8/8/8/8/4K3 w - -");
    uciPosition(pos, positionText.c_str());
    // Finding the move is not enough: it is also written out again and compared, so an answer that
    // findMove accepts but that differs from the engine's standard text, such as a promotion
    // without its letter, counts as wrong.
    return findMove(pos, move.c_str()) != 0 && moveToString(findMove(pos, move.c_str())) == move;
}

// The steady clock cannot jump when the system time is set during a test. The cast cuts fractions
// off, so 950.9 ms counts as 950.
long long elapsedMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

TEST(TimeBudget, WorkedExamples)
{
    // With one move to go both limits are the same 8500, while a movestogo of -3 still gives
    // usable limits, 283 and 3400, and not negative ones. Half a second without increment leaves
    // nothing for either limit. ClockBudgetIsLogged meets the first and fourth rows again through
    // the engine itself.
    struct Case {
        int64_t time, inc;
        int mtg;
        int64_t max, hard;
    } cases[] = {
        {60000, 1000, 0, 2666, 23200},
        {60000, 0, 40, 1866, 22400},
        {500, 0, 0, 0, 0},
        {10000, 0, 1, 8500, 8500},
        {10000, 0, -3, 283, 3400},
    };
    for (const Case &c : cases) {
        // Neither variable has a value yet, so timeBudget has to write both on every path, the one
        // with nothing to spend included.
        int64_t mx, hard;
        timeBudget(c.time, c.inc, c.mtg, &mx, &hard);
        EXPECT_EQ(mx, c.max) << c.time << " " << c.inc << " " << c.mtg;
        EXPECT_EQ(hard, c.hard) << c.time << " " << c.inc << " " << c.mtg;
    }
}

TEST(SearchUci, DepthFiveRunsFiveIterations)
{
    EngineProcess e(kBrannic);
    skipBanner(e);
    e.send("position startpos moves e2e4");
    e.send("go depth 5");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 30000));
    int iterations = 0;
    // "info depth" lines come in two kinds, with and without a node count. Those without are
    // counted as one per iteration, so five of them mean depths 1 to 5 were each begun once.
    for (const std::string &l : lines)
        if (startsWith(l, "info depth ") && l.find("nodes") == std::string::npos)
            iterations++;
    EXPECT_EQ(iterations, 5);
    // readUntil collects lines up to and including the one it waits for, so the last element is
    // the bestmove line.
    std::string best = field(lines.back(), "bestmove");
    EXPECT_TRUE(legalIn("startpos moves e2e4", best)) << lines.back();
    std::string l;
    ASSERT_TRUE(e.readLine(l));
    EXPECT_EQ(l, ""); // an empty line follows bestmove
    // The notes on limits and status are looked up in the log, not in the pipe output. Reading it
    // after bestmove makes sure that what "go" noted at its start is there.
    std::string log = e.fileText("logfile.txt");
    EXPECT_NE(log.find("info string Depth is limited to 5 half moves"), std::string::npos);
    EXPECT_NE(log.find("info string Search status is THINKING"), std::string::npos);
}

TEST(SearchUci, MovetimeAnswersAfterAboutASecond)
{
    EngineProcess e(kBrannic);
    skipBanner(e);
    e.send("position startpos");
    // The clock starts before the command is sent, so the measured time includes its delivery. The
    // lower bound lets the engine stop up to 50 ms early; the upper one is wide for a slow machine
    // and still catches a search that ignores its limit.
    auto t0 = std::chrono::steady_clock::now();
    e.send("go movetime 1000");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 15000));
    long long ms = elapsedMs(t0);
    EXPECT_GE(ms, 950);
    EXPECT_LT(ms, 10000);
    EXPECT_TRUE(legalIn("startpos", field(lines.back(), "bestmove")));
}

// A limit given as zero or less is spent: a legal move comes at once. A
// bare "go" has no limit and answers only after "stop".
TEST(SearchUci, SpentLimitsAnswerAtOnce)
{
    // After e2e4 Black is to move, so in the row with wtime 60000 it is btime 0 that counts;
    // taking White's clock by mistake would make the engine think past the one-second wait.
    struct Case {
        const char *position, *go;
    } cases[] = {
        {"startpos", "go wtime 0 btime 0"},
        {"startpos", "go wtime -5 btime -5"},
        {"startpos", "go movetime 0"},
        {"startpos", "go depth 0"},
        {"startpos", "go nodes 0"},
        {"startpos moves e2e4", "go wtime 60000 btime 0 winc 1000 binc 1000"},
        {"startpos moves e2e4", "go ponder wtime 0 btime 0"}, // answers on ponderhit
    };
    EngineProcess e(kBrannic);
    skipBanner(e);
    for (const Case &c : cases) {
        e.send(std::string("position ") + c.position);
        // Waiting for readyok means the position is set up and older output, such as the empty
        // line after the last bestmove, has been read. The second allowed below then covers the
        // search alone.
        e.send("isready");
        ASSERT_TRUE(e.readUntil("readyok"));
        e.send(c.go);
        // A pondering search holds its answer back even with no time left, so the ponderhit has to
        // follow before a bestmove can be expected.
        if (std::string(c.go).find("ponder") != std::string::npos)
            e.send("ponderhit");
        std::vector<std::string> lines;
        ASSERT_TRUE(e.readUntil("bestmove", &lines, 1000)) << c.go;
        EXPECT_TRUE(legalIn(c.position, field(lines.back(), "bestmove"))) << c.go << ": " << lines.back();
    }
    e.send("position startpos");
    e.send("go");
    std::vector<std::string> lines;
    // Here the failed read is the result wanted: a second passes without an answer. The search is
    // still running afterwards, which is why the stop below is needed.
    EXPECT_FALSE(e.readUntil("bestmove", &lines, 1000)) << "a bare go ended by itself";
    e.send("stop");
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 10000));
    EXPECT_TRUE(legalIn("startpos", field(lines.back(), "bestmove")));
}

// A refused FEN is noted on a line of its own, and the whole command is
// dropped: the position before it stays, and so does its side to move.
TEST(SearchUci, RefusedFenKeepsThePreviousPosition)
{
    struct Case {
        const char *fen, *note;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2X w - - 0 1 moves e7e5", "info string FEN Error 1!"},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1 moves e7e5", "info string FEN Error: x"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR - KQkq - 0 1", "info string FEN Error: -"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1 moves e7e5", "info string FEN Error: each side needs one king"},
    };
    EngineProcess e(kBrannic);
    skipBanner(e);
    for (const Case &c : cases) {
        // Every round starts again from the position after e2e4, with Black to move. The moves
        // e7e5 in the refused commands would be legal there, so playing them on the kept position
        // would hand the turn to White and the final check would fail.
        e.send("position startpos moves e2e4");
        e.send(std::string("position fen ") + c.fen);
        e.send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(e.readUntil("readyok", &lines)) << c.fen;
        // The whole list is compared, so a second note about the dropped moves would fail. It also
        // means that nothing may be left unread from the round before.
        EXPECT_EQ(lines, (std::vector<std::string>{c.note, "readyok"})) << c.fen;
        e.send("go depth 1");
        lines.clear();
        ASSERT_TRUE(e.readUntil("bestmove", &lines)) << c.fen;
        EXPECT_TRUE(legalIn("startpos moves e2e4", field(lines.back(), "bestmove"))) << c.fen << ": " << lines.back();
        std::string empty;
        ASSERT_TRUE(e.readLine(empty)); // the empty line after bestmove
    }
}

TEST(SearchUci, ClockBudgetIsLogged)
{
    EngineProcess e(kBrannic);
    skipBanner(e);
    e.send("position startpos");
    // The budget is noted when "go" starts; "stop" then ends the search.
    e.send("go wtime 60000 btime 50000 winc 1000 binc 0");
    e.send("stop");
    ASSERT_TRUE(e.readUntil("bestmove", nullptr, 30000));
    e.send("position startpos moves e2e4");
    // Now Black is to move and has 10000 with one move to go, giving 8500 for both limits. White's
    // larger clock in the same command must not be used.
    e.send("go wtime 60000 btime 10000 winc 1000 binc 0 movestogo 1");
    e.send("stop");
    ASSERT_TRUE(e.readUntil("bestmove", nullptr, 30000));
    std::string log = e.fileText("logfile.txt");
    EXPECT_NE(log.find("info string Time is limited: max = 2666, abs = 23200"), std::string::npos);
    EXPECT_NE(log.find("info string Time is limited: max = 8500, abs = 8500"), std::string::npos);
}

TEST(SearchUci, InfiniteAnswersIsreadyAndStops)
{
    EngineProcess e(kBrannic);
    skipBanner(e);
    e.send("position startpos");
    e.send("go infinite");
    // Depth 3 shows that the search is well under way, so the isready that follows is answered by
    // a searching engine and not by an idle one.
    ASSERT_TRUE(e.readUntil("info depth 3", nullptr));
    e.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.readUntil("readyok", &lines, 10000));
    for (const std::string &l : lines)
        EXPECT_FALSE(startsWith(l, "bestmove")) << "the search went on";
    // A position sent while searching is dropped.
    e.send("position startpos moves e2e4");
    // Gives the engine time to read the position command while it still searches. If stop came too
    // soon after it, the test would not show what happens to a position sent during a search.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    e.send("stop");
    lines.clear();
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 10000));
    EXPECT_TRUE(legalIn("startpos", field(lines.back(), "bestmove")));
    // A second search without a new position shows that the command was dropped and not merely put
    // off. The start position has White to move and the one after e2e4 Black, so no move is legal
    // in both and legalIn tells them apart.
    e.send("go depth 2");
    lines.clear();
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 10000));
    EXPECT_TRUE(legalIn("startpos", field(lines.back(), "bestmove"))) << lines.back();
    std::string log = e.fileText("logfile.txt");
    EXPECT_NE(log.find("info string Search status is ANALYSING"), std::string::npos);
    EXPECT_NE(log.find("info string Aborting search"), std::string::npos);
}

TEST(SearchUci, NodeLimitStopsOneNodePastIt)
{
    EngineProcess e(kBrannic);
    skipBanner(e);
    e.send("position startpos");
    e.send("go nodes 30000");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 30000));
    std::string lastNodes;
    // Each match overwrites the one before, so the count of the last such line remains.
    for (const std::string &l : lines)
        if (startsWith(l, "info depth ") && l.find("nodes") != std::string::npos)
            lastNodes = field(l, "nodes");
    // The figure is exact, 30000 + 1: a limit looked at only every so many nodes would overshoot
    // it.
    EXPECT_EQ(lastNodes, "30001");
}

// The nodes of the last "info depth ... nodes" line of a "go depth" search.
static std::string depthSearchNodes(EngineProcess &e, const std::string &position)
{
    e.send(position);
    e.send("go depth 7");
    std::vector<std::string> lines;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
    // functions. If no line with a node count comes, the result is empty, which the caller checks
    // for.
    EXPECT_TRUE(e.readUntil("bestmove", &lines, 60000));
    std::string nodes;
    for (const std::string &l : lines)
        if (startsWith(l, "info depth ") && l.find("nodes") != std::string::npos)
            nodes = field(l, "nodes");
    return nodes;
}

TEST(SearchUci, OptionChangeBetweenSearchesKeepsNoOldEvaluation)
{
    // Evaluations are kept within a search: after the king attacks' weight
    // changes, the same search must give a fresh engine's tree.
    const std::string position = "position fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7";
    const std::string level = "setoption name King Attacks Aggression Level value 0";
    // The node count serves as a fingerprint of the tree: equal settings and depth must give equal
    // counts. The first search fills the engine with evaluations made under the old weight; any
    // that survived the option change would make the later count differ from that of the fresh
    // process.
    EngineProcess reused(kBrannic);
    skipBanner(reused);
    std::string before = depthSearchNodes(reused, position);
    reused.send(level);
    reused.send("ucinewgame");
    std::string after = depthSearchNodes(reused, position);
    EngineProcess fresh(kBrannic);
    skipBanner(fresh);
    fresh.send(level);
    std::string expected = depthSearchNodes(fresh, position);
    // Without this, two searches that both reported nothing would compare as equal.
    ASSERT_FALSE(expected.empty());
    // If the option had no effect on this position, the comparison below would prove nothing, so
    // the two weights must give different counts first.
    EXPECT_NE(before, expected); // the option changes the tree
    EXPECT_EQ(after, expected);
}

TEST(SearchUci, PonderThenPonderhit)
{
    EngineProcess e(kBrannic);
    skipBanner(e);
    e.send("position startpos moves e2e4");
    e.send("go ponder wtime 10000 btime 10000");
    ASSERT_TRUE(e.readUntil("info depth 2", nullptr));
    std::vector<std::string> lines;
    // No answer while pondering.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // Replies come in order, so a bestmove sent at any time during the wait would stand before
    // readyok in the lines collected here.
    e.send("isready");
    ASSERT_TRUE(e.readUntil("readyok", &lines));
    for (const std::string &l : lines)
        EXPECT_FALSE(startsWith(l, "bestmove"));
    e.send("ponderhit");
    lines.clear();
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 15000));
    EXPECT_TRUE(legalIn("startpos moves e2e4", field(lines.back(), "bestmove")));
    std::string log = e.fileText("logfile.txt");
    EXPECT_NE(log.find("info string Search status is PONDERING"), std::string::npos);
    // Two notes are right, depending on speed: the ponderhit finds either time left to go on
    // thinking, or a search that has already used what it was allowed and ends at once.
    bool switched = log.find("info string Switch from pondering to thinking") != std::string::npos ||
                    log.find("info string Has searched enough the ponder move: aborting") != std::string::npos;
    EXPECT_TRUE(switched);
}

TEST(SearchUci, MateInOneIsReported)
{
    EngineProcess e(kBrannic);
    skipBanner(e);
    // The black king on g8 is shut in by its own pawns on f7, g7 and h7, so the rook mates on d8.
    e.send("position fen 6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1");
    e.send("go depth 9");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 30000));
    EXPECT_EQ(field(lines.back(), "bestmove"), "d1d8");
    bool mate = false;
    // The space after "mate 1" keeps longer distances such as "mate 12" from matching. Score and
    // move must stand on the same line.
    for (const std::string &l : lines)
        if (l.find("score mate 1 ") != std::string::npos && l.find("pv d1d8") != std::string::npos)
            mate = true;
    EXPECT_TRUE(mate);
}

TEST(SearchUci, NoLegalMoveAnswersTheNullMove)
{
    struct Case {
        const char *fen;
    } cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"},   // stalemate
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"},   // checkmate
    };
    EngineProcess e(kBrannic);
    skipBanner(e);
    for (const Case &c : cases) {
        // Both kinds of limit are tried, since the answer has to come before any limit matters.
        for (const char *go : {"go depth 3", "go wtime 1000 btime 1000"}) {
            e.send(std::string("position fen ") + c.fen);
            e.send("isready");
            ASSERT_TRUE(e.readUntil("readyok"));
            e.send(go);
            std::vector<std::string> lines;
            // The short wait of 100 leaves no room for a search; set-up is not part of it, because
            // readyok was awaited first.
            ASSERT_TRUE(e.readUntil("bestmove", &lines, 100)) << c.fen << " / " << go;
            EXPECT_EQ(lines, (std::vector<std::string>{"info string No legal move found. Start a new game.", "",
                                                       "bestmove 0000"}))
                << c.fen << " / " << go;
            std::string l;
            // The usual empty line after bestmove is read here, apart from the empty line inside
            // the answer itself.
            ASSERT_TRUE(e.readLine(l));
            EXPECT_EQ(l, "");
        }
    }
}

TEST(SearchUci, MateDistanceAndSearchmoves)
{
    EngineProcess e(kBrannic);
    skipBanner(e);
    e.send("position startpos");
    // Mate in 3 means three moves by one side and two replies, 2 * 3 - 1 = 5 half moves, the
    // number looked for in the log.
    e.send("go mate 3");
    ASSERT_TRUE(e.readUntil("bestmove", nullptr, 30000));
    // No position is sent again: the start position stays set after the first search. Of its
    // twenty legal moves only these two may be answered.
    e.send("go depth 3 searchmoves a2a3 h2h3");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 30000));
    std::string best = field(lines.back(), "bestmove");
    EXPECT_TRUE(best == "a2a3" || best == "h2h3") << best;
    std::string log = e.fileText("logfile.txt");
    EXPECT_NE(log.find("info string Mate in 5 half moves"), std::string::npos);
    EXPECT_NE(log.find("info string Moves is limited"), std::string::npos);
}

// The engine against itself at a small fixed depth: every move it sends
// is legal by the perft-checked generator.
TEST(SelfPlay, FortyMovesASideAreLegal)
{
    const char *openings[] = {
        "startpos",
        "startpos moves e2e4 c7c5",
        "startpos moves d2d4 d7d5 c2c4 e7e6",
        "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    };
    EngineProcess e(kBrannic);
    skipBanner(e);
    for (const char *opening : openings) {
        std::string position = opening;
        // The word "moves" may stand in the command only once. "startpos" becomes "startpos moves
        // e2e4" and then just grows by a move, while an opening that already has moves never gets
        // the word added.
        bool hasMoves = position.find(" moves") != std::string::npos;
        int played = 0;
        e.send("ucinewgame");
        // Eighty plies are forty moves a side. The whole game is sent again before each search, so
        // the position command is tested with ever longer move lists.
        for (int ply = 0; ply < 80; ply++) {
            e.send("position " + position);
            e.send("go depth 3");
            std::vector<std::string> lines;
            ASSERT_TRUE(e.readUntil("bestmove", &lines, 30000)) << position;
            std::string best = field(lines.back(), "bestmove");
            if (best == "0000")
                break; // the game is over
            // Checked before the move is added, because an illegal one would spoil every later
            // position of the game.
            ASSERT_TRUE(legalIn(position, best)) << position << " : " << best;
            position += (hasMoves ? " " : " moves ") + best;
            hasMoves = true;
            played++;
        }
        // An engine that gave up with 0000 after a few moves would otherwise pass.
        EXPECT_GT(played, 10) << opening;
    }
}

// Malformed commands get a note or nothing, and the engine keeps answering.
TEST(SearchUci, MalformedInputNeverStopsTheEngine)
{
    const char *lines[] = {
        "position fen",
        "position fen x",
        "position fen 8/8/8 w",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 -5 -7",
        "position startpos moves e2e4 zz",
        "position startpos moves e2",
        "position startpos moves e7e5",
        "position fen 4k3/8/8/8/8/8/8/4K3 w KQkq e3 0 1 moves e1e2",
        "go depth",
        "go wtime -5 btime -5 depth 2",
        "go movetime -1 depth 2",
        "go searchmoves zz depth 2",
        "setoption name",
        "setoption name Hash value",
        "setoption name Pawn Hash value -3",
    };
    EngineProcess e(kBrannic);
    skipBanner(e);
    for (const char *l : lines) {
        e.send(l);
        // The command is followed by a search on whatever position it left, so a board damaged by
        // bad input would show up there.
        if (startsWith(l, "position"))
            e.send("go depth 3");
        if (startsWith(l, "position") || startsWith(l, "go")) {
            // "go" without a limit searches until "stop".
            e.send("stop");
            ASSERT_TRUE(e.readUntil("bestmove", nullptr, 30000)) << l;
        }
        // One process takes all the lines in turn, and this answer shows that it still reads
        // commands after each of them.
        e.send("isready");
        ASSERT_TRUE(e.readUntil("readyok", nullptr, 30000)) << l;
    }
}

TEST(SearchUci, SingleLegalMoveStopsAfterIterationEight)
{
    EngineProcess e(kBrannic);
    skipBanner(e);
    // The rook on b2 covers a2 and b1 and nothing protects it, so taking it is the only legal
    // move. The clock would allow a far longer search, which makes the count of eight the sign of
    // an early end.
    e.send("position fen k7/8/8/8/8/8/1r6/K7 w - - 0 1");
    e.send("go wtime 100000 btime 100000");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 30000));
    int iterations = 0;
    for (const std::string &l : lines)
        if (startsWith(l, "info depth ") && l.find("nodes") == std::string::npos)
            iterations++;
    EXPECT_EQ(iterations, 8);
    EXPECT_EQ(field(lines.back(), "bestmove"), "a1b2");
}

// A pondering search that has run out of depth waits; a ponderhit then
// ends it with its answer instead of leaving it waiting for "stop".
TEST(SearchUci, PonderhitWhileWaitingAnswers)
{
    EngineProcess e(kBrannic);
    skipBanner(e);
    // Taking on a2 leaves two bare kings, a draw, while the other legal move, a1b1, leaves Black a
    // rook up.
    e.send("position fen 7k/8/8/8/8/8/r7/K7 w - - 0 1");
    e.send("go ponder wtime 100000 btime 100000");
    // The note shows that the search has finished its work and is idle. A ponderhit sent earlier
    // would meet a running search, the case PonderThenPonderhit covers.
    ASSERT_TRUE(e.readUntil("info string Waiting for stop, quit, or ponderhit", nullptr, 30000));
    e.send("ponderhit");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 10000));
    EXPECT_EQ(field(lines.back(), "bestmove"), "a1a2");
    EXPECT_NE(e.fileText("logfile.txt").find("info string Switch from pondering to thinking"), std::string::npos);
}

// A line of any length is one command: a long game is played to its end, and
// only what lies beyond the kept part of a very long line is dropped.
TEST(SearchUci, LongLinesAreOneCommand)
{
    // One round of four plies brings both knights home again, so 250 rounds are 1,000 plies that
    // end in the start position with White to move.
    std::string dance;
    for (int i = 0; i < 250; i++)
        dance += " g1f3 g8f6 f3g1 f6g8";
    // The text in after is the position the long line must leave. In the second row e7e5 lies
    // within the kept part and is played, so White is to move; in the third the gap alone is
    // longer than 1 << 20 characters, e7e5 is lost and Black is to move.
    struct Case {
        std::string line, after;
    } cases[] = {
        // 1,001 moves, over 5,000 characters.
        {"position startpos moves" + dance + " e2e4", "startpos moves e2e4"},
        {"position startpos moves e2e4" + std::string(100000, ' ') + "e7e5", "startpos moves e2e4 e7e5"},
        {"position startpos moves e2e4" + std::string((1 << 20) + 100, ' ') + "e7e5", "startpos moves e2e4"},
    };
    EngineProcess e(kBrannic);
    skipBanner(e);
    for (const Case &c : cases) {
        e.send(c.line);
        e.send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(e.readUntil("readyok", &lines)) << c.after;
        // Nothing but readyok may come back. If the end of a long line were taken for a command of
        // its own, the engine would add a note about an unknown one.
        EXPECT_EQ(lines, std::vector<std::string>{"readyok"}) << c.after;
        e.send("go depth 1");
        lines.clear();
        ASSERT_TRUE(e.readUntil("bestmove", &lines, 30000)) << c.after;
        EXPECT_TRUE(legalIn(c.after, field(lines.back(), "bestmove"))) << c.after << ": " << lines.back();
        std::string empty;
        ASSERT_TRUE(e.readLine(empty)); // the empty line after bestmove
    }
    e.send(std::string(10000, 'x'));
    e.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.readUntil("readyok", &lines));
    // Ten thousand characters give one note and not several, so the line was not split into
    // pieces.
    EXPECT_EQ(lines, (std::vector<std::string>{"info string Unknown UCI command.", "readyok"}));
}

// The game ends its command lines with CR LF.
TEST(SearchUci, CarriageReturnLineEnds)
{
    EngineProcess e(kBrannic);
    skipBanner(e);
    e.send("setoption name Hash value 8\r");
    // The carriage return sticks to the last move. If e7e5 were refused for it, Black would still
    // be to move and the answer would not be legal in the position checked below.
    e.send("position startpos moves e2e4 e7e5\r");
    e.send("isready\r");
    ASSERT_TRUE(e.readUntil("readyok", nullptr));
    e.send("go depth 4\r");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.readUntil("bestmove", &lines, 30000));
    EXPECT_TRUE(legalIn("startpos moves e2e4 e7e5", field(lines.back(), "bestmove"))) << lines.back();
    e.send("quit\r");
    // A quit that was not recognised because of its line end would leave the process running; exit
    // code 0 shows an orderly end.
    EXPECT_EQ(e.waitExit(), 0);
}
