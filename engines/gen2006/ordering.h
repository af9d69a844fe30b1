// Move ordering scores, next-move selection, extensions and dangerous-move tests.
#ifndef GEN2006_ORDERING_H
#define GEN2006_ORDERING_H

#include "movegen.h"

namespace sloam {

void prescore(int side, int ply);
void qprescore(int ply);
int captgood(int move, int side);
// Brings the best-scored entry of [first, end) to first; nullptr when first >= end.
MoveEntry *sortmove(MoveEntry *first, MoveEntry *end);
void updatepv(int move, int ply, int *pv, const int *childpv);
int extensions(int pvnode, int move, int side, int ply, int depth, int threat, int single);
int capt_is_dangerous(int move, int side);
int move_is_dangerous(int move, int side);

} // namespace sloam

#endif
