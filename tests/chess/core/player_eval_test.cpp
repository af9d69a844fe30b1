#include <gtest/gtest.h>

#include "player_support.h"

namespace {

// The colour-flipped mirror of a FEN board field and side.
std::string mirrorFEN(const std::string& board, char side) {
  std::vector<std::string> ranks;
  std::string rank;
  for (char c : board) {
    if (c == '/') {
      ranks.push_back(rank);
      rank.clear();
    } else {
      rank += static_cast<char>(std::isalpha(static_cast<unsigned char>(c))
                                    ? (std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c))
                                    : c);
    }
  }
  ranks.push_back(rank);
  std::string out;
  for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) out += (out.empty() ? "" : "/") + *it;
  return out + (side == 'w' ? " b - - 0 1" : " w - - 0 1");
}

int evaluate(const std::string& fen) {
  TComputerPlayer p;
  SetFEN(p, fen);
  return p.EngineEvaluate(-MateScore, MateScore, p.EngineSide);
}

}  // namespace

TEST(PlayerEval, StartPositionIsLevel) {
  TComputerPlayer p;
  EXPECT_EQ(p.EngineEvaluate(-MateScore, MateScore, 1), 0);
  EXPECT_FALSE(p.InCheckFlag);
}

TEST(PlayerEval, DrawnAndWinningMaterial) {
  struct Case {
    const char* fen;
    bool draw;
  };
  const Case cases[] = {
      {"8/8/8/4k3/8/8/8/4K1N1 w - - 0 1", true},   // KNK
      {"8/8/8/4k3/8/8/8/4KNN1 w - - 0 1", true},   // KNNK
      {"8/8/8/4k1n1/8/8/8/4KB2 w - - 0 1", true},  // KBKN
      {"8/8/8/4k3/8/8/8/4K1R1 w - - 0 1", false},  // KRK
      {"8/8/8/4k3/8/8/P7/4K3 w - - 0 1", false},   // a pawn left
  };
  for (const Case& c : cases) {
    if (c.draw)
      EXPECT_EQ(evaluate(c.fen), 0) << c.fen;
    else
      EXPECT_NE(evaluate(c.fen), 0) << c.fen;
  }
  EXPECT_GT(evaluate("8/8/8/4k3/8/8/8/4K1R1 w - - 0 1"), 400);
}

TEST(PlayerEval, MirroredPositionsScoreAlike) {
  const char* const boards[] = {
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8",
      "6k1/5ppp/8/3P4/8/8/5PPP/3R2K1",
      "4k3/8/8/8/8/8/3PP3/4K3",
  };
  for (const char* b : boards)
    for (char side : {'w', 'b'}) {
      const std::string fen = std::string(b) + (side == 'w' ? " w - - 0 1" : " b - - 0 1");
      EXPECT_EQ(evaluate(fen), evaluate(mirrorFEN(b, side))) << fen;
    }
}

TEST(PlayerEval, PassedPawnSupportedInTheEndgame) {
  TComputerPlayer p;
  SetFEN(p, "4k3/8/8/4P3/3P4/8/8/3RK3 w - - 0 1");
  p.PieceMaterial[0] = 500;
  p.BuildPawnTables();
  // Base 4 x 6, protected 6, passed 16 x 6, passed and supported 4 x 6;
  // the rook on d1 stands on another file.
  EXPECT_EQ(p.EvaluateWhitePawn(65, 6, 5, 0), 150);
  SetFEN(p, "4k3/8/8/8/8/8/P7/P3K3 w - - 0 1");
  p.PieceMaterial[0] = 3000;
  p.BuildPawnTables();
  // Isolated and doubled: each pawn -12 - 12 - 15 on top of its table value.
  // Table value 4, then passed (8 x row) above the endgame material.
  EXPECT_EQ(p.EvaluateWhitePawn(31, 3, 1, 4), 4 - 12 - 12 - 15 + 8 * 3);
}

TEST(PlayerEval, OppositionKingCaptureAndLazyExit) {
  TComputerPlayer p;
  // The pawns' and knights' terms cancel; the kings' centre values differ and
  // White to move loses the opposition: 30 with kings and pawns only, else 10.
  SetFEN(p, "8/p7/4k3/8/4K3/8/P7/8 w - - 0 1");
  EXPECT_EQ(p.EngineEvaluate(-MateScore, MateScore, 1), p.CentreTable[55] - p.CentreTable[75] - 30);
  SetFEN(p, "1n6/p7/4k3/8/4K3/8/P7/1N6 w - - 0 1");
  EXPECT_EQ(p.EngineEvaluate(-MateScore, MateScore, 1), p.CentreTable[55] - p.CentreTable[75] - 10);

  SetFEN(p, "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1");
  p.InCheckFlag = false;
  EXPECT_EQ(p.EngineEvaluate(-MateScore, MateScore, 1), MateScore);
  p.SearchPly = 1;
  p.MaterialBalance[1] = 500;
  p.PieceMaterial[1] = 500;
  EXPECT_EQ(p.EngineEvaluate(-MateScore, MateScore, 1), MateScore - 1);
  EXPECT_FALSE(p.InCheckFlag) << "left as it was";

  SetFEN(p, "4k3/8/8/8/8/8/8/R3K2R w - - 0 1");
  p.PieceMaterial[0] = 800;
  p.MaterialBalance[0] = 1000;
  EXPECT_EQ(p.EngineEvaluate(-MateScore, 250, 1), 1000) << "beta + 350 below the balance";
  EXPECT_NE(p.EngineEvaluate(-MateScore, 700, 1), 1000);
}

// Set-up positions can hold such things; the evaluation must stay in its
// tables and below the mate score, and a side without a king has no move.
TEST(PlayerEval, PawnsOnTheLastRanksAndMissingKings) {
  struct Case {
    const char* fen;
    bool kingToMove;  // the side to move has a king
  };
  const Case cases[] = {
      {"P3k3/8/8/8/8/8/8/4K2p w - - 0 1", true},
      {"PPPPPPPP/8/8/8/8/8/8/pppppppp b - - 0 1", false},
      {"8/8/8/8/8/8/8/4K3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/8 b - - 0 1", true},
      {"8/8/8/8/8/8/8/8 w - - 0 1", false},
      {"P7/8/8/8/8/8/8/7p w - - 0 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    TComputerPlayer p;
    SetFEN(p, c.fen);
    const int score = p.EngineEvaluate(-MateScore, MateScore, p.EngineSide);
    EXPECT_GT(score, -MateScore);
    EXPECT_LT(score, MateScore);
    p.SearchDepth = 3;
    p.SearchRoot();
    // The moves the search had at its root.
    if (c.kingToMove)
      EXPECT_GT(p.PlyFirstMove[1], 0);
    else
      EXPECT_EQ(p.PlyFirstMove[1], 0);
  }
}
