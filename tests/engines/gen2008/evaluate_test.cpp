// The static evaluation: listed values, the pawn hash, bishop halving and
// colour symmetry.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine_fixture.h"
#include "evaluate.h"
#include "movegen.h"
#include "tt.h"

// The same position with the colours exchanged and the board flipped.
static std::string mirrorFen(const std::string &fen)
{
    std::string placement, side, castling, ep;
    size_t a = fen.find(' ');
    placement = fen.substr(0, a);
    size_t b = fen.find(' ', a + 1);
    side = fen.substr(a + 1, b - a - 1);
    size_t c = fen.find(' ', b + 1);
    castling = fen.substr(b + 1, c - b - 1);
    ep = c == std::string::npos ? "-" : fen.substr(c + 1, fen.find(' ', c + 1) - c - 1);
    std::string ranks[8];
    int r = 0;
    for (char ch : placement) {
        if (ch == '/')
            r++;
        else
            ranks[r] += char(std::isupper((unsigned char)ch) ? std::tolower(ch) : std::toupper(ch));
    }
    std::string out;
    for (int i = 7; i >= 0; i--)
        out += ranks[i] + (i ? "/" : "");
    out += side == "w" ? " b " : " w ";
    std::string cs;
    for (char ch : castling)
        cs += ch == '-' ? '-' : char(std::isupper((unsigned char)ch) ? std::tolower(ch) : std::toupper(ch));
    out += cs + " ";
    if (ep == "-")
        out += "-";
    else
        out += std::string(1, ep[0]) + char('1' + ('8' - ep[1]));
    return out;
}

static int eval(const char *fen) { return evaluate(testPosition(fen)); }

TEST(Evaluate, StartPositionIsTheTempo)
{
    EXPECT_EQ(eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 20);
    EXPECT_EQ(eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 20);
}

TEST(Evaluate, KnightAloneIsNoMaterial)
{
    int v = eval("4k3/8/8/8/4N3/8/8/4K3 w - -");
    EXPECT_LT(v, 150);
    EXPECT_GT(v, -150);
    // A pawn instead of the knight wins material.
    EXPECT_GT(eval("4k3/8/8/8/4P3/8/8/4K3 w - -"), 100);
}

TEST(Evaluate, PawnHashHitGivesTheSameValue)
{
    const char *fen = "r1bq1rk1/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP3PPP/RNBQ1RK1 w - - 0 8";
    Position *pos = testPosition(fen);
    PawnEntry *e = &pos->pawnTable[uint32_t(pos->pawnKey) & pos->pawnMask];
    EXPECT_NE(e->lock, uint32_t(pos->pawnKey >> 32));
    int computed = evaluate(pos);
    EXPECT_EQ(e->lock, uint32_t(pos->pawnKey >> 32));
    EXPECT_EQ(evaluate(pos), computed);
}

// The pawn entry's terms (White's less Black's) and passed pawns, for
// structures worked out by hand, and for their mirror images.
TEST(Evaluate, PawnStructureTerms)
{
    struct Case {
        const char *fen;
        int mg, eg;
        Bitboard passed;
    };
    const Case cases[] = {
        // a3 isolated, open and passed; a2 doubled and isolated.
        {"4k3/8/8/8/8/P7/P7/4K3 w - -", -48, -30, Bitboard(1) << 16},
        // d2 backward and open (d4 is attacked by c5), e4 passed; c5 isolated and open.
        {"4k3/8/8/2p5/4P3/8/3P4/4K3 w - -", -2, 0, Bitboard(1) << 28},
        // c4 open, backward and a candidate; d4 backward behind d6; d6 isolated.
        {"4k3/8/3p4/8/2PP4/8/8/4K3 w - -", -14, -1, 0},
    };
    for (const Case &c : cases) {
        for (int mirrored = 0; mirrored < 2; mirrored++) {
            std::string fen = mirrored ? mirrorFen(c.fen) : c.fen;
            Position *pos = testPosition(fen.c_str());
            evaluate(pos);
            const PawnEntry *e = &pos->pawnTable[uint32_t(pos->pawnKey) & pos->pawnMask];
            ASSERT_EQ(e->lock, uint32_t(pos->pawnKey >> 32)) << fen;
            int sign = mirrored ? -1 : 1;
            EXPECT_EQ(e->mg, sign * c.mg) << fen;
            EXPECT_EQ(e->eg, sign * c.eg) << fen;
            EXPECT_EQ(e->passed, mirrored ? __builtin_bswap64(c.passed) : c.passed) << fen;
        }
    }
}

