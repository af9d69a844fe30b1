// The opponent's move as the game loop plays it: only the remote side's own
// piece on its turn (else this side's game goes back to the peer), and a
// promotion only on a pawn's move to the last rank, drawn on both boards in
// the mover's colour whatever sign the code had.
#include <mutex>

#include "app/net/nethandover.h"
#include "chess/board2d/brett.h"
#include "chess/player.h"
#include "game/state.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

class NetMoveTest : public GameTest {
public:
    void Hand(int from, int to, int promotion) {
        std::lock_guard<TCriticalSection> lock(*GameLock);
        NetEvent = NetEventMove;
        NetMove = {std::int16_t(from), std::int16_t(to), std::int16_t(promotion)};
    }
    // A position from its FEN with the side to move remote.
    void Position(const std::string& fen) {
        // The last row's move handed over first, as the next frame does.
        ASSERT_TRUE(Passes([] { return !game::SideSwitched; }));
        window->LoadGameFromPGN("[Event \"?\"]\n[SetUp \"1\"]\n[FEN \"" + fen +
                                "\"]\n[Result \"*\"]\n\n*\n");
        Humans();
        game::Players[GamePlayer().SideToMove == 1 ? 0 : 1].IsRemote = true;
        PeerLines.clear();
    }
    int Square2D(int cell) { return (*window->Brett2D().StellungPtr())[std::size_t(cell)]; }
};

TEST_F(NetMoveTest, APromotionIsTheMoversPieceAndOnlyOnTheLastRank) {
    struct TRow {
        const char* What;
        const char* Fen;
        int From, To, Code;
        int Piece;  // on the target cell of both boards after the move
    };
    const TRow rows[] = {
        {"White's queen", "7k/P7/8/8/8/8/8/K7 w - - 0 1", 81, 91, 5, Queen},
        {"White's with Black's code", "7k/P7/8/8/8/8/8/K7 w - - 0 1", 81, 91, -5, Queen},
        {"White's knight", "7k/P7/8/8/8/8/8/K7 w - - 0 1", 81, 91, 4, Knight},
        {"no code: a queen", "7k/P7/8/8/8/8/8/K7 w - - 0 1", 81, 91, 0, Queen},
        {"Black's rook with White's code", "k7/8/8/8/8/8/7p/K7 b - - 0 1", 38, 28, 2, -Rook},
        {"a code on a plain move", "7k/8/8/8/8/8/P7/K7 w - - 0 1", 31, 41, 5, Pawn},
        {"a code on a rook's move to the last rank", "7k/8/8/8/8/8/8/R6K w - - 0 1", 21, 91, 5,
         Rook},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.What);
        Position(row.Fen);
        const int plies = Plies(*window);
        Hand(row.From, row.To, row.Code);
        window->HandleNetEvent();
        EXPECT_EQ(Plies(*window), plies + 1);
        EXPECT_EQ(GamePlayer().GameBoard[std::size_t(row.To)], row.Piece);
        EXPECT_EQ(Square2D(row.To), row.Piece);
        EXPECT_TRUE(PeerLines.empty());
    }
}

TEST_F(NetMoveTest, OnlyTheRemoteSidesOwnPieceMovesOnItsTurn) {
    struct TRow {
        const char* What;
        int From, To;
        bool WhiteRemote, BlackRemote, Switched;
        bool Played;
    };
    const TRow rows[] = {
        {"the remote side's move", 35, 55, true, false, false, true},
        {"the local side's move on its turn", 35, 55, false, true, false, false},
        {"the remote side moves the other's piece", 85, 65, true, false, false, false},
        {"before the turn has been handed over", 35, 55, true, false, true, false},
        {"no remote side at all", 35, 55, false, false, false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.What);
        game::NewGame();
        Humans();
        game::Players[0].IsRemote = row.WhiteRemote;
        game::Players[1].IsRemote = row.BlackRemote;
        game::SideSwitched = row.Switched;
        PeerLines.clear();
        Hand(row.From, row.To, 0);
        window->HandleNetEvent();
        EXPECT_EQ(Plies(*window), row.Played ? 1 : 0);
        // A refused move sends this side's game, so that both agree again.
        ASSERT_EQ(PeerLines.size(), row.Played ? 0u : 1u);
        if (!row.Played) {
            EXPECT_EQ(PeerLines[0].substr(0, 3), "$14");
        }
        game::SideSwitched = false;
    }
}

// A received game replaces this one only when the game loader takes it;
// else it is dropped with a log line and this side's game goes back.
TEST_F(NetMoveTest, AReceivedGameMustPassTheLoader) {
    struct TRow {
        const char* What;
        std::string Pgn;
        int Plies;  // -1: refused
    };
    const auto setUp = [](const std::string& fen) {
        return "[Event \"?\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n*\n";
    };
    const TRow rows[] = {
        {"a legal game", "[Event \"?\"]\n\n1.e4 e5 2.Nf3 *\n", 3},
        {"a white pawn on the eighth rank, two kings only", setUp("P3k3/8/8/8/8/8/8/4K3 w - - 0 1"),
         -1},
        {"the kings side by side", setUp("8/8/8/3Kk3/8/8/8/8 w - - 0 1"), -1},
        {"an illegal move", "[Event \"?\"]\n\n1.e4 e5 2.Ke3 *\n", -1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.What);
        ASSERT_TRUE(Passes([] { return !game::SideSwitched; }));
        game::NewGame();
        PeerLines.clear();
        {
            std::lock_guard<TCriticalSection> lock(*GameLock);
            NetEvent = NetEventGameState;
            NetText = row.Pgn + "|0|1|0|0|0|0|0|0";
        }
        window->HandleNetEvent();
        if (row.Plies >= 0) {
            EXPECT_EQ(Plies(*window), row.Plies);
            EXPECT_TRUE(PeerLines.empty());
            continue;
        }
        EXPECT_EQ(Plies(*window), 0);
        EXPECT_EQ(GamePlayer().GameBoard, StartBoard);
        ASSERT_EQ(PeerLines.size(), 1u);
        EXPECT_EQ(PeerLines[0].substr(0, 3), "$14");
    }
}

}  // namespace
