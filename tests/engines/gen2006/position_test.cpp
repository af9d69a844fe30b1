// FEN set-up, refused positions, the moves list of a full history, move text and the
// board display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "test_util.h"
#include "uci.h"

using namespace sloam;

namespace {
const char *startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0";

// Runs f with standard output captured.
template <typename F> std::string captured(F f)
{
    // Text already buffered must go out to the real standard output first, or it would land in the
    // captured file.
    fflush(stdout);
    // mkstemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/sloam_outXXXXXX";
    int fd = mkstemp(name);
    int saved = dup(1);
    dup2(fd, 1);
    f();
    // This flush must come before descriptor 1 is put back; otherwise what f printed could still
    // sit in the buffer and miss the file.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    // Descriptor 1 was a duplicate of fd and shared its file offset, which now stands at the end
    // of what f wrote.
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fd);
    unlink(name);
    return out;
}
} // namespace

TEST(Position, SetUpFields)
{
    struct Case {
        const char *fen;
        // castle is a bit set: 15 is all four rights, 4 is Black's king side, and 1 | 8 is White's
        // king side with Black's queen side. An epsq of -1 means no en-passant square.
        int side, castle, epsq, fifty;
    } cases[] = {
        {startFen, WHITE, 15, -1, 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", BLACK, 15, sq("e3"), 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR B KQkq e3 0 1", BLACK, 15, sq("e3"), 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", WHITE, 15, -1, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 37 80", WHITE, 0, -1, 37},
        // An en-passant square is kept without a capturing pawn, but only behind a pawn
        // that can just have advanced two ranks.
        {"4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1", WHITE, 0, sq("e6"), 0},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", BLACK, 0, sq("e3"), 0},
        {"4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1", WHITE, 0, -1, 0},
        {"4k3/8/8/8/4p3/3P4/8/4K3 w - e4 0 1", WHITE, 0, -1, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", WHITE, 0, -1, 0},
        // Rights without the king or rook on its square are dropped.
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", WHITE, 1 | 8, -1, 0},
        {"4k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", WHITE, 4, -1, 0},
    };
    for (auto &c : cases) {
        // No valid side is -1, so the check below passes only if set_position has written the
        // side.
        int side = -1;
        engineReady();
        ASSERT_EQ(set_position(c.fen, &side), 1) << c.fen;
        EXPECT_EQ(side, c.side) << c.fen;
        EXPECT_EQ(status->castle, c.castle) << c.fen;
        EXPECT_EQ(status->epsq, c.epsq) << c.fen;
        EXPECT_EQ(status->fifty, c.fifty) << c.fen;
        EXPECT_TRUE(recordMatchesBoard(side)) << c.fen;
    }
    setup(startFen);
    // The start position is a mirror image, so equal sums show that the square values are mirrored
    // correctly between the colours.
    EXPECT_EQ(status->mg[WHITE], status->mg[BLACK]);
    EXPECT_EQ(status->eg[WHITE], status->eg[BLACK]);
}

TEST(Position, SideLetterTogglesTheColourKey)
{
    int side = setup("4k3/8/8/8/8/8/8/4K3 w - -");
    BITBOARD w = status->hash;
    side = setup("4k3/8/8/8/8/8/8/4K3 b - -");
    EXPECT_EQ(side, BLACK);
    // The two boards differ in nothing but the side letter, so the hashes may differ by zobcolor
    // alone.
    EXPECT_EQ(status->hash, w ^ zobcolor);
}

TEST(Position, RefusedPositionsKeepThePreviousOne)
{
    struct Case {
        const char *fen;
        // Text that must occur somewhere in the output; the rest of the message is left open.
        const char *message;
    } cases[] = {
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "info string"},
        {"rnbqkbnr/pppppppp/54/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "info string"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Error!"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1", "info string"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "Error!"},
        {"rnbqkbnr/pppxpppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Error!"},
    };
    for (auto &c : cases) {
        int side = setup("4k3/8/8/8/8/8/4P3/4K3 w - -");
        // Playing a move first gives the old position a history entry, so the snapshot's index
        // also shows whether a refused FEN has reset the history.
        ASSERT_TRUE(domove(findMove(side, "e2e4"), side));
        side = BLACK;
        BoardSnapshot before = BoardSnapshot::take();
        std::string out = captured([&] { EXPECT_EQ(set_position(c.fen, &side), 0) << c.fen; });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.fen << ": " << out;
        // Five of the six refused FENs name White, so a side written before the refusal would show
        // up here.
        EXPECT_EQ(side, BLACK);
        EXPECT_TRUE(BoardSnapshot::take() == before) << c.fen;
    }
}

// A moves list longer than the history ends at its first refused move: the board, its
// keys and the side to move are those of the moves taken, whatever the list's length.
TEST(Position, FullHistoryKeepsTheLegalPrefix)
{
    // Four half-moves lead back to the start position, so the board after n moves depends only on
    // n % 4. 447 % 4 is 3: the first three have been played and the refused move is cycle[3],
    // f6g8.
    const char *cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    // 447 moves fit: the knights' dance stops with Black's knight on f6.
    int want = setup("rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    const BoardSnapshot prefix = BoardSnapshot::take();
    // One even and one odd length: a side to move worked out from the length of the list would be
    // wrong for 702, where Black must still be to move after 447 moves.
    for (int count : {702, 703}) {
        std::string line = "position startpos moves";
        for (int i = 0; i < count; i++) line += std::string(" ") + cycle[i % 4];
        int side = -1;
        std::string out = captured([&] { position_command(line.c_str(), &side); });
        EXPECT_EQ(out, "info string game history full: f6g8 refused\n") << count;
        EXPECT_EQ(side, want) << count;
        // The snapshot's own comparison would not do here, because it includes the history index
        // and the fifty count, which depend on the moves played and not just on the resulting
        // board.
        EXPECT_EQ(memcmp(pieces, prefix.pieces, sizeof prefix.pieces), 0) << count;
        EXPECT_EQ(memcmp(empty, prefix.empty, sizeof prefix.empty), 0) << count;
        EXPECT_EQ(status->hash, prefix.rec.hash) << count;
        EXPECT_EQ(status->castle, prefix.rec.castle) << count;
        EXPECT_TRUE(recordMatchesBoard(side)) << count;
    }
}

TEST(Position, MoveText)
{
    engineReady();
    EXPECT_STREQ(displaymove(0), "0000");
    // Castling is written as the king's own two squares.
    EXPECT_STREQ(displaymove(mkmove(sq("e1"), sq("g1"), KING, 0, 0)), "e1g1");
    // A promotion adds the new piece's letter in lower case, while the captured rook leaves no
    // trace in the text.
    EXPECT_STREQ(displaymove(mkmove(sq("b7"), sq("a8"), PAWN, ROOK, KNIGHT)), "b7a8n");
}

TEST(Position, DisplayShowsTheBoardAndState)
{
    int side = setup(startFen);
    ASSERT_TRUE(domove(findMove(side, "e2e4"), side));
    std::string out = captured([] { displaybs(BLACK); });
    EXPECT_NE(out.find("8  r n b q k b n r"), std::string::npos) << out;
    EXPECT_NE(out.find("4  - - - - P - - -"), std::string::npos) << out;
    // After e2e4 played on the board the square is -1, as no black pawn can capture there; a FEN
    // that names e3 after the same move keeps it.
    EXPECT_NE(out.find("1. e2e4  BLACK  incheck: 0  castle: 15  epsq: -1"), std::string::npos) << out;
    EXPECT_NE(out.find("   a b c d e f g h"), std::string::npos);
}
