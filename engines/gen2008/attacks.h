// Attack and check tests: pure reads of the position.
#ifndef GEN2008_ATTACKS_H
#define GEN2008_ATTACKS_H

#include "position.h"

int inCheck(const Position *pos);
int squaresAttacked(const Position *pos, int colour, Bitboard squares);
// Every square that colour attacks: a square is in it exactly when
// squaresAttacked finds it attacked.
Bitboard attackedBy(const Position *pos, int colour);
Bitboard pinnedPieces(const Position *pos, int colour);
Bitboard discoveredCheckers(const Position *pos, int colour);
int moveGivesCheck(const Position *pos, Move move, Bitboard discoverers);
// Whether an enemy slider reaches the king of colour c through occ.
int sliderReachesKing(const Position *pos, int c, Bitboard occ);

#endif
