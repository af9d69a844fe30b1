// Runs the built-in player's search on fixed positions to a fixed depth and
// prints nodes, time and nodes per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "chess/fen.h"
#include "chess/player.h"

namespace {

// One player serves all positions in turn: each is parsed, set up and searched to the same depth.
// Only SearchRoot runs inside the clock, and each position adds its nodes and seconds to the
// totals. A FEN that cannot be read ends the run with code 1.
const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/3P4/8/8/5PPP/3R2K1 w - - 0 1",
};

}  // namespace

int main(int argc, char** argv) {
  const int depth = argc > 1 ? std::atoi(argv[1]) : 5;
  uint64_t totalNodes = 0;
  double totalSeconds = 0;
  for (const char* fen : Positions) {
    // Nodes are counted as evaluations: the search evaluates every node once.
    static struct {
      TComputerPlayer player;
    } c;
    TRedudebrett board = EmptyBoard;
    TZug state;
    uint16_t moveNumber = 1;
    if (!FENToBoard(fen, board, state, moveNumber)) return 1;
    c.player.ResetGameState();
    c.player.SetPositionFromBoard(board, state);
    c.player.SearchDepth = depth;
    // Left over from the position before, these could steer the order in which moves are tried and
    // so change the node count.
    c.player.PrincipalVariation = {};
    c.player.KillerMoves = {};
    c.player.EvaluationCount = 0;
    const auto start = std::chrono::steady_clock::now();
    const int score = c.player.SearchRoot();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t nodes = c.player.EvaluationCount;
    totalNodes += nodes;
    totalSeconds += s;
    std::printf("%-70s depth %d score %6d move %d-%d nodes %10llu %8.3f s %10.0f nps\n", fen, depth,
                score, c.player.MoveStack[0].From, c.player.MoveStack[0].To,
                static_cast<unsigned long long>(nodes), s, s > 0 ? nodes / s : 0.0);
  }
  // The rate comes from the sums, so long searches weigh more: 1,000,000 nodes in 1 s and
  // 1,000,000 in 4 s give 400,000, not the mean of the two rates.
  std::printf("total nodes %llu, %.3f s, %.0f nodes per second\n",
              static_cast<unsigned long long>(totalNodes), totalSeconds,
              totalSeconds > 0 ? totalNodes / totalSeconds : 0.0);
  return 0;
}
