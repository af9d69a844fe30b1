// brannic_bench [DEPTH [FILE]]: the bench signature. Searches every position
// of the positions file to a fixed depth, as "go depth DEPTH" does, with both
// hash tables cleared before each, and prints the nodes of each search, then
// the total with the nodes per second. The total is the signature: any change
// of the search tree changes it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../bench_positions.h"
#include "attacks.h"
#include "options.h"
#include "position.h"
#include "search.h"
#include "tt.h"
#include "uci.h"

int main(int argc, char** argv) {
    int depth = argc > 1 ? std::atoi(argv[1]) : 11;
    if (depth < 1 || depth > 30) {
        std::fprintf(stderr, "usage: brannic_bench [DEPTH 1..30 [FILE]]\n");
        return 2;
    }
    const char* file = argc > 2 ? argv[2] : BENCH_POSITIONS;
    std::vector<std::string> fens = readBenchPositions(file);
    if (fens.empty()) {
        std::fprintf(stderr, "brannic_bench: no positions in %s\n", file);
        return 2;
    }
    benchQuietInput();
    static Position pos;
    {
        BenchSilence quiet;
        engineInit(&pos);
    }
    static SearchData sd;
    unsigned long long total = 0;
    double seconds = 0;
    for (const std::string& fen : fens) {
        if (setPosition(&pos, fen.c_str()) != 1) {
            std::fprintf(stderr, "brannic_bench: position refused: %s\n", fen.c_str());
            return 1;
        }
        transClear(&pos);
        pawnTableClear(&pos);
        std::memset(&sd, 0, sizeof sd);
        sd.status = STATUS_THINKING;
        sd.depthLimited = 1;
        sd.depthLimit = depth;
        sd.pollInterval = 8192;
        sd.startTime = sd.lastInfoTime = getTime();
        sd.scoreBeforeLast = sd.lastScore = sd.bestScore = -INF_SCORE;
        sd.inCheck[0] = inCheck(&pos);
        readSearchSettings(pos.settings);
        auto t0 = std::chrono::steady_clock::now();
        {
            BenchSilence quiet;
            iterativeDeepening(&pos, &sd);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += sd.nodes;
        std::printf("%-72s %10llu nodes  best %s\n", fen.c_str(), (unsigned long long)sd.nodes,
                    moveToString(sd.bestMove));
    }
    std::printf("depth %d, %d positions, %.3f s\n", depth, int(fens.size()), seconds);
    printBenchSignature("BrannicSloam", total, seconds);
    return 0;
}
