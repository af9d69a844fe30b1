// Move generators: order, promotions, castling from rights, evasions, captures, quiet checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "test_util.h"

using namespace sloam;

// Twenty legal moves; castling comes from the rights alone and domove refuses it.
TEST(MoveGen, StartPositionOrder)
{
    int side = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    int n = genmoves(side, 0);
    EXPECT_EQ(joined(moveTexts(0, n)),
              "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 "
              "b1a3 b1c3 g1f3 g1h3 e1g1 e1c1");
    EXPECT_EQ(legalMoves(side).size(), 20u);
}

TEST(MoveGen, Lists)
{
    struct Case {
        const char *fen;
        int kind;  // 0 genmoves, 1 gencaps, 2 gen_evasions, 3 gen_qchecks
        const char *moves;
    } cases[] = {
        // Promotions by capture and by push, ascending destination, knight to queen.
        {"r3k3/1P6/8/8/8/8/8/7K w - -", 1, "b7a8n b7a8b b7a8r b7a8q"},
        // Castling is listed from the rights alone.
        {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq -", 0, nullptr},
        // Double check: king moves only.
        {"4k3/8/8/8/8/5n2/8/r3K3 w - -", 2, "e1e2 e1f2"},
        // A pinned knight neither captures nor interposes.
        {"4k3/8/8/b7/8/8/3N4/r3K3 w - -", 2, "e1e2 e1f2"},
        // Interposition and capture of a rook check.
        {"4k3/8/8/8/8/8/1B6/r3K3 w - -", 2, "e1e2 e1d2 e1f2 b2a1 b2c1"},
        // En passant as an evasion.
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 2, nullptr},
        // No promotion by a push among the captures.
        {"4k3/1P6/8/8/8/8/8/4K3 w - -", 1, ""},
        // Quiet checks: knight, rook, pawn and a discovered check.
        {"4k3/8/8/8/8/8/8/4K1NR w - -", 3, nullptr},
    };
    for (auto &c : cases) {
        int side = setup(c.fen);
        int n = 0;
        switch (c.kind) {
        case 0: n = genmoves(side, 0); break;
        case 1: n = gencaps(side, 0); break;
        case 2: n = gen_evasions(side, 0); break;
        case 3: n = gen_qchecks(side, 0); break;
        }
        std::vector<std::string> got = moveTexts(0, n);
        if (c.moves) {
            std::vector<std::string> want;
            std::string w = c.moves;
            for (size_t p = 0; p < w.size();) {
                size_t q = w.find(' ', p);
                if (q == std::string::npos) q = w.size();
                want.push_back(w.substr(p, q - p));
                p = q + 1;
            }
            std::multiset<std::string> a(got.begin(), got.end()), b(want.begin(), want.end());
            EXPECT_EQ(a, b) << c.fen << " got " << joined(got);
        }
    }
}

TEST(MoveGen, PromotionPushesAndCapturesInOrder)
{
    int side = setup("r3k3/1P6/8/8/8/8/8/7K w - -");
    int n = genmoves(side, 0);
    std::vector<std::string> got = moveTexts(0, n);
    ASSERT_GE(got.size(), 8u);
    std::vector<std::string> first(got.begin(), got.begin() + 8);
    EXPECT_EQ(joined(first), "b7a8n b7a8b b7a8r b7a8q b7b8n b7b8b b7b8r b7b8q");
}

TEST(MoveGen, CastlingListedButRefused)
{
    int side = setup("r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq -");
    int n = genmoves(side, 0);
    auto got = moveTexts(0, n);
    EXPECT_NE(std::find(got.begin(), got.end(), "e1g1"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "e1c1"), got.end());
    auto legal = legalMoves(side);
    EXPECT_EQ(std::find(legal.begin(), legal.end(), "e1g1"), legal.end());
    EXPECT_EQ(std::find(legal.begin(), legal.end(), "e1c1"), legal.end());
}

