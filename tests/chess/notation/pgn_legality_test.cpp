// The reader's moves are exactly the built-in player's legal moves: in the
// positions of random games and of a few hard set-ups, every from-square and
// to-square (with each promotion) is offered to the reader written in full,
// and castling as O-O and O-O-O; it takes exactly those that the player's
// generator lists and whose making leaves the mover's king safe.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "chess/fen.h"
#include "chess/notation/pgnreader.h"
#include "chess/player.h"

namespace {

using TMoveKey = std::tuple<int, int, int>;  // from, to, promotion kind

std::set<TMoveKey> PlayersLegalMoves(TComputerPlayer& p, std::vector<int>* indexes = nullptr) {
  p.EngineGenerateMoves(1);
  std::set<TMoveKey> legal;
  for (int i = p.PlyFirstMove[p.SearchPly]; i < p.PlyFirstMove[p.SearchPly + 1]; ++i) {
    const TMoveRecord m = p.MoveStack[static_cast<std::size_t>(i)];
    const int mover = p.EngineSide;
    p.EngineMakeMove(i, false);
    const bool safe = !p.IsCellAttacked(mover == 1 ? p.WhiteKingCell : p.BlackKingCell, -mover);
    p.EngineUnmakeMove(i);
    if (!safe) continue;
    legal.insert({m.From, m.To, m.Promotion});
    if (indexes) indexes->push_back(i);
  }
  return legal;
}

std::string Square(int cell) {
  return std::string(1, char('a' + FileOfCell(cell) - 1)) + char('0' + RankOfCell(cell));
}

// The move the reader took from the position for one token, if any.
bool ReaderTakes(const std::string& fen, const std::string& token, TZug& move) {
  TPGNGame game;
  TPGNReadError error;
  const QString text = QString::fromStdString("[FEN \"" + fen + "\"]\n\n1. " + token + " *");
  if (!ReadPGNGame(text, game, error) || !game.Root || !game.Root->first) return false;
  move = game.Root->first->move;
  return true;
}

void ExpectSameMoves(TComputerPlayer& p, const std::string& what) {
  const std::set<TMoveKey> legal = PlayersLegalMoves(p);
  const std::string fen = p.GetPositionFEN();
  const int side = p.EngineSide;
  const char* const letters = "  RBNQK";
  std::set<TMoveKey> taken;
  for (int from = 21; from <= 98; ++from) {
    const int code = p.GameBoard[static_cast<std::size_t>(from)];
    if (code == OffBoard || code == Empty || (code > 0) != (side == 1)) continue;
    const int kind = std::abs(code);
    for (int to = 21; to <= 98; ++to) {
      if (!IsPlayingCell(to) || to == from) continue;
      const bool lastRank = kind == Pawn && RankOfCell(to) == (side == 1 ? 8 : 1);
      for (int promotion : lastRank ? std::vector<int>{Queen, Rook, Bishop, Knight} : std::vector<int>{0}) {
        std::string token = (kind == Pawn ? "" : std::string(1, letters[kind])) + Square(from) + Square(to);
        if (promotion != 0) token += std::string("=") + letters[promotion];
        TZug m;
        if (!ReaderTakes(fen, token, m)) continue;
        EXPECT_EQ(m.From, from) << what << " " << token;
        EXPECT_EQ(m.To, to) << what << " " << token;
        taken.insert({from, to, promotion});
      }
    }
  }
  for (const char* castle : {"O-O", "O-O-O"}) {
    TZug m;
    if (ReaderTakes(fen, castle, m)) taken.insert({m.From, m.To, 0});
  }
  EXPECT_EQ(taken, legal) << what << "\n" << fen;
}

TEST(PgnLegality, TheReadersMovesAreThePlayersLegalMoves) {
  // Hard set-ups: castling through and out of check, a pinned piece, en
  // passant that uncovers the king, promotions with captures, a king
  // beside the other king.
  const char* const setups[] = {
      "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
      "r3k2r/8/8/8/5q2/8/8/R3K2R w KQkq - 0 1",
      "r3k2r/8/8/8/4q3/8/8/R3K2R w KQkq - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1",
      "4k3/8/8/K2pP2r/8/8/8/8 w - d6 0 1",
      "4k3/8/8/2KpP3/8/8/8/8 w - d6 0 1",
      "1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1",
      "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1",
      "8/8/8/3k4/8/3K4/8/8 w - - 0 1",
      "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
  };
  for (const char* fen : setups) {
    TComputerPlayer p;
    TRedudebrett board = EmptyBoard;
    TZug state;
    uint16_t number = 1;
    ASSERT_TRUE(FENToBoard(fen, board, state, number)) << fen;
    p.SetPositionFromBoard(board, state);
    ExpectSameMoves(p, fen);
  }
  // Random games by the player's generator.
  unsigned seed = 7;
  for (int game = 0; game < 4; ++game) {
    TComputerPlayer p;
    for (int ply = 0; ply < 60; ++ply) {
      if (ply % 6 == 0) ExpectSameMoves(p, "game " + std::to_string(game) + " ply " + std::to_string(ply));
      std::vector<int> indexes;
      PlayersLegalMoves(p, &indexes);
      if (indexes.empty()) break;
      seed = seed * 1103515245u + 12345u;
      p.EngineMakeMove(indexes[(seed >> 8) % indexes.size()], false);
      p.ResetSearchPly();
    }
  }
}

}  // namespace
