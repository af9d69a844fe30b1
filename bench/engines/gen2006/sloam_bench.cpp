// sloam_bench [DEPTH [FILE]] (and sloam_bench_e35): the bench signature of
// the build. Searches every position of the positions file to a fixed depth
// with the engine's own driver, as "go depth DEPTH" does, after "ucinewgame"
// has emptied its tables, and prints the nodes of each search, then the total
// with the nodes per second. The total is the signature: any change of the
// search tree changes it. A depth search still keeps the time rules of a timed
// search (an easy move after 18 s, most of the target after 54 s): the
// positions and depths stay far below them.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "../bench_positions.h"
#include "bitboard.h"
#include "position.h"
#include "search.h"
#include "searchinfo.h"
#include "think.h"
#include "uci.h"

int main(int argc, char** argv) {
    int depth = argc > 1 ? atoi(argv[1]) : 8;
    if (depth < 1 || depth > 30) {
        fprintf(stderr, "usage: %s [DEPTH 1..30 [FILE]]\n", BENCH_NAME);
        return 2;
    }
    const char* file = argc > 2 ? argv[2] : BENCH_POSITIONS;
    std::vector<std::string> fens = readBenchPositions(file);
    if (fens.empty()) {
        fprintf(stderr, "%s: no positions in %s\n", BENCH_NAME, file);
        return 2;
    }
    benchQuietInput();
    sloam::initarr();
    unsigned long long total = 0;
    double seconds = 0;
    for (const std::string& fen : fens) {
        int side = 0;
        sloam::uci_newgame();
        if (!sloam::set_position(fen.c_str(), &side)) {
            fprintf(stderr, "%s: position refused: %s\n", BENCH_NAME, fen.c_str());
            return 1;
        }
        auto t0 = std::chrono::steady_clock::now();
        {
            BenchSilence quiet;
            sloam::think(0, 0, 0, 0, 0, 0, 0, depth, 0, 0, sloam::result, side);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += sloam::nodes;
        printf("%-72s %10u nodes  best %s\n", fen.c_str(), sloam::nodes,
               sloam::displaymove(sloam::result[0]));
    }
    printf("depth %d, %d positions, %.3f s\n", depth, int(fens.size()), seconds);
    printBenchSignature(BENCH_NAME, total, seconds);
    return 0;
}
