/*
 * Answers questions about attacks, pins and checks from the bitboards of a position. Tests on
 * single squares work backwards: they take the set a piece kind would attack from the target
 * square and intersect it with the pieces of that kind. attackedBy works forwards from the pieces
 * instead. The set from discoveredCheckers is meant for moveGivesCheck, which judges a move before
 * it is made, with pos->side as the mover. The tables filled by initAttackTables must exist before
 * any of this runs.
 */
#include "attacks.h"

#include "bitboard.h"

static inline Bitboard rookLike(const Position *pos, int c)
{
    return (pos->pieces[ROOK - 1] | pos->pieces[QUEEN - 1]) & pos->colours[c];
}
static inline Bitboard bishopLike(const Position *pos, int c)
{
    return (pos->pieces[BISHOP - 1] | pos->pieces[QUEEN - 1]) & pos->colours[c];
}

// Walks the king bitboard rather than kingSquare, so a side without a king is simply not in check.
int inCheck(const Position *pos)
{
    int us = pos->side;
    Bitboard e = pos->colours[us ^ 1];
    Bitboard kings = piecesOf(pos, KING, us);
    while (kings) {
        int k = popLsb(kings);
        if (rookAttacks(k, pos->occupancy) & e & (pos->pieces[ROOK - 1] | pos->pieces[QUEEN - 1])) return 1;
        if (bishopAttacks(k, pos->occupancy) & e & (pos->pieces[BISHOP - 1] | pos->pieces[QUEEN - 1])) return 1;
        if (knightAttacks[k] & e & pos->pieces[KNIGHT - 1]) return 1;
        if (kingAttacks[k] & e & pos->pieces[KING - 1]) return 1;
        // The squares a pawn of our colour would attack from k are those from which an enemy pawn
        // attacks k: for a white king on e1 they are d2 and f2.
        if (pawnAttacks[k][us] & e & pos->pieces[PAWN - 1]) return 1;
    }
    return 0;
}

// Returns 1 as soon as one square of the set is attacked, and 0 for an empty set. The squares may
// be empty or occupied. Pawns are looked up with the other colour, to go backwards from target to
// attacker.
int squaresAttacked(const Position *pos, int c, Bitboard set)
{
    Bitboard a = pos->colours[c];
    while (set) {
        int q = popLsb(set);
        if (rookAttacks(q, pos->occupancy) & a & (pos->pieces[ROOK - 1] | pos->pieces[QUEEN - 1])) return 1;
        if (bishopAttacks(q, pos->occupancy) & a & (pos->pieces[BISHOP - 1] | pos->pieces[QUEEN - 1])) return 1;
        if (knightAttacks[q] & a & pos->pieces[KNIGHT - 1]) return 1;
        if (kingAttacks[q] & a & pos->pieces[KING - 1]) return 1;
        if (pawnAttacks[q][c ^ 1] & a & pos->pieces[PAWN - 1]) return 1;
    }
    return 0;
}

Bitboard attackedBy(const Position *pos, int c)
{
    Bitboard occ = pos->occupancy;
    Bitboard pawns = piecesOf(pos, PAWN, c);
    // The masks drop pawns on the edge file before the shift, or they would wrap: a2 is square 8,
    // and 8 + 7 is h2.
    Bitboard a = c == WHITE ? ((pawns & ~0x0101010101010101ull) << 7) | ((pawns & ~0x8080808080808080ull) << 9)
                            : ((pawns & ~0x0101010101010101ull) >> 9) | ((pawns & ~0x8080808080808080ull) >> 7);
    for (Bitboard b = piecesOf(pos, KING, c); b;)
        a |= kingAttacks[popLsb(b)];
    for (Bitboard b = piecesOf(pos, KNIGHT, c); b;)
        a |= knightAttacks[popLsb(b)];
    for (Bitboard b = bishopLike(pos, c); b;)
        a |= bishopAttacks(popLsb(b), occ);
    for (Bitboard b = rookLike(pos, c); b;)
        a |= rookAttacks(popLsb(b), occ);
    return a;
}

// Pieces of colour own standing alone between king square k and a slider
// of colour slider.
static Bitboard lonePieces(const Position *pos, int k, int slider, int own)
{
    Bitboard result = 0;
    // Without such a slider anywhere on the king's lines there is nothing to
    // look behind.
    Bitboard rooks = rookLike(pos, slider), bishops = bishopLike(pos, slider);
    if (!(rooks | bishops))
        return 0; // no slider at all, as in the king endings
    // A cheap test on the king's full lines, ahead of the two attack lookups that each x-ray
    // needs.
    if (rooks & (fileMask[k] | (Bitboard(0xFF) << (8 * rankOf(k))))) {
        // The x-ray leaves sliders with exactly one piece between them and k, so between holds
        // that single piece. With a white king on e1, a white bishop on e3 and a black rook on e8,
        // removing e3 uncovers the rook, and e3 is the result.
        Bitboard s = rookXray(k, pos->occupancy) & rooks;
        while (s) {
            int q = popLsb(s);
            result |= between[q][k] & pos->colours[own];
        }
    }
    if (bishops & (diagonalMask[0][k] | diagonalMask[1][k])) {
        Bitboard s = bishopXray(k, pos->occupancy) & bishops;
        while (s) {
            int q = popLsb(s);
            result |= between[q][k] & pos->colours[own];
        }
    }
    return result;
}

