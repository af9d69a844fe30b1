// Iterative deepening, time budget and the answer to one "go" command.
#ifndef GEN2006_THINK_H
#define GEN2006_THINK_H

namespace sloam {

void think(int infinite, int wtime, int btime, int winc, int binc, int movestogo, int ponder, int depth,
           int nodes, int movetime, int *result, int side);

} // namespace sloam

#endif
