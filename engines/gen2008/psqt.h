// Piece-square tables: [colour][kind][square][phase], phase 0 middle game.
#ifndef GEN2008_PSQT_H
#define GEN2008_PSQT_H

#include <cstdint>

extern int32_t pieceSquare[2][8][64][2];

void initPieceSquare();

#endif