Bitboard pinnedPieces(const Position *pos, int c)
{
    return lonePieces(pos, pos->kingSquare[c], c ^ 1, c);
}

Bitboard discoveredCheckers(const Position *pos, int c)
{
    return lonePieces(pos, pos->kingSquare[c ^ 1], c, c);
}

// Sliders are read from pos, so one whose square is empty in occ does not count, while one whose
// square is occupied in occ still does, even if a capturing piece stands there.
int sliderReachesKing(const Position *pos, int c, Bitboard occ)
{
    int k = pos->kingSquare[c];
    return (rookAttacks(k, occ) & rookLike(pos, c ^ 1) & occ) || (bishopAttacks(k, occ) & bishopLike(pos, c ^ 1) & occ);
}

int moveGivesCheck(const Position *pos, Move move, Bitboard discoverers)
{
    int us = pos->side;
    int K = pos->kingSquare[us ^ 1];
    int f = moveFrom(move), t = moveTo(move);
    bool discovered = (discoverers & bitMask[f]) != 0;
    switch (movePiece(move)) {
    case PAWN: {
        if (pawnAttacks[t][us] & bitMask[K])
            return 1;
        // A discoverer that stays on its line still blocks it: with a rook on e1 and the king on
        // e8, e2 to e4 uncovers nothing.
        if (discovered && direction[f][K] != direction[t][K])
            return 1;
        // The origin must be emptied, because a pawn promoting on e8 checks a king on e1 through
        // e7.
        Bitboard o = pos->occupancy ^ bitMask[f] ^ bitMask[t];
        if (move & MOVE_PROMO) {
            // A capturing promotion leaves t occupied.
            if (moveCaptured(move))
                o |= bitMask[t];
            switch (movePromotion(move)) {
            case QUEEN: return (queenAttacks(K, o) & bitMask[t]) != 0;
            case ROOK: return (rookAttacks(K, o) & bitMask[t]) != 0;
            case BISHOP: return (bishopAttacks(K, o) & bitMask[t]) != 0;
            case KNIGHT: return (knightAttacks[K] & bitMask[t]) != 0;
            default: return 0;
            }
        }
        // Two pawns leave the board squares here, e5 and d5 when e5 takes d6. They may both have
        // stood between a rook and the king, which a set of lone pieces cannot show, so the
        // sliders are tested again.
        if (move & MOVE_EP) {
            int e = rankOf(f) * 8 + fileOf(t);
            o ^= bitMask[e];
            return (rookAttacks(K, o) & rookLike(pos, us)) || (bishopAttacks(K, o) & bishopLike(pos, us));
        }
        return 0;
    }
    // A knight leaves the line with every move, so no direction test is needed. A bishop or rook
    // discoverer does too, since it stands on a line of the other kind.
    case KNIGHT:
        return discovered || (knightAttacks[K] & bitMask[t]);
    // A slider on t checks when t is on one of its lines through the king
    // and nothing stands between (the same test as the king's line sets,
    // with two loads instead of the lookups).
    case BISHOP:
        // The occupancy before the move will do: if f lay between t and the king, the slider would
        // already have been giving check from f.
        return discovered ||
               (((lineMask[LINE_DIAG][K] | lineMask[LINE_ANTI][K]) & bitMask[t]) && !(between[t][K] & pos->occupancy));
    case ROOK:
        return discovered ||
               (((lineMask[LINE_RANK][K] | lineMask[LINE_FILE][K]) & bitMask[t]) && !(between[t][K] & pos->occupancy));
    case QUEEN:
        // A queen alone between a slider and the king would already give
        // check itself, so it is never a discoverer here.
        return direction[t][K] != 0 && !(between[t][K] & pos->occupancy);
    case KING:
        if (discovered && direction[f][K] != direction[t][K])
            return 1;
        // Castling: from e1 (4) to g1 (6) the rook lands on 5. Its check is looked for from the
        // enemy king with e1 already empty.
        if (t == f - 2 || t == f + 2) {
            Bitboard o = pos->occupancy ^ bitMask[f] ^ bitMask[t];
            int rookTo = t == f - 2 ? f - 1 : f + 1;
            return (rookAttacks(K, o) & bitMask[rookTo]) != 0;
        }
        return 0;
    default:
        return 0;
    }
}