TEST(Evaluate, OneBishopEachHalving)
{
    struct Case {
        const char *fen;
        bool halvesMiddleGame;
    } cases[] = {
        {"4k3/pp3b2/8/8/8/8/PP1B4/4K3 w - -", true},  // d2 dark, f7 light
        {"4k3/pp3b2/8/8/8/8/PP2B3/4K3 w - -", false}, // e2 and f7 light
    };
    for (const Case &c : cases) {
        Position *pos = testPosition(c.fen);
        int mg, eg, info;
        evaluateTerms(pos, &mg, &eg, &info);
        ASSERT_EQ(info & 1, 1) << c.fen;
        int p = info / 16;
        int m = c.halvesMiddleGame ? mg / 2 : mg;
        EXPECT_EQ(evaluate(pos), (m * p + eg / 2 * (24 - p)) / 24) << c.fen;
    }
    // Pawns 5 against 2: no halving at all.
    Position *pos = testPosition("4k3/pp3b2/8/8/8/8/PPPPP3/2B1K3 w - -");
    int mg, eg, info;
    evaluateTerms(pos, &mg, &eg, &info);
    EXPECT_EQ(info & 1, 0);
    EXPECT_EQ(evaluate(pos), (mg * (info / 16) + eg * (24 - info / 16)) / 24);
}

TEST(Evaluate, ColourSymmetry)
{
    const char *fens[] = {
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
        "6k1/5ppp/8/1P6/8/8/5PPP/6K1 w - -",
        "2kr3r/ppp2ppp/8/3q4/3Q4/8/PPP2PPP/2KR3R b - -",
        "4k3/1P6/8/8/8/8/6p1/4K3 w - -",
        "4k3/8/8/8/8/8/NNN5/4K3 w - -",
    };
    for (const char *fen : fens) {
        std::string m = mirrorFen(fen);
        EXPECT_EQ(eval(fen), eval(m.c_str())) << fen << " / " << m;
    }
}

TEST(Evaluate, ThreeKnightsTakeTheDirectCount)
{
    // Three knights against a rook: 975 - 500 by the direct count.
    Position *pos = testPosition("4k3/8/8/8/8/8/8/NNN1K2r w - -");
    int mg, eg, info;
    evaluateTerms(pos, &mg, &eg, &info);
    EXPECT_EQ(info / 16, 5);
    EXPECT_GT(eval("4k3/8/8/8/8/8/8/NNN1K2r w - -"), 300);
}

TEST(Evaluate, PasserAgainstBareKing)
{
    // The black king is out of the pawn's square: the end game gains 750.
    int far = eval("k7/4P3/8/8/8/8/8/4K3 w - -");
    int near = eval("4k3/4P3/8/8/8/8/8/K7 w - -");
    EXPECT_GT(far - near, 600);
}

// Walks 20 random games of up to 120 plies from each start, calling visit on
// every position before its move.
template <class Visit>
static void walkRandomGames(std::initializer_list<const char *> starts, uint32_t seed, Visit visit)
{
    for (const char *fen : starts) {
        for (int game = 0; game < 20; game++) {
            Position *pos = testPosition(fen);
            for (int ply = 0; ply < 120; ply++) {
                visit(pos);
                if (::testing::Test::HasFatalFailure())
                    return;
                MoveList list;
                generateLegalMoves(pos, &list);
                if (list.count == 0)
                    break;
                seed = seed * 1664525u + 1013904223u;
                UndoInfo u;
                makeMove(pos, &u, list.moves[(seed >> 8) % uint32_t(list.count)].move);
            }
        }
    }
}

// evaluate() takes the population-count instruction where the processor has
// it; along random games (promotions and bare kings among them) it must give
// exactly what the portable evaluation gives.
TEST(Evaluate, EveryProcessorGivesTheSameValues)
{
    int compared = 0;
    walkRandomGames({"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                     "8/1P4k1/8/8/8/8/5Kp1/8 w - - 0 1"},
                    12345, [&](Position *pos) {
                        ASSERT_EQ(evaluate(pos), evaluateAnyCpu(pos)) << positionToFen(pos);
                        compared++;
                    });
    EXPECT_GT(compared, 2000);
}

// The null move's value from the parent's sums: along random games it is what
// evaluate() gives with the other side to move wherever evaluateFlippable()
// allows it, and a passed pawn racing a bare king is never allowed.
TEST(Evaluate, NullMoveValueFromTheSums)
{
    int flipped = 0, kept = 0;
    walkRandomGames({"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                     "8/1P4k1/8/8/8/8/5Kp1/8 w - - 0 1", "6k1/5ppp/8/1P6/8/8/5PPP/6K1 w - - 0 1"},
                    4242, [&](Position *pos) {
                        EvalSums sums;
                        int v = evaluateKeeping(pos, &sums);
                        ASSERT_EQ(v, evaluate(pos)) << positionToFen(pos);
                        if (evaluateFlippable(pos)) {
                            pos->side ^= 1;
                            int other = evaluate(pos);
                            pos->side ^= 1;
                            ASSERT_EQ(evaluateFlipped(pos, sums), other) << positionToFen(pos);
                            flipped++;
                        } else {
                            kept++;
                        }
                    });
    EXPECT_GT(flipped, 2000);
    EXPECT_GT(kept, 50);
    // The white pawn outruns the king only with White to move.
    Position *race = testPosition("7k/8/8/8/1P6/8/8/K7 w - - 0 1");
    evaluate(race);
    EXPECT_EQ(evaluateFlippable(race), 0);
}