// In check, the legal moves among the evasions equal the legal moves of the full generator,
// and the evasions that the generator lists are nearly all legal.
TEST(MoveGen, EvasionsAreTheLegalMoves)
{
    const char *fens[] = {
        "4k3/8/8/8/8/5n2/8/r3K3 w - -",
        "4k3/8/8/b7/8/8/3N4/r3K3 w - -",
        "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
        "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq -",
        "r3k2r/p1ppqpb1/bn1Npnp1/3P4/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -",
        "4k3/8/8/8/1b6/8/8/4K2R w K -",
        "4k3/8/8/8/8/8/5p2/4K2R w K -",
        "3qk3/8/8/8/8/8/3PP3/r3K3 w - -",
        "8/8/8/8/2k5/8/1P6/RK5q w - -",
        "4k3/4r3/8/8/8/8/3P1P2/4K1N1 w - -",
        "4k3/8/8/8/8/8/1pr5/KN6 w - -",
        "4k3/8/8/8/7b/8/8/4K3 w - -",
        "4k3/8/8/8/8/8/4q3/4K3 w - -",
    };
    for (const char *fen : fens) {
        int side = setup(fen);
        ASSERT_TRUE(king_attacked(side)) << fen;
        std::multiset<std::string> want;
        for (auto &m : legalMoves(side)) want.insert(m);
        int n = gen_evasions(side, 0);
        std::multiset<std::string> got;
        for (int i = 0; i < n; i++) {
            int m = M[0][i].move;
            if (domove(m, side)) {
                undomove(side);
                got.insert(displaymove(m));
            }
        }
        EXPECT_EQ(got, want) << fen;
    }
}

TEST(MoveGen, QuietChecksGiveCheck)
{
    const char *fens[] = {
        "4k3/8/8/8/8/8/8/4K1NR w - -",
        "4k3/8/8/8/2B5/8/3N4/4K3 w - -",
        "2k5/8/8/8/8/8/8/R3K3 w Q -",
        "8/8/8/3k4/8/4P3/3P4/4K3 w - -",
        "8/8/8/3k4/8/8/2P5/4K3 w - -",
        "4k3/8/8/8/8/8/4N3/4R1K1 w - -",
    };
    for (const char *fen : fens) {
        int side = setup(fen);
        int n = gen_qchecks(side, 0);
        int legal = 0;
        for (int i = 0; i < n; i++) {
            int m = M[0][i].move;
            EXPECT_EQ(mv_capt(m), 0) << fen;
            EXPECT_EQ(mv_prom(m), 0) << fen;
            if (!domove(m, side)) continue;
            legal++;
            EXPECT_TRUE(king_attacked(1 - side)) << fen << " " << displaymove(m);
            undomove(side);
        }
        EXPECT_GT(legal, 0) << fen;
    }
}

// Every quiet checking move found by the full generator is among the quiet checks.
TEST(MoveGen, QuietChecksAreComplete)
{
    const char *fens[] = {
        "4k3/8/8/8/8/8/8/4K1NR w - -",
        "4k3/8/8/8/8/2B5/3N4/4K3 w - -",
        "8/8/3k4/8/8/4P3/3P4/4K3 w - -",
        "4k3/8/8/8/8/8/4P3/4R1K1 w - -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    };
    for (const char *fen : fens) {
        int side = setup(fen);
        std::set<std::string> checks;
        int n = gen_qchecks(side, 0);
        for (int i = 0; i < n; i++) checks.insert(displaymove(M[0][i].move));
        n = genmoves(side, 1);
        for (int i = 0; i < n; i++) {
            int m = M[1][i].move;
            if (mv_capt(m) || mv_prom(m) || !domove(m, side)) continue;
            bool check = king_attacked(1 - side);
            undomove(side);
            bool castle = mv_piece(m) == KING && (mv_to(m) - mv_from(m) == 2 || mv_from(m) - mv_to(m) == 2);
            if (check && !castle) {
                EXPECT_TRUE(checks.count(displaymove(m))) << fen << " " << displaymove(m);
            }
        }
    }
}

TEST(MoveGen, AttackersInTypeOrder)
{
    setup("7k/5B2/8/3q4/2P5/4N3/3R4/K7 w - -");
    int list[32];
    int n = addattack(sq("d5"), WHITE, 1, list);
    ASSERT_EQ(n, 4);
    EXPECT_EQ((list[0] >> 12) & 7, PAWN);
    EXPECT_EQ((list[1] >> 12) & 7, KNIGHT);
    EXPECT_EQ((list[2] >> 12) & 7, BISHOP);
    EXPECT_EQ((list[3] >> 12) & 7, ROOK);
    EXPECT_EQ(addattack(sq("d5"), WHITE, 0, list), 3);
}
