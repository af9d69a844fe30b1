// Rotated bitboards: board sets, precomputed tables, Zobrist keys, attack tests.
#ifndef GEN2006_BITBOARD_H
#define GEN2006_BITBOARD_H

#include "types.h"

namespace sloam {

// Board state of the one position.
extern BITBOARD pieces[2][8];
extern BITBOARD empty[4];

extern int r045map[64];
extern int r045shift[64];
extern int shiftmask000[64], shiftmask045[64], shiftmask090[64], shiftmask135[64];

extern BITBOARD bitmask000[64], bitmask045[64], bitmask090[64], bitmask135[64];
extern BITBOARD slidemoves000[64][64], slidemoves045[64][64];
extern BITBOARD slidemoves090[64][64], slidemoves135[64][64];
extern BITBOARD knightmoves[64], kingmoves[64];
extern BITBOARD pawnmoves[64][2], pawnmoves2[64][2], pawncaps[64][2];
extern BITBOARD promotemask[2];
extern BITBOARD rankmask[64], filemask[64];
extern BITBOARD passedpawnmask[2][64];
extern BITBOARD dirA[16][64];
extern int direction[64][64];
extern int runto[64][64];
extern const int castlemask[64];
extern const int knightd[9];
extern const int kingd[9];

extern const int pcval[7];
extern const int endpcval[7];
extern const char pcstr[];

extern BITBOARD zobrist[2][8][64];
extern BITBOARD zobcastle[16];
extern BITBOARD zobepsq[64];
extern BITBOARD zobcolor;
extern uint32_t rndseed;

void initarr();
uint32_t rand32();
int pow2(int n);
int turn000to090(int sq);
int turn045to135(int sq);
BITBOARD getbitmask(int o, int sq);
int getshiftmask(int o, int sq);
// The number of set bits, by parallel counting over the whole 64 bits.
inline int bitcnt(BITBOARD b)
{
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((b * 0x0101010101010101ULL) >> 56);
}
// The evaluation's counting functions are compiled twice, once for processors
// with a population-count instruction, and take that form where it exists;
// in them popcount64 is that one instruction. Both forms count alike.
#define EVAL_CLONES __attribute__((target_clones("popcnt", "default")))
__attribute__((always_inline)) inline int popcount64(BITBOARD b) { return __builtin_popcountll(b); }

// The lowest set bit of a non-empty set (the index that the folded-table
// scan gives), by the compiler's bit scan.
inline int fastlsb(BITBOARD b) { return __builtin_ctzll(b); }
// The kind of side's piece on the square of b (NONE when it is empty), and
// the colour of the piece there; inline, for the move generators' loops.
inline int getpiece(BITBOARD b, int side)
{
    if (empty[R000] & b) return NONE;
    if (pieces[side][PAWN] & b) return PAWN;
    if (pieces[side][ROOK] & b) return ROOK;
    if (pieces[side][BISHOP] & b) return BISHOP;
    if (pieces[side][KNIGHT] & b) return KNIGHT;
    if (pieces[side][QUEEN] & b) return QUEEN;
    return KING;
}
inline int getcolor(BITBOARD b) { return (pieces[WHITE][0] & b) ? WHITE : BLACK; }
bool isatt(int side, BITBOARD b);
BITBOARD attackbit(int sq);
BITBOARD attackbit2(int sq, int side);
BITBOARD behindfigure(int sq, int dir);
BITBOARD behindfigure2(int sq, int dir, int side);
bool is_bound(int sq, int target, int side);
void displaybit(BITBOARD b);

// Slides with the current occupancy. A shift of 64 (a corner's one-square
// diagonal) wraps to 0: that square's slides are empty for every index.
inline BITBOARD occ_index(int o, int shift) { return ((~empty[o]) >> (shift & 63)) & 63; }
inline BITBOARD rankslide(int sq) { return slidemoves000[sq][occ_index(R000, shiftmask000[sq])]; }
inline BITBOARD fileslide(int sq) { return slidemoves090[sq][occ_index(R090, shiftmask090[sq])]; }
inline BITBOARD diag045slide(int sq) { return slidemoves045[sq][occ_index(R045, shiftmask045[sq])]; }
inline BITBOARD diag135slide(int sq) { return slidemoves135[sq][occ_index(R135, shiftmask135[sq])]; }
inline BITBOARD rookslide(int sq) { return rankslide(sq) | fileslide(sq); }
inline BITBOARD bishopslide(int sq) { return diag045slide(sq) | diag135slide(sq); }

// Toggle a square in the four empty sets.
inline void toggle_empty(int sq)
{
    empty[R000] ^= bitmask000[sq];
    empty[R045] ^= bitmask045[sq];
    empty[R090] ^= bitmask090[sq];
    empty[R135] ^= bitmask135[sq];
}

// The index i (1..8) of dir in kingd, 0 for any other value.
inline int getdir_index(int dir)
{
    static const signed char index[19] = {1, 8, 7, 0, 0, 0, 0, 0, 2, 0, 6, 0, 0, 0, 0, 0, 3, 4, 5};
    return unsigned(dir + 9) < 19 ? index[dir + 9] : 0;
}

} // namespace sloam

#endif
