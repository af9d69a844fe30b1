// brannic_perft FEN DEPTH: counts the leaf nodes of the legal move tree and
// prints the count as its last line, with the time taken before it.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bitboard.h"
#include "material.h"
#include "movegen.h"
#include "position.h"
#include "psqt.h"

// Recurses one ply at a time and, at depth 1, takes the length of the legal move list without
// making those moves. From the start position depth 1 gives 20, and depth 2 adds up twenty lists
// of 20 to 400. depth must be 1 or more: from 0 the recursion would run past its end condition.
static uint64_t perft(Position *pos, int depth)
{
    MoveList list;
    generateLegalMoves(pos, &list);
    if (depth == 1)
        return uint64_t(list.count);
    uint64_t n = 0;
    for (int i = 0; i < list.count; i++) {
        // Each move has its own undo record and is taken back before the next, since the list
        // belongs to the position as it stood on entry.
        UndoInfo u;
        makeMove(pos, &u, list.moves[i].move);
        n += perft(pos, depth - 1);
        unmakeMove(pos, &u);
    }
    return n;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: brannic_perft FEN DEPTH\n");
        return 2;
    }
    int depth = std::atoi(argv[2]);
    if (depth < 1) {
        std::fprintf(stderr, "DEPTH must be 1 or more\n");
        return 2;
    }
    initAttackTables();
    initPieceSquare();
    initMaterial();
    // Static storage starts zeroed and keeps the position off the stack.
    static Position pos;
    if (setPosition(&pos, argv[1]) != 1) {
        std::fprintf(stderr, "\nbad FEN\n");
        return 2;
    }
    auto t0 = std::chrono::steady_clock::now();
    uint64_t n = perft(&pos, depth);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("time %.3f s, %.0f nodes per second\n", s, s > 0 ? double(n) / s : 0.0);
    std::printf("%llu\n", (unsigned long long)n);
    return 0;
}
