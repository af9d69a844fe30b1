// FEN reading and writing, the position command, move text and the
// make/unmake edge cases.
#include <gtest/gtest.h>

#include <string>

#include "attacks.h"
#include "bitboard.h"
#include "engine_fixture.h"
#include "movegen.h"

TEST(Fen, RoundTrips)
{
    struct Case {
        const char *in;
        const char *out;
        int fifty;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 0},
        {"8/8/8/3pP3/8/8/8/4K2k w - d6 37 80", "8/8/8/3pP3/8/8/8/4K2k w - d6", 37},
        {"4k3/8/8/8/8/8/8/4K3 b - -", "4k3/8/8/8/8/8/8/4K3 b - -", 0},
        // Rights without their rook or king at home are dropped.
        {"4k3/8/8/8/8/8/8/4K2R w KQkq -", "4k3/8/8/8/8/8/8/4K2R w K -", 0},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq -", "r3k2r/8/8/8/8/8/8/R4K1R w kq -", 0},
        // An en-passant square that no double push can have left is dropped.
        {"4k3/8/8/8/8/8/8/4K3 w - e3", "4k3/8/8/8/8/8/8/4K3 w - -", 0},
        {"4k3/8/8/8/4P3/8/8/4K3 w - e3", "4k3/8/8/8/4P3/8/8/4K3 w - -", 0},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3", "4k3/8/8/8/4P3/8/8/4K3 b - e3", 0},
    };
    for (const Case &c : cases) {
        Position *pos = testPosition(c.in);
        EXPECT_STREQ(positionToFen(pos), c.out) << c.in;
        EXPECT_EQ(pos->fifty, c.fifty) << c.in;
    }
}

TEST(Fen, ImpossiblePlacementIsRefusedAndThePositionKept)
{
    const char *bad[] = {
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "8/8/8/8/8/8/8/44K3 w - -",
        "7kk/8/8/8/8/8/8/K7 w - -",
        "8/8/8/8/8/8/8/4K3 w - -",                       // no black king
        "4k3/8/8/8/8/8/8/4K3K w - -",                    // caught as a long rank
        "4k2k/8/8/8/8/8/8/4K3 w - -",                    // two black kings
        "4k3/pppppppp/p7/8/8/8/8/4K3 w - -",             // nine pawns
        "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k3K3 w - -",        // sixteen queens
        "4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - -",            // a promoted queen with all pawns
    };
    for (const char *fen : bad) {
        Position *pos = testPosition("4k3/8/8/8/8/8/8/4K3 w - -");
        uint64_t key = pos->hashKey;
        uciPosition(pos, (std::string("fen ") + fen + " moves e1e2").c_str());
        EXPECT_EQ(pos->hashKey, key) << fen;
        EXPECT_STREQ(positionToFen(pos), "4k3/8/8/8/8/8/8/4K3 w - -") << fen;
    }
}

TEST(PositionCommand, MovesAndTheirEffects)
{
    Position *pos = testPosition("4k3/8/8/8/8/8/8/4K3 w - -");
    uciPosition(pos, "startpos moves e2e4 e7e5");
    EXPECT_EQ(pos->epSquare, sq("e6"));
    EXPECT_EQ(pos->side, WHITE);
    EXPECT_EQ(pos->historyCount, 2);
    EXPECT_EQ(pos->fifty, 0);

    // "moves" right after "position" plays on the current position.
    uciPosition(pos, "moves g1f3");
    EXPECT_EQ(pos->historyCount, 3);
    EXPECT_EQ(pos->fifty, 1);

    // An illegal third move leaves the position after the second.
    uciPosition(pos, "startpos moves d2d4 d7d5 d4d5 e2e4");
    EXPECT_STREQ(positionToFen(pos), "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq d6");

    // Promotions: no letter is a queen, n or N a knight.
    const char *promoFen = "fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8";
    uciPosition(pos, promoFen);
    EXPECT_EQ(pos->square[sq("a8")], QUEEN);
    uciPosition(pos, "fen 4k3/P7/8/8/8/8/8/4K3 w - - moves a7a8N");
    EXPECT_EQ(pos->square[sq("a8")], KNIGHT);
    uciPosition(pos, "FEN 4k3/P7/8/8/8/8/8/4K3 w - - MOVES a7a8r");
    EXPECT_EQ(pos->square[sq("a8")], ROOK);
}

