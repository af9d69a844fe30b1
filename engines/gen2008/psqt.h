// Piece-square tables: [colour][kind][square][phase], phase 0 middle game.
#ifndef GEN2008_PSQT_H
#define GEN2008_PSQT_H

#include <cstdint>

extern int32_t pieceSquare[2][8][64][2];

// The same values as one word from White's side (Black's negated): the
// middle game in the low 32 bits, the endgame above, so that a move
// updates the position's one running sum with one addition.
extern int64_t psqPair[2][8][64];

inline int64_t makePsqPair(int mg, int eg) { return int64_t(uint64_t(int64_t(eg)) << 32) + mg; }
inline int psqPairMg(int64_t s) { return int32_t(uint32_t(uint64_t(s))); }
inline int psqPairEg(int64_t s) { return int32_t((s - psqPairMg(s)) >> 32); }

void initPieceSquare();

#endif
