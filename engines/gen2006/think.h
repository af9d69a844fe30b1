// Iterative deepening, time budget and the answer to one "go" command.
#ifndef GEN2006_THINK_H
#define GEN2006_THINK_H

#include <cstdint>

namespace sloam {

void think(int infinite, int wtime, int btime, int winc, int binc, int movestogo, int ponder, int depth,
           int nodes, int movetime, int *result, int side);
// The target and maximum durations in milliseconds for the clock values of a "go".
void time_budget(int infinite, int wtime, int btime, int winc, int binc, int movestogo, int depth, int side,
                 int64_t *target, int64_t *maximum);
void displaypv(const int *pv, int depth, int score);
void pv_fill(const int *pv, int side);

} // namespace sloam

#endif
