/*
 * Works out what a move wins or loses once both sides have captured in turn on its target square,
 * and tests pseudo-legal moves for leaving the mover's king attacked. The exchange collects the
 * direct attackers once, then adds hidden sliders as the piece in front of each is used up. The
 * move is not made: both functions read the position as it stands before it, with the mover's side
 * in pos->side.
 */
#include "see.h"

#include "attacks.h"
#include "bitboard.h"

const int exchangeValue[8] = {0, 100, 325, 325, 500, 975, 10000, 0};

static Bitboard attackersOf(const Position *pos, int sq, Bitboard occ)
{
    Bitboard rq = pos->pieces[ROOK - 1] | pos->pieces[QUEEN - 1];
    Bitboard bq = pos->pieces[BISHOP - 1] | pos->pieces[QUEEN - 1];
    // The colours are crossed: the squares a black pawn on sq would attack are those from which
    // white pawns attack sq.
    return (pawnAttacks[sq][BLACK] & piecesOf(pos, PAWN, WHITE)) |
           (pawnAttacks[sq][WHITE] & piecesOf(pos, PAWN, BLACK)) | (knightAttacks[sq] & pos->pieces[KNIGHT - 1]) |
           (kingAttacks[sq] & pos->pieces[KING - 1]) | (bishopAttacks(sq, occ) & bq) | (rookAttacks(sq, occ) & rq);
}

// The next slider behind s on the line from the target through s.
static Bitboard hiddenAttacker(const Position *pos, int target, int s)
{
    int d = direction[target][s];
    if (d == 0)
        return 0;
    Bitboard occ = pos->occupancy;
    Bitboard line, sliders;
    if (d == 1 || d == -1) {
        line = rankAttacks(s, occ);
        sliders = pos->pieces[ROOK - 1] | pos->pieces[QUEEN - 1];
    } else if (d == 8 || d == -8) {
        line = fileAttacks(s, occ);
        sliders = pos->pieces[ROOK - 1] | pos->pieces[QUEEN - 1];
    } else if (d == 9 || d == -9) {
        line = diagonalAttacks(s, occ);
        sliders = pos->pieces[BISHOP - 1] | pos->pieces[QUEEN - 1];
    } else {
        line = antiDiagonalAttacks(s, occ);
        sliders = pos->pieces[BISHOP - 1] | pos->pieces[QUEEN - 1];
    }
    // The ray leads from s away from the target, which drops what the line attack finds on the
    // near side.
    return line & rays[rayIndex(d)][s] & sliders;
}

int staticExchange(const Position *pos, Move move)
{
    int f = moveFrom(move), t = moveTo(move);
    int piece = movePiece(move);
    int us = pos->side;
    int gain[32];
    gain[0] = exchangeValue[moveCaptured(move)];
    int onSquare = exchangeValue[piece];
    if (piece == PAWN && (bitMask[f] & seventhRank[us])) {
        gain[0] += 875;
        onSquare = exchangeValue[movePromotion(move)];
    }
    Bitboard attackers = attackersOf(pos, t, pos->occupancy);
    if (!(piece == PAWN && moveCaptured(move) == 0))
        attackers &= ~bitMask[f];
    if (piece != KING)
        attackers |= hiddenAttacker(pos, t, f);
    attackers &= ~bitMask[f];

    int side = us ^ 1;
    int n = 1;
    while (n < 32) {
        Bitboard mine = attackers & pos->colours[side];
        int kind = 0;
        Bitboard set = 0;
        for (int k = PAWN; k <= KING; k++) {
            set = mine & pos->pieces[k - 1];
            if (set) {
                kind = k;
                break;
            }
        }
        if (!kind)
            break;
        int a = lsb(set);
        gain[n] = onSquare - gain[n - 1];
        if (onSquare == 10000)
            break;
        // A pawn recapturing onto its last rank counts as a queen: 975 - 100 = 875 more is won,
        // and 975 now stands to be taken.
        if (kind == PAWN && (bitMask[a] & seventhRank[side])) {
            gain[n] += 875;
            onSquare = 975;
        } else {
            onSquare = exchangeValue[kind];
        }
        if (kind != KING)
            attackers |= hiddenAttacker(pos, t, a);
        attackers &= ~bitMask[a];
        n++;
        if (!attackers)
            break;
        side ^= 1;
    }
    // Unwinds from the last capture: a side may decline to go on, so each entry becomes min(gain[k
    // - 1], -gain[k]). Queen takes a pawn guarded by a pawn: gain is {100, 975 - 100 = 875} and
    // the result is -875.
    for (int k = n - 1; k >= 1; k--)
        gain[k - 1] = -(-gain[k - 1] > gain[k] ? -gain[k - 1] : gain[k]);
    return gain[0];
}

int moveIsLegal(const Position *pos, Move move, Bitboard pinned)
{
    if (move & MOVE_CASTLE)
        return 1;
    int us = pos->side;
    int f = moveFrom(move), t = moveTo(move);
    if (move & MOVE_EP) {
        // The captured pawn is on the mover's rank and the target's file: e5 takes d6 gives 4 * 8
        // + 3 = 35, d5. Two pawns leave that rank at once, which a pin test of the mover alone
        // would miss.
        int e = rankOf(f) * 8 + fileOf(t);
        Bitboard o = pos->occupancy ^ bitMask[f] ^ bitMask[t] ^ bitMask[e];
        return !sliderReachesKing(pos, us, o);
    }
    int k = pos->kingSquare[us];
    if (f == k)
        return !squaresAttacked(pos, us ^ 1, bitMask[t]);
    // A pinned piece may only move along the line through its king.
    return !(pinned & bitMask[f]) || direction[f][k] == direction[t][k];
}