TEST(PositionCommand, MoreMovesThanTheHistoryHoldsAreRefused)
{
    std::string shuffle = "startpos moves";
    for (int i = 0; i < 300; i++)
        shuffle += " g1f3 g8f6 f3g1 f6g8";
    Position *pos = testPosition("4k3/8/8/8/8/8/8/4K3 w - -");
    uciPosition(pos, shuffle.c_str());
    EXPECT_STREQ(positionToFen(pos), "4k3/8/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(pos->historyCount, 0);
    // A long game that fits is played whole.
    shuffle = "startpos moves";
    for (int i = 0; i < 200; i++)
        shuffle += " g1f3 g8f6 f3g1 f6g8";
    uciPosition(pos, shuffle.c_str());
    EXPECT_EQ(pos->historyCount, 800);
}

TEST(MoveText, WritingAndParsing)
{
    EXPECT_STREQ(moveToString(0), "0000");
    EXPECT_STREQ(moveToString(pawnPushMove(sq("e2"), sq("e3"))), "e2e3");
    EXPECT_STREQ(moveToString(promotionMove(sq("a7"), sq("a8"), ROOK)), "a7a8r");
    EXPECT_STREQ(moveToString(CASTLE_BQ), "e8c8");
    EXPECT_STREQ(hex64(0x1234), "0x0000000000001234");

    Position *pos = testPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    MoveList legal;
    generateLegalMoves(pos, &legal);
    Move dest[256];
    parseSearchMoves(&legal, "e2e4 e2e4 zz g1f3", dest);
    EXPECT_EQ(dest[0], dest[1]);
    EXPECT_STREQ(moveToString(dest[0]), "e2e4");
    EXPECT_EQ(dest[2], 0u); // a token that is no square pair ends the list
    parseSearchMoves(&legal, "e2e5 d2d4", dest); // no match is skipped
    EXPECT_STREQ(moveToString(dest[0]), "d2d4");
    EXPECT_EQ(dest[1], 0u);
}

TEST(MakeMove, RightsFiftyAndSignatures)
{
    Position *pos = testPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 10 1");
    UndoInfo u;
    makeMove(pos, &u, findMove(pos, "e1g1"));
    EXPECT_EQ(pos->fifty, 11); // castling keeps counting
    EXPECT_EQ(pos->castling, 12);
    EXPECT_EQ(pos->square[sq("f1")], ROOK);
    unmakeMove(pos, &u);
    makeMove(pos, &u, findMove(pos, "h1h8"));
    EXPECT_EQ(pos->castling & 4, 0); // the rook on h8 is gone
    EXPECT_EQ(pos->castling & 1, 0);
    EXPECT_EQ(pos->fifty, 0);
    unmakeMove(pos, &u);
    makeMove(pos, &u, findMove(pos, "e1d1"));
    EXPECT_EQ(pos->castling, 12);

    pos = testPosition("1r2k3/P7/8/8/8/8/8/4K3 w - -");
    int w = pos->material[WHITE] & MATERIAL_INDEX, b = pos->material[BLACK] & MATERIAL_INDEX;
    makeMove(pos, &u, findMove(pos, "a7b8q"));
    EXPECT_EQ(pos->material[WHITE] & MATERIAL_INDEX, w + 243 - 1);
    EXPECT_EQ(pos->material[BLACK] & MATERIAL_INDEX, b - 81);
}

// The material words tell a side beyond the material table (two queens,
// three knights, bishops or rooks), from set-up and after the move that
// makes or takes the extra piece.
TEST(MakeMove, MaterialBeyondTheTable)
{
    struct Case {
        const char *fen;
        const char *move; // or nullptr
        bool beyond;      // after the move
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", nullptr, false},
        {"4k3/8/8/8/8/8/8/QQ2K3 w - -", nullptr, true},
        {"4k3/8/8/8/8/8/8/NNN1K3 w - -", nullptr, true},
        {"4k3/8/8/8/8/8/8/BBB1K3 w - -", nullptr, true},
        {"rrr1k3/8/8/8/8/8/8/4K3 w - -", nullptr, true},
        {"rr2k3/8/8/8/8/8/8/QR2K3 w - -", nullptr, false},
        {"4k3/P7/8/8/8/8/8/Q3K3 w - -", "a7a8q", true},
        {"4k3/P7/8/8/8/8/8/Q3K3 w - -", "a7a8r", false},
        {"1r2k3/P7/8/8/8/8/8/NN2K3 w - -", "a7b8n", true},
        {"4k3/8/8/8/8/8/1r6/QQ2K3 b - -", nullptr, true},
        {"4k3/8/8/8/8/8/1r6/QQ2K3 b - -", "b2b1", false},
        {"4k3/8/8/8/8/8/8/4K1rr w - -", nullptr, false},
    };
    for (const Case &c : cases) {
        Position *pos = testPosition(c.fen);
        int before[2] = {pos->material[WHITE], pos->material[BLACK]};
        UndoInfo u;
        if (c.move)
            makeMove(pos, &u, findMove(pos, c.move));
        bool beyond = ((pos->material[WHITE] | pos->material[BLACK]) & MATERIAL_BEYOND_TABLE) != 0;
        EXPECT_EQ(beyond, c.beyond) << c.fen << " " << (c.move ? c.move : "");
        if (c.move) {
            unmakeMove(pos, &u);
            EXPECT_EQ(pos->material[WHITE], before[WHITE]) << c.fen;
            EXPECT_EQ(pos->material[BLACK], before[BLACK]) << c.fen;
        }
    }
}
