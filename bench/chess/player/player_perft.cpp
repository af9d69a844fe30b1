// player_perft FEN DEPTH: the perft node count of the built-in player's
// generator (pseudo-legal moves filtered by the king-capture test).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chess/fen.h"
#include "chess/player.h"

// Checks its two arguments, sets the position up on the player and times a single Perft call,
// returning 2 for wrong usage, an unreadable FEN or a depth outside 0 to 12.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: player_perft FEN DEPTH\n");
    return 2;
  }
  TRedudebrett board = EmptyBoard;
  TZug state;
  uint16_t moveNumber = 1;
  if (!FENToBoard(argv[1], board, state, moveNumber)) {
    std::fprintf(stderr, "player_perft: cannot read the FEN \"%s\"\n", argv[1]);
    return 2;
  }
  const int depth = std::atoi(argv[2]);
  if (depth < 0 || depth > 12) {
    std::fprintf(stderr, "player_perft: depth 0..12\n");
    return 2;
  }
  static TComputerPlayer player;
  player.SetPositionFromBoard(board, state);
  const auto start = std::chrono::steady_clock::now();
  const uint64_t nodes = player.Perft(depth);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The timing goes to stderr so that stdout holds nothing but the count, ready to be compared
  // with a known value.
  std::fprintf(stderr, "depth %d: %.3f s, %.0f nodes/s\n", depth, seconds,
               seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0);
  std::printf("%llu\n", static_cast<unsigned long long>(nodes));
  return 0;
}
