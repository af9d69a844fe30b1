// Search of the built-in player: iterative deepening with aspiration
// windows at the root, fail-soft alpha-beta with quiescence below it.
#include <cstdlib>

#include "chess/player.h"

// Hands out the moves of the current ply in falling score order without sorting them: each call
// scans for the highest Score and then overwrites it with -MateScore, so the move is not picked
// again. On equal scores the earlier move wins, and -1 means that none is left.
int TComputerPlayer::PickNextMove() {
  const int p = SearchPly;
  int best = -1;
  int bestScore = -MateScore;
  for (int i = PlyFirstMove[p]; i < PlyFirstMove[p + 1] && i < MoveStackSize; ++i)
    if (MoveStack[static_cast<std::size_t>(i)].Score > bestScore) {
      bestScore = MoveStack[static_cast<std::size_t>(i)].Score;
      best = i;
    }
  if (best >= 0) MoveStack[static_cast<std::size_t>(best)].Score = -MateScore;
  return best;
}

void TComputerPlayer::RecordPrincipalVariation(int m) {
  const int p = SearchPly;
  const TMoveRecord& r = MoveStack[static_cast<std::size_t>(m)];
  PrincipalVariation[p][p] = {r.From, r.To};
  // Row p + 1 still holds the line found below the move just searched, so this must run before a
  // sibling move is searched. An entry with From 0 ends a line and is copied too.
  for (int j = 1; p + j < MaxPly && p + 1 < MaxPly; ++j) {
    PrincipalVariation[p][p + j] = PrincipalVariation[p + 1][p + j];
    if (PrincipalVariation[p][p + j].From == 0) break;
  }
}

int TComputerPlayer::EngineSearch(int alpha, int beta, int depth) {
  const int p = SearchPly;
  PrincipalVariation[p][p].From = 0;
  const int e = EngineEvaluate(alpha, beta, EngineSide);
  const bool inCheck = InCheckFlag;

  // A move adds one to p and takes one from depth, so their sum grows only through this extension
  // and DepthLimit bounds it. With d = 4 at the root the limit is 7: the sum starts at 4,
  // recaptures can raise it to 7 and checks to 8.
  if ((inCheck && p + depth <= DepthLimit) ||
      (p >= 2 && p + depth < DepthLimit && LastTargetCell[p] == LastTargetCell[p - 1] &&
       alpha - 150 <= e && e <= beta + 150))
    ++depth;

  if (depth < -5 || e == MateScore - p || p >= MaxPly - 1 || StopRequested()) return e;
  if (e >= beta && depth + (inCheck ? 1 : 0) <= 1) return e;

  EngineGenerateMoves(depth);
  // From depth 0 downwards the side to move may decline all generated moves, so the static value
  // is the floor. Above that it must play one of them.
  int best = depth > 0 ? -MateScore : e;
  int cut = -1;
  for (int m = PickNextMove(); m >= 0; m = PickNextMove()) {
    EngineMakeMove(m, false);
    const int v = -EngineSearch(-beta, -alpha, depth - 1);
    EngineUnmakeMove(m);
    if (v > best) {
      best = v;
      if (v >= beta) {
        if (depth > 0) RecordPrincipalVariation(m);
        cut = m;
        break;
      }
      if (v > alpha) {
        if (depth > 0) RecordPrincipalVariation(m);
        alpha = v;
      }
    }
  }
  if (cut >= 0) {
    TKillerPair& k = KillerMoves[static_cast<std::size_t>(p)];
    k.Second = k.First;
    k.First = {MoveStack[static_cast<std::size_t>(cut)].From, MoveStack[static_cast<std::size_t>(cut)].To};
  }
  // At p = 2 a child already won at ply 3 answers MateScore - 3. If best is still the negative of
  // that, no move avoided it: without check this is stalemate and counts 0, in check the mate
  // score stands.
  if (best == -(MateScore - (p + 1)) && !inCheck) return 0;
  return best;
}

int TComputerPlayer::SearchRoot(std::atomic<int>* rootScore) {
  int score = 0;
  auto publish = [&](int value) {
    score = value;
    if (rootScore) rootScore->store(value, std::memory_order_relaxed);
  };
  publish(0);
  EngineGenerateMoves(1);
  const int n = PlyFirstMove[1];

  auto searchMove = [&](int i, int alpha, int beta, int d) {
    EngineMakeMove(i, false);
    const int v = -EngineSearch(-beta, -alpha, d - 1);
    EngineUnmakeMove(i);
    return v;
  };

  for (int d = 1;; ++d) {
    int alpha, beta;
    if (d == 1) {
      alpha = -MateScore;
      beta = MateScore;
    } else {
      // The window must be taken from score before publish overwrites it with alpha. A score of 40
      // gives the window -60 to 140, and -60 is published until the first move is done.
      beta = score + 100;
      alpha = score - 100;
    }
    publish(alpha);
    DepthLimit = d + 3;
    for (int i = 0; i < n; ++i) {
      PrincipalVariation[0][0].From = 0;
      if (i == 0) {
        int v = searchMove(0, alpha, beta, d);
        // A value outside the window is only a bound, so the move is searched again with the
        // window opened on the side where it failed.
        if (alpha > v) {
          alpha = -MateScore;
          beta = v;
          v = searchMove(0, alpha, beta, d);
        } else if (v >= beta) {
          alpha = v;
          beta = MateScore;
          v = searchMove(0, alpha, beta, d);
        }
        // The other moves only have to prove that they are better, so they get a window one point
        // wide: after a value of 35 it is 35 to 36.
        alpha = v;
        beta = v + 1;
        RecordPrincipalVariation(0);
        SearchProgressHook();
      } else {
        int v = searchMove(i, alpha, beta, d);
        if (v > alpha) {
          const int old = alpha;
          alpha = v;
          beta = MateScore;
          v = searchMove(i, alpha, beta, d);
          if (v > old) {
            alpha = v;
            beta = v + 1;
            RecordPrincipalVariation(i);
            SearchProgressHook();
            const TMoveRecord best = MoveStack[static_cast<std::size_t>(i)];
            // The root loop goes by index and not through PickNextMove, so the new best move is
            // rotated to the front to be searched first in the next iteration. With i = 3 the
            // order A B C D becomes D A B C, and the moves still to come keep their places.
            for (int k = i; k > 0; --k)
              MoveStack[static_cast<std::size_t>(k)] = MoveStack[static_cast<std::size_t>(k - 1)];
            MoveStack[0] = best;
          }
        }
      }
      publish(alpha);
    }
    if (d >= SearchDepth || std::abs(score) >= 31990 || StopRequested()) break;
  }
  if (score <= -(MateScore - 1)) MatedFlag = true;
  return score;
}
