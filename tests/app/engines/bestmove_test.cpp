// EngineBestMove on a real board: what the engine's text becomes in the
// game's move record, and which texts are refused.
#include <gtest/gtest.h>

#include "app/engines/chessengine.h"
#include "enginetestkit.h"

namespace {

// Cells are numbered (rank + 1) * 10 + file, so e7 is 80 + 5 = 85 and h1 is 20 + 8 = 28. The
// fields from, to, promotion, castling, captured and enPassant are compared only when played is
// true; refused rows leave them 0.
struct Case {
    const char* what;
    const char* fen;
    const char* text;
    bool played;
    int from, to, promotion, castling, captured, enPassant;
    int movedRookCell = 0;  // a MoveCounters entry made 1 before the move
};

TEST(EngineBestMove, TurnsEngineTextIntoTheMoveRecord) {
    EnsureApplication();
    const char* promo = "3k4/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const char* castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* castleBlack = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    const char* rookOnE1 = "4k3/8/8/8/8/8/8/K3R3 w - - 0 1";
    // The knight on c5 and the pawn on f5 both reach e6, so this one position shows that only the
    // pawn's move there counts as an en-passant capture.
    const char* epWhite = "4k3/8/8/2N1pP2/8/8/8/4K3 w - e6 0 1";
    const char* epBlack = "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1";
    const char* afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    const std::vector<Case> cases = {
        {"promotion with ponder", promo, "e7e8q ponder d8d7", true, 85, 95, 5, 0, 0, 0},
        {"promotion in capitals", promo, "E7E8Q", true, 85, 95, 5, 0, 0, 0},
        {"under-promotion", promo, "e7e8n", true, 85, 95, 4, 0, 0, 0},
        {"short castling", castle, "e1g1", true, 25, 27, 0, 1, 0, 0},
        {"long castling, black", castleBlack, "e8c8", true, 95, 93, 0, 2, 0, 0},
        {"a rook on e1 does not castle", rookOnE1, "e1g1", true, 25, 27, 0, 0, 0, 0},
        {"knight onto the en-passant cell", epWhite, "c5e6", true, 63, 75, 0, 0, 0, 0},
        {"white pawn takes en passant", epWhite, "f5e6", true, 66, 75, 0, 0, 1, 65},
        {"black pawn takes en passant", epBlack, "e4d3", true, 55, 44, 0, 0, 1, 54},
        {"moved rook: no castling right", castle, "e1g1", false, 0, 0, 0, 0, 0, 0, 28},
        {"null move", castle, "0000", false, 0, 0, 0, 0, 0, 0},
        {"off the board", castle, "e9e1", false, 0, 0, 0, 0, 0, 0},
        {"one square", castle, "e2", false, 0, 0, 0, 0, 0, 0},
        {"nothing", castle, "", false, 0, 0, 0, 0, 0, 0},
        {"promotion to a king", promo, "e7e8k", false, 0, 0, 0, 0, 0, 0},
        {"promotion without its letter", promo, "e7e8", false, 0, 0, 0, 0, 0, 0},
        {"a letter on a knight move", afterE4, "g8f6q", false, 0, 0, 0, 0, 0, 0},
        {"a letter on a pawn move short of the rank", epWhite, "f5f6q", false, 0, 0, 0, 0, 0, 0},
        {"a letter on a king move", promo, "e1d2r", false, 0, 0, 0, 0, 0, 0},
        {"no move", castle, "(none)", false, 0, 0, 0, 0, 0, 0},
        {"illegal", castle, "e1e3", false, 0, 0, 0, 0, 0, 0},
        {"other side's piece", castle, "e8g8", false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case gets its own host: the constructor installs it as the engine host and resets
        // the game, so counters and recorded moves start afresh.
        FakeHost host;
        host.SetFEN(c.fen);
        // 0 means no entry. The one row that sets it uses 28, the h1 rook, so e1g1 must be refused
        // although the FEN still grants the right.
        if (c.movedRookCell)
            host.player.MoveCounters[static_cast<std::size_t>(c.movedRookCell)] = 1;
        EXPECT_EQ(EngineBestMove(c.text), c.played) << c.what;
        EXPECT_EQ(host.finishCalls, c.played ? 1 : 0) << c.what;
        // The finishCalls check above does not abort the test, so an empty list has to be caught
        // before played[0] is read.
        if (!c.played || host.played.empty()) continue;
        const TMoveRecord& m = host.played[0];
        EXPECT_EQ(m.From, c.from) << c.what;
        EXPECT_EQ(m.To, c.to) << c.what;
        EXPECT_EQ(m.Promotion, c.promotion) << c.what;
        // FakeHost matches a move by From, To and Promotion alone, so a wrong value in the next
        // three fields would otherwise go unnoticed.
        EXPECT_EQ(m.Castling, c.castling) << c.what;
        EXPECT_EQ(m.Captured, c.captured) << c.what;
        EXPECT_EQ(m.EnPassantCell, c.enPassant) << c.what;
        EXPECT_FALSE(host.finishFailed) << c.what;
    }
}

}  // namespace
