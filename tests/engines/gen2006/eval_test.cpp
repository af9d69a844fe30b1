// Evaluation: draws by material, recognisers, patterns, pawns, king attack, symmetry.
#include <gtest/gtest.h>

#include <cctype>

#include "eval.h"
#include "evalcache.h"
#include "material.h"
#include "pawns.h"
#include "test_util.h"

using namespace sloam;

namespace {

// The same position with colours exchanged: ranks mirrored, cases swapped.
std::string flipFen(const std::string &fen)
{
    std::vector<std::string> f;
    size_t p = 0;
    while (p < fen.size()) {
        size_t q = fen.find(' ', p);
        if (q == std::string::npos) q = fen.size();
        f.push_back(fen.substr(p, q - p));
        p = q + 1;
    }
    std::vector<std::string> ranks;
    p = 0;
    while (p <= f[0].size()) {
        size_t q = f[0].find('/', p);
        if (q == std::string::npos) q = f[0].size();
        ranks.push_back(f[0].substr(p, q - p));
        p = q + 1;
    }
    std::string board;
    for (size_t i = ranks.size(); i-- > 0;) {
        for (char &ch : ranks[i]) ch = isupper((unsigned char)ch) ? char(tolower(ch)) : char(toupper(ch));
        board += ranks[i] + (i ? "/" : "");
    }
    std::string side = f.size() > 1 && f[1] == "w" ? "b" : "w";
    std::string castle = "-";
    if (f.size() > 2 && f[2] != "-") {
        castle.clear();
        for (char ch : std::string("KQkq"))
            for (char x : f[2])
                if (x == (isupper((unsigned char)ch) ? char(tolower(ch)) : char(toupper(ch)))) castle += ch;
    }
    std::string ep = "-";
    if (f.size() > 3 && f[3] != "-") ep = std::string(1, f[3][0]) + char('1' + ('8' - f[3][1]));
    return board + " " + side + " " + castle + " " + ep + " 0 1";
}

struct Factors {
    int white, black;
};

Factors factors(const char *fen)
{
    int side = setup(fen);
    int scale[2] = {16, 16}, mg[2] = {0, 0}, eg[2] = {0, 0}, phase = 0;
    material_comp_info(scale, mg, eg, &phase, side);
    return {scale[0], scale[1]};
}

} // namespace

TEST(Evaluation, DrawnMaterialIsZeroAndCached)
{
    const char *fens[] = {
        "4k3/8/8/8/8/8/8/4K3 w - -",
        "4k3/8/8/8/8/8/8/2B1K3 b - -",
        "4k3/8/8/2b5/8/8/8/2B1K3 w - -",
        "4k3/8/8/3b4/8/8/8/2B1K3 w - -",
        "4k3/8/8/8/8/8/8/r3K2R w - -",
        "3qk3/8/8/8/8/8/8/3QK3 w - -",
    };
    for (const char *fen : fens) {
        int side = setup(fen);
        EXPECT_EQ(eval(side), 0) << fen;
        int cached = 1;
        EXPECT_EQ(cache_probe(&ct, status->hash, &cached), 1) << fen;
        EXPECT_EQ(cached, 0) << fen;
    }
}

TEST(Evaluation, CacheAnswersOnlyItsLock)
{
    setup("4k3/8/8/8/8/8/8/4K3 w - -");
    int score = 1;
    // Empty, the cache knows only the keys whose low 32 bits are 0, with 0.
    clear_eval_tables();
    for (uint64_t key : {0x1ull, 0x40000ull, 0x80000000ull, 0xFFFFFFFFull, 0xFFFFFFFF00040000ull})
        EXPECT_EQ(cache_probe(&ct, key, &score), 0) << key;
    for (uint64_t key : {0x0ull, 0x123456700000000ull}) {
        score = 1;
        EXPECT_EQ(cache_probe(&ct, key, &score), 1) << key;
        EXPECT_EQ(score, 0) << key;
    }
    struct Case {
        uint64_t key;
        int score;
    } cases[] = {
        {0x1, 131071}, {0x40001, -131071}, {0xFFFFFFFF, -1}, {0x5555000080000003, 0}, {0xABCD12345678, 32767},
        // Beyond the packed range (only with far more material than a game has).
        {0x0, -131072}, {0x2, 131072}, {0xC0007, 5000000}, {0xFFFFFFFF, -5000000},
    };
    for (auto &c : cases) {
        clear_eval_tables();
        cache_store(&ct, c.key, c.score);
        score = 0;
        EXPECT_EQ(cache_probe(&ct, c.key, &score), 1) << c.key;
        EXPECT_EQ(score, c.score) << c.key;
        // The same low 32 bits share the entry; another lock at the same index does not.
        EXPECT_EQ(cache_probe(&ct, c.key ^ (1ull << 40), &score), 1) << c.key;
        for (int bit : {18, 31}) EXPECT_EQ(cache_probe(&ct, c.key ^ (1ull << bit), &score), 0) << c.key << " " << bit;
    }
}

