// sloam_bench [DEPTH]: searches a fixed set of positions to a fixed depth with the
// engine's own driver and prints nodes, time and nodes per second.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "bitboard.h"
#include "clock.h"
#include "position.h"
#include "search.h"
#include "searchinfo.h"
#include "think.h"
#include "uci.h"

static const char *const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9",
    "r1b1kb1r/pp3ppp/2n1pn2/q1pp4/3P4/2P1PN2/PP1N1PPP/R2QKB1R w KQkq - 0 1",
    "2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/P4PPP/R2QR1K1 b - - 0 1",
    "6k1/5ppp/8/8/8/8/1P3PPP/6K1 w - - 0 1",
    "8/8/4k3/8/2N5/3P4/8/4K2b w - - 0 1",
};

int main(int argc, char **argv)
{
    int depth = argc > 1 ? atoi(argv[1]) : 8;
    if (depth < 1 || depth > 30) depth = 8;
    sloam::initarr();
    // The search polls standard input and quits at its end: give it a pipe that stays open.
    int quiet[2];
    if (pipe(quiet) == 0) dup2(quiet[0], 0);
    // The driver prints its info lines; keep the report readable by sending them away.
    FILE *sink = fopen("/dev/null", "w");
    int out = dup(1);
    unsigned long long total = 0;
    int64_t total_ms = 0;
    for (const char *fen : positions) {
        int side = 0;
        sloam::uci_newgame();
        if (!sloam::set_position(fen, &side)) continue;
        fflush(stdout);
        if (sink) dup2(fileno(sink), 1);
        int64_t t0 = sloam::gettime();
        sloam::think(0, 0, 0, 0, 0, 0, 0, depth, 0, 0, sloam::result, side);
        int64_t ms = sloam::gettime() - t0;
        fflush(stdout);
        dup2(out, 1);
        total += sloam::nodes;
        total_ms += ms;
        printf("%-72s %10u nodes %6lld ms  best %s\n", fen, sloam::nodes, (long long)ms,
               sloam::displaymove(sloam::result[0]));
    }
    printf("depth %d: %llu nodes in %lld ms, %llu nodes/s\n", depth, total, (long long)total_ms,
           total_ms > 0 ? total * 1000 / (unsigned long long)total_ms : 0ULL);
    return 0;
}
