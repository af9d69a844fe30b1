// brannic_bench [DEPTH]: searches a fixed set of positions to a fixed depth
// with the engine's own search and prints nodes, time and nodes per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "attacks.h"
#include "options.h"
#include "position.h"
#include "search.h"
#include "tt.h"
#include "uci.h"

static const char *positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP3PPP/RNBQ1RK1 w - - 0 8",
    "2r3k1/pp3ppp/4p3/3pP3/3P4/P4N2/1P3PPP/2R3K1 w - - 0 25",
    "8/8/3k4/8/3K4/3P4/8/8 w - - 0 1",
    "r2q1rk1/ppp2ppp/2n1bn2/2b1p3/4P3/2NP1N2/PPP1BPPP/R1BQ1RK1 w - - 0 7",
};

int main(int argc, char **argv)
{
    int depth = argc > 1 ? std::atoi(argv[1]) : 10;
    if (depth < 1 || depth > 30)
        depth = 10;
    // The search's own info lines go to standard output: keep them out of
    // the figures.
    std::fflush(stdout);
    int savedOut = dup(1);
    int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0)
        dup2(devNull, 1);
    static Position pos;
    engineInit(&pos);
    static SearchData sd;
    uint64_t totalNodes = 0;
    double totalSeconds = 0;
    for (const char *fen : positions) {
        setPosition(&pos, fen);
        transClear(&pos);
        pawnTableClear(&pos);
        std::memset(&sd, 0, sizeof sd);
        sd.status = STATUS_THINKING;
        sd.depthLimited = 1;
        sd.depthLimit = depth;
        sd.pollInterval = ~uint64_t(0); // no input polling: nothing to read
        sd.startTime = sd.lastInfoTime = getTime();
        sd.scoreBeforeLast = sd.lastScore = sd.bestScore = -INF_SCORE;
        sd.inCheck[0] = inCheck(&pos);
        readSearchSettings(pos.settings);
        auto t0 = std::chrono::steady_clock::now();
        iterativeDeepening(&pos, &sd);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        totalNodes += sd.nodes;
        totalSeconds += s;
        std::fprintf(stderr, "%-72s %s\n", fen, moveToString(sd.bestMove));
    }
    if (savedOut >= 0)
        dup2(savedOut, 1);
    std::printf("depth %d, %d positions\n", depth, int(sizeof positions / sizeof positions[0]));
    std::printf("nodes %llu\n", (unsigned long long)totalNodes);
    std::printf("time %.3f s\n", totalSeconds);
    std::printf("nps %.0f\n", totalSeconds > 0 ? double(totalNodes) / totalSeconds : 0.0);
    return 0;
}