TEST(Evaluation, RecognisersWithColoursReversed)
{
    struct Case {
        const char *fen;
        int white, black;
    } cases[] = {
        // King and rook pawn against the king in the corner, either side to move.
        {"k7/8/8/8/P7/8/8/4K3 w - -", 0, 0},
        {"k7/8/8/8/P7/8/8/4K3 b - -", 0, 0},
        // King and pawn: Kf6, e7 against Ke8 draws with the pawn side to move only.
        {"4k3/4P3/5K2/8/8/8/8/8 w - -", 0, 0},
        {"4k3/4P3/5K2/8/8/8/8/8 b - -", 16, 2},
        // Bishop and rook pawn: only the bishop that misses the corner draws.
        {"1k6/8/8/P7/8/8/8/2B1K3 w - -", 0, 0},
        {"1k6/8/8/P7/8/8/8/1B2K3 w - -", 16, 2},
        {"6k1/8/8/7P/8/8/8/4KB2 w - -", 0, 0},
        {"6k1/8/8/7P/8/8/8/2B1K3 w - -", 16, 2},
        // Rook and pawn against rook with the defending king in front of the pawn.
        {"r7/3k4/8/8/3P4/8/8/2K4R w - -", 1, 1},
        // Opposite bishops: up to two pawns more halves the factor, three more do not.
        {"4k3/p7/8/3b4/8/8/PPP5/2B1K3 w - -", 8, 4},
        {"4k3/p7/8/3b4/8/8/PPPP4/2B1K3 w - -", 16, 4},
        {"4k3/p7/8/2b5/8/8/PPP5/2B1K3 w - -", 16, 4},
    };
    for (auto &c : cases) {
        Factors f = factors(c.fen);
        EXPECT_EQ(f.white, c.white) << c.fen;
        EXPECT_EQ(f.black, c.black) << c.fen;
        std::string flipped = flipFen(c.fen);
        Factors g = factors(flipped.c_str());
        EXPECT_EQ(g.white, c.black) << flipped;
        EXPECT_EQ(g.black, c.white) << flipped;
    }
}

TEST(Evaluation, TrappedBishopMirrored)
{
    struct Case {
        const char *fen;
        int colour, value;
    } cases[] = {
        {"4k3/5p1B/6p1/8/8/8/8/4K3 w - -", WHITE, -100},
        {"4k3/7B/6p1/8/8/8/8/4K3 w - -", WHITE, 0},        // g6 can be taken
        {"4k1r1/7B/6p1/8/8/8/8/4K3 w - -", WHITE, -100},   // taking on g6 loses the bishop
        {"4k3/8/8/8/8/6P1/5P1b/4K3 b - -", BLACK, -100},
        {"4k3/8/8/8/8/6P1/7b/4K3 b - -", BLACK, 0},
        {"4k3/8/B1p5/1p6/8/8/8/4K3 w - -", WHITE, -50},
        {"4k3/8/8/8/8/1P6/1P6/b3K3 b - -", BLACK, 0},
        {"4k3/8/8/8/1p6/8/1P6/4K3 w - -", WHITE, 0},
        {"4k3/8/8/8/8/b7/1P6/4K3 b - -", BLACK, 0},
        {"4k3/8/8/8/1P6/b1P5/8/4K3 b - -", BLACK, -50},
    };
    for (auto &c : cases) {
        setup(c.fen);
        int mg[2] = {0, 0}, eg[2] = {0, 0};
        eval_patterns(c.colour, mg, eg);
        EXPECT_EQ(mg[c.colour], c.value) << c.fen;
        EXPECT_EQ(eg[c.colour], c.value) << c.fen;
    }
}

TEST(Evaluation, PawnStructure)
{
    struct Case {
        const char *fen;
        int mg, eg;  // White minus Black
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", -20, -20},            // isolated, unopposed
        {"4k3/4p3/8/8/8/8/8/4K3 w - -", 20, 20},              // the same for Black
        {"4k3/8/8/8/8/4P3/4P3/4K3 w - -", -50, -60},          // isolated and doubled
        {"4k3/8/8/8/8/8/3PP3/4K3 w - -", 0, 0},               // side by side
        {"4k3/8/8/8/8/3P4/4P3/4K3 w - -", 0, 0},              // a chain
    };
    for (auto &c : cases) {
        setup(c.fen);
        clear_eval_tables();
        const PawnEntry *e = pawn_entry();
        EXPECT_EQ(e->mg, c.mg) << c.fen;
        EXPECT_EQ(e->eg, c.eg) << c.fen;
    }
}

