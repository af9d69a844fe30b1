// sloam_perft FEN DEPTH: counts the leaf nodes with the engine's perft routine and
// prints per-ply counts, the time, and the count as the last line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitboard.h"
#include "clock.h"
#include "position.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: sloam_perft FEN DEPTH\n");
        return 2;
    }
    int depth = atoi(argv[2]);
    if (depth < 1 || depth > 20) {
        fprintf(stderr, "depth must be 1 to 20\n");
        return 2;
    }
    sloam::initarr();
    int side = 0;
    if (!sloam::set_position(argv[1], &side)) return 1;
    memset(sloam::nodesx, 0, sizeof sloam::nodesx);
    int64_t t0 = sloam::gettime();
    sloam::perft(0, depth - 1, side);
    int64_t ms = sloam::gettime() - t0;
    for (int d = 0; d < depth; d++)
        printf("depth %d: %llu\n", d + 1, (unsigned long long)sloam::nodesx[d]);
    unsigned long long n = sloam::nodesx[depth - 1];
    printf("time %lld ms, %llu nodes/s\n", (long long)ms, ms > 0 ? n * 1000 / ms : 0ULL);
    printf("%llu\n", n);
    return 0;
}
