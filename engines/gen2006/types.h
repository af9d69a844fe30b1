// Basic types of the engine: squares, sides, pieces, move words, scores.
#ifndef GEN2006_TYPES_H
#define GEN2006_TYPES_H

#include <cstdint>

namespace sloam {

typedef uint64_t BITBOARD;

enum { WHITE = 0, BLACK = 1 };
enum { NONE = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

// Orientations of the empty-square sets.
enum { R000 = 0, R045 = 1, R090 = 2, R135 = 3 };

// Move word: from 0-5, to 6-11, piece 12-14, captured 15-17, promotion 18-20.
inline int mv_from(int m) { return m & 63; }
inline int mv_to(int m) { return (m >> 6) & 63; }
inline int mv_piece(int m) { return (m >> 12) & 7; }
inline int mv_capt(int m) { return (m >> 15) & 7; }
inline int mv_prom(int m) { return (m >> 18) & 7; }
inline int mkmove(int from, int to, int piece, int capt, int prom)
{
    return from | (to << 6) | (piece << 12) | (capt << 15) | (prom << 18);
}

// Mate at ply p scores p - 32767; beyond 32703 is a mate score.
const int INF = 32767;
const int MATE_BOUND = 32703;

const int MAXPLY = 64;
const int MAXMOVES = 256;
const int HISTORY_SIZE = 512;

inline int file_of(int sq) { return sq & 7; }
inline int rank_of(int sq) { return sq >> 3; }
inline int kdist(int a, int b)
{
    int df = file_of(a) - file_of(b), dr = rank_of(a) - rank_of(b);
    if (df < 0) df = -df;
    if (dr < 0) dr = -dr;
    return df > dr ? df : dr;
}

} // namespace sloam

#endif
