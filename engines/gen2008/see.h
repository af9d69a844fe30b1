// Static exchange evaluation and the legality test of pseudo-legal moves.
#ifndef GEN2008_SEE_H
#define GEN2008_SEE_H

#include "position.h"

extern const int exchangeValue[8];

int staticExchange(const Position *pos, Move move);
int moveIsLegal(const Position *pos, Move move, Bitboard pinned);

#endif
