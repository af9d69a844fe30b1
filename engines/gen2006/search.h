// The alpha-beta search below the root, the quiescence search and their shared state.
#ifndef GEN2006_SEARCH_H
#define GEN2006_SEARCH_H

#include <cstdint>

#include "types.h"

namespace sloam {

extern int movcnt[MAXPLY];
extern int hashmv[MAXPLY];
extern int killer1[MAXPLY + 2];
extern int killer2[MAXPLY + 2];
extern int matekiller[MAXPLY + 2];
extern int evalvalue[MAXPLY + 1];
extern int ischeck[MAXPLY + 1];
extern int reduced[MAXPLY];
extern int history[2][8][64];
extern int histtot[2][8][64];
extern int histhit[2][8][64];
extern uint32_t nodes;
extern uint32_t qnodes;

int search(int *pv, int alpha, int beta, int side, int depth, int ply, int pvnode);
int nonullsearch(int *pv, int alpha, int beta, int side, int depth, int ply, int pvnode);
int qsearch(int *pv, int alpha, int beta, int side, int ply, int qdepth);
// Counts a node and, every 8192 nodes, reads input and checks the clock; false means stop.
bool periodic_poll();

} // namespace sloam

#endif
