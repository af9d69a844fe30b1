// Basic types of the engine: squares, pieces, move words, scores.
#ifndef GEN2008_TYPES_H
#define GEN2008_TYPES_H

#include <cstdint>

typedef uint64_t Bitboard;
typedef uint32_t Move;

enum { WHITE = 0, BLACK = 1 };
enum { NO_PIECE = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

// Scores: mate at ply p is 10000 - p; beyond 9872 is a mate score.
const int INF_SCORE = 10000;
const int MATE_BOUND = 9872;
const int MAX_PLY = 128;
const int KEY_HISTORY = 1024;

// Move word fields.
const Move MOVE_CASTLE = 1u << 15;
const Move MOVE_DOUBLE = 1u << 16;
const Move MOVE_PROMO = 1u << 17;
const Move MOVE_EP = 1u << 21;
// Any of: captured piece, promotion, en passant, promotion piece.
const Move MOVE_TACTICAL = (7u << 18) | MOVE_PROMO | MOVE_EP | (7u << 22);

inline int moveFrom(Move m) { return m & 63; }
inline int moveTo(Move m) { return (m >> 6) & 63; }
inline int movePiece(Move m) { return (m >> 12) & 7; }
inline int moveCaptured(Move m) { return (m >> 18) & 7; }
inline int movePromotion(Move m) { return (m >> 22) & 7; }

// The picker's order of captures and promotions: the most valuable victim
// first, then the least valuable mover.
inline int captureScore(Move m) { return 6 * moveCaptured(m) + movePromotion(m) - movePiece(m); }

inline Move makeMoveWord(int from, int to, int piece, int captured)
{
    return Move(from) | (Move(to) << 6) | (Move(piece) << 12) | (Move(captured) << 18);
}
inline Move pawnPushMove(int f, int t) { return makeMoveWord(f, t, PAWN, 0); }
inline Move pawnDoubleMove(int f, int t) { return makeMoveWord(f, t, PAWN, 0) | MOVE_DOUBLE; }
inline Move promotionMove(int f, int t, int promo)
{
    return makeMoveWord(f, t, PAWN, 0) | MOVE_PROMO | (Move(promo) << 22);
}
inline Move capturePromotionMove(int f, int t, int captured, int promo)
{
    return makeMoveWord(f, t, PAWN, captured) | MOVE_PROMO | (Move(promo) << 22);
}
inline Move enPassantMove(int f, int t) { return makeMoveWord(f, t, PAWN, PAWN) | MOVE_EP; }
inline Move pieceMove(int piece, int f, int t, int captured) { return makeMoveWord(f, t, piece, captured); }

const Move CASTLE_WK = 0xE184; // e1g1
const Move CASTLE_WQ = 0xE084; // e1c1
const Move CASTLE_BK = 0xEFBC; // e8g8
const Move CASTLE_BQ = 0xEEBC; // e8c8

inline int fileOf(int sq) { return sq & 7; }
inline int rankOf(int sq) { return sq >> 3; }

#endif
