// Bitboard operations, precomputed attack tables and hashing keys.
#ifndef GEN2008_BITBOARD_H
#define GEN2008_BITBOARD_H

#include "types.h"

extern Bitboard bitMask[64];
extern Bitboard knightAttacks[64];
extern Bitboard kingAttacks[64];
extern Bitboard pawnPush[64][2];
extern Bitboard pawnDoublePush[64][2];
extern Bitboard pawnAttacks[64][2];
extern Bitboard fileMask[64];
extern Bitboard seventhRank[2];
extern Bitboard rays[8][64];
extern int direction[64][64];
extern Bitboard between[64][64];
extern Bitboard diagonalMask[2][64]; // a1-h8 and a8-h1 diagonals through a square
extern Bitboard slideAttacks[4][64 * 128];
extern Bitboard xrayAttacks[4][64 * 128];
extern int16_t pawnPattern[2][4096];

extern uint64_t sideKey;
extern uint64_t castleKey[16];
extern uint64_t epKey[64];
extern uint64_t pieceKey[2][8][64];

enum { LINE_RANK = 0, LINE_FILE = 1, LINE_DIAG = 2, LINE_ANTI = 3 };

void initAttackTables();
uint64_t rand64();
void resetRand64();

// The lowest set bit (the square that the fold-and-multiply scan gives),
// by the compiler's bit scan.
inline int lsb(Bitboard b) { return __builtin_ctzll(b); }

inline int popLsb(Bitboard &b)
{
    int sq = lsb(b);
    b &= b - 1;
    return sq;
}

// The parallel bit count, on the whole 64 bits at once.
inline int popCount(Bitboard b)
{
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((b * 0x0101010101010101ull) >> 56);
}

// 6-bit occupancy indexes (kept in bits 1 to 6) of the four line kinds.
inline int rankIndex(int sq, Bitboard occ) { return int((occ >> (8 * rankOf(sq))) & 0x7E); }
// The file's ranks 2 to 7 in the order 5, 3, 7, 2, 6, 4: the file moved to
// file a, its upper half folded beside the lower one, and four shifts that
// bring each rank to its bit.
inline int fileIndex(int sq, Bitboard occ)
{
    Bitboard x = (occ >> fileOf(sq)) & 0x0101010101010101ull;
    uint32_t f = uint32_t(x) | (uint32_t(x >> 32) << 1);
    return int((f | f >> 4 | f >> 14 | f >> 18) & 0x7E);
}
inline int diagIndex(int kind, int sq, Bitboard occ)
{
    Bitboard x = occ & diagonalMask[kind][sq];
    uint32_t f = uint32_t(x) | uint32_t(x >> 32);
    f |= f >> 16;
    f |= f >> 8;
    return int(f & 0x7E);
}

inline Bitboard rankAttacks(int sq, Bitboard occ) { return slideAttacks[LINE_RANK][sq * 128 + rankIndex(sq, occ)]; }
inline Bitboard fileAttacks(int sq, Bitboard occ) { return slideAttacks[LINE_FILE][sq * 128 + fileIndex(sq, occ)]; }
inline Bitboard diagonalAttacks(int sq, Bitboard occ) { return slideAttacks[LINE_DIAG][sq * 128 + diagIndex(0, sq, occ)]; }
inline Bitboard antiDiagonalAttacks(int sq, Bitboard occ) { return slideAttacks[LINE_ANTI][sq * 128 + diagIndex(1, sq, occ)]; }
// Rook and bishop attacks in one lookup each: the occupancy of the square's
// lines (their end squares left out) times a multiplier that gives every such
// occupancy a slot of its own. The slots hold the unions of the line tables'
// sets, so the result is the rank and file (or both diagonals) read apart.
struct SlideMagic {
    Bitboard mask;
    Bitboard multiplier;
    const Bitboard *attacks;
    int shift;
};
extern SlideMagic rookMagic[64];
extern SlideMagic bishopMagic[64];

inline Bitboard magicAttacks(const SlideMagic &m, Bitboard occ)
{
    return m.attacks[((occ & m.mask) * m.multiplier) >> m.shift];
}
inline Bitboard rookAttacks(int sq, Bitboard occ) { return magicAttacks(rookMagic[sq], occ); }
inline Bitboard bishopAttacks(int sq, Bitboard occ) { return magicAttacks(bishopMagic[sq], occ); }
inline Bitboard queenAttacks(int sq, Bitboard occ) { return rookAttacks(sq, occ) | bishopAttacks(sq, occ); }

inline Bitboard rankXray(int sq, Bitboard occ) { return xrayAttacks[LINE_RANK][sq * 128 + rankIndex(sq, occ)]; }
inline Bitboard fileXray(int sq, Bitboard occ) { return xrayAttacks[LINE_FILE][sq * 128 + fileIndex(sq, occ)]; }
inline Bitboard diagonalXray(int sq, Bitboard occ) { return xrayAttacks[LINE_DIAG][sq * 128 + diagIndex(0, sq, occ)]; }
inline Bitboard antiDiagonalXray(int sq, Bitboard occ) { return xrayAttacks[LINE_ANTI][sq * 128 + diagIndex(1, sq, occ)]; }
inline Bitboard rookXray(int sq, Bitboard occ) { return rankXray(sq, occ) | fileXray(sq, occ); }
inline Bitboard bishopXray(int sq, Bitboard occ) { return diagonalXray(sq, occ) | antiDiagonalXray(sq, occ); }

// Direction number of a step: the order in which the king steps are walked.
inline int rayIndex(int step)
{
    switch (step) {
    case -9: return 0;
    case -1: return 1;
    case 7: return 2;
    case 8: return 3;
    case 9: return 4;
    case 1: return 5;
    case -7: return 6;
    case -8: return 7;
    default: return 0;
    }
}

#endif
