// Move generators: pseudo-legal moves, captures, quiet checks and check evasions.
#ifndef GEN2006_MOVEGEN_H
#define GEN2006_MOVEGEN_H

#include "types.h"

namespace sloam {

struct MoveEntry {
    int move;
    int score;
};

extern MoveEntry M[MAXPLY][MAXMOVES];

int genmoves(int side, int ply);
int gencaps(int side, int ply);
int gen_qchecks(int side, int ply);
int gen_evasions(int side, int ply);
int addattack(int sq, int side, int pawns, int *list);

} // namespace sloam

#endif
