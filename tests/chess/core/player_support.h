// Helpers of the player tests: positions from FEN and a full-state snapshot.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "chess/fen.h"
#include "chess/player.h"

inline void SetFEN(TComputerPlayer& p, const std::string& fen) {
  TRedudebrett board = EmptyBoard;
  TZug state;
  uint16_t moveNumber = 1;
  ASSERT_TRUE(FENToBoard(fen, board, state, moveNumber)) << fen;
  p.ResetGameState();
  p.SetPositionFromBoard(board, state);
}

// Everything that make and unmake must restore.
struct PlayerSnapshot {
  TRedudebrett board;
  int side, whiteKing, blackKing, moveNumber, ply;
  std::array<int, 99> counters;
  std::array<bool, 3> castled;

  explicit PlayerSnapshot(const TComputerPlayer& p)
      : board(p.GameBoard),
        side(p.EngineSide),
        whiteKing(p.WhiteKingCell),
        blackKing(p.BlackKingCell),
        moveNumber(p.MoveNumber),
        ply(p.SearchPly),
        counters(p.MoveCounters),
        castled(p.CastledBySide) {}
  bool operator==(const PlayerSnapshot&) const = default;
};