TEST(Evaluation, PassedPawns)
{
    struct Case {
        const char *fen;
        int colour, mg, eg;
    } cases[] = {
        // Seventh rank, unsupported: 70 / 160 plus the end-game extra, here with the square rule.
        {"4k3/P7/8/8/8/8/8/4K3 w - -", WHITE, 70, 160 + 965},
        {"4k3/8/8/8/8/8/p7/4K3 b - -", BLACK, 70, 160 + 965},
        // a5 against a king far from a8: 800 in the extra, 77/256 of it counted.
        {"8/8/8/P7/8/8/7k/K7 w - -", WHITE, 28, 20 + 56 + ((120 + 20 * 7 - 5 * 5 + 800) * 77 + 128) / 256},
        // A pawn on its second rank gets no extra.
        {"4k3/8/8/8/8/8/P7/4K3 w - -", WHITE, 10, 40},
    };
    for (auto &c : cases) {
        int side = setup(c.fen);
        clear_eval_tables();
        int mg[2] = {0, 0}, eg[2] = {0, 0};
        passed_pawns(pawn_entry(), mg, eg, side);
        EXPECT_EQ(mg[c.colour], c.mg) << c.fen;
        EXPECT_EQ(eg[c.colour], c.eg) << c.fen;
    }
}

TEST(Evaluation, KingAttackAndShelter)
{
    setup("3rk3/8/8/8/7q/8/3PPP2/4K3 w - -");
    int attacking[2] = {0, 1}, mg[2] = {0, 0};
    king_safety(attacking, mg);
    // Rook and queen on two zone squares: weight 14, count 2; shelter 11 both ways.
    EXPECT_EQ(mg[WHITE], -(14 * 128 * 10 / 256) - 11);
    EXPECT_EQ(mg[BLACK], 0);
    EXPECT_EQ(atkweight[15], 256);
    EXPECT_EQ(quad(10, 70, 3), 16);
    EXPECT_EQ(quad(5, 55, 5), 35);
    EXPECT_EQ(quad(10, 110, 6), 110);
}

// Shelter and storm come from a table by the file's pawns: every square, both
// colours and random pawn sets (the first and last ranks included, which
// neither counts) against a walk along the file.
TEST(Evaluation, ShelterAndStormAgainstAWalk)
{
    auto walk = [](int sq, int colour, BITBOARD pawns) {
        int step = colour == WHITE ? 8 : -8;
        for (int s = sq + step; s >= 8 && s < 56; s += step)
            if (pawns & (BITBOARD(1) << s)) return (s - sq) / step;
        return 0;
    };
    uint64_t x = 0x9E3779B97F4A7C15ULL;
    auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    BITBOARD saved[2] = {pieces[WHITE][PAWN], pieces[BLACK][PAWN]};
    for (int round = 0; round < 300; round++) {
        BITBOARD sets[2] = {next() & next(), next() & next() & next()};
        pieces[WHITE][PAWN] = sets[round & 1];
        pieces[BLACK][PAWN] = sets[1 - (round & 1)];
        for (int colour = 0; colour < 2; colour++)
            for (int sq = 0; sq < 64; sq++) {
                int d = walk(sq, colour, pieces[colour][PAWN]);
                ASSERT_EQ(shelter(sq, colour), d ? sheltertable[d] : 36) << round << " " << sq << " " << colour;
                int e = walk(sq, colour, pieces[1 - colour][PAWN]);
                ASSERT_EQ(storm(sq, colour), e == 2 ? 60 : e == 3 ? 30 : e == 4 ? 10 : 0) << round << " " << sq;
            }
    }
    pieces[WHITE][PAWN] = saved[0];
    pieces[BLACK][PAWN] = saved[1];
}

TEST(Evaluation, ColourSymmetry)
{
    const char *fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9",
        "6k1/5ppp/8/8/8/8/1P3PPP/6K1 w - - 0 1",
        "4k3/4P3/5K2/8/8/8/8/8 b - - 0 1",
        "8/8/4k3/8/2N5/3P4/8/4K2b w - - 0 1",
        "2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/P4PPP/R2QR1K1 b - - 0 1",
        "4k3/5p1B/6p1/8/8/8/8/4K3 w - - 0 1",
        "r1b1kb1r/pp3ppp/2n1pn2/q1pp4/3P4/2P1PN2/PP1N1PPP/R2QKB1R w KQkq - 0 1",
    };
    for (const char *fen : fens) {
        int side = setup(fen);
        int a = eval(side);
        std::string f = flipFen(fen);
        int side2 = setup(f.c_str());
        EXPECT_EQ(side2, 1 - side);
        EXPECT_EQ(eval(side2), a) << fen << " / " << f;
    }
}

TEST(Evaluation, TempoOfTheSideToMove)
{
    int side = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(eval(side), 20);
    side = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(eval(side), 20);
}
