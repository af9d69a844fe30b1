// Pawn structure with its hash table, passed pawns, and king safety.
#ifndef GEN2006_PAWNS_H
#define GEN2006_PAWNS_H

#include "evalcache.h"

namespace sloam {

extern const int bonus[8];
extern const int sheltertable[7];
extern const int atkweight[16];

int quad(int a, int b, int r);
int shelter(int square, int colour);
int storm(int square, int colour);

// The pawn-table entry of the current pawns, computed on a miss.
const PawnEntry *pawn_entry();
// Passed-pawn terms of both colours into mg and eg; side is the side to move.
void passed_pawns(const PawnEntry *e, int mg[2], int eg[2], int side);
// King safety of each king whose opponent is attacking.
void king_safety(const int attacking[2], int mg[2]);
// The same with the attacks of each colour's pieces (not pawns) on the zone
// around the other king already summed: count[c] squares, weight[c] their
// weights (queen 9, rook 5, bishop and knight 3), as the evaluation's
// mobility loop finds them.
void king_safety(const int attacking[2], int mg[2], const int count[2], const int weight[2]);

} // namespace sloam

#endif
