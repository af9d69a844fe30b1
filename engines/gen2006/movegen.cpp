// Move generation on the rotated bitboards; targets in ascending square order.
#include "movegen.h"

#include "bitboard.h"
#include "board.h"

namespace sloam {

// One move list for each ply; a generator starts its list afresh, so a second call at the same ply
// replaces the first result, and it returns the number of moves. genmoves and gencaps do not test
// whether the own king is left attacked, which is for domove to find out, while gen_evasions
// leaves out king steps onto attacked squares and moves of pinned pieces. gen_qchecks gives checks
// that capture nothing. All of them write through Gen and draw squares with pop, so each set is
// walked from the lowest square up.
MoveEntry M[MAXPLY][MAXMOVES];

namespace {

struct Gen {
    MoveEntry *list;
    int n;
    void add(int m)
    {
        // Moves beyond MAXMOVES are dropped, so the list is never overrun.
        if (n < MAXMOVES) list[n++].move = m;
    }
};

// b must not be empty.
inline int pop(BITBOARD &b)
{
    int s = fastlsb(b);
    b &= b - 1;
    return s;
}

inline BITBOARD occupied() { return ~empty[R000]; }

// A pawn move, written four times on the last rank.
void add_pawn(Gen &g, int side, int from, int to, int capt)
{
    // The mask is tested on the square the pawn leaves, one rank before the last. So promotemask
    // of the opponent marks this side's own starting rank, which is how the double steps below use
    // it.
    if (promotemask[side] & bitmask000[from]) {
        for (int p = KNIGHT; p <= QUEEN; p++) g.add(mkmove(from, to, PAWN, capt, p));
    } else {
        g.add(mkmove(from, to, PAWN, capt, 0));
    }
}

// Own pieces are still among the targets; callers mask them out. Pawns have no entry and give 0.
BITBOARD piece_targets(int piece, int sq)
{
    switch (piece) {
    case KNIGHT: return knightmoves[sq];
    case BISHOP: return bishopslide(sq);
    case ROOK: return rookslide(sq);
    case QUEEN: return rookslide(sq) | bishopslide(sq);
    case KING: return kingmoves[sq];
    }
    return 0;
}

// One copy for each kind, inline in the generators: the kind's targets are
// chosen at compile time, and a kind the side lacks costs one test.
template <int piece>
__attribute__((always_inline)) inline void add_piece_moves(Gen &g, int side, BITBOARD mask)
{
    BITBOARD from_set = pieces[side][piece];
    while (from_set) {
        int f = pop(from_set);
        // mask selects the kind of move: all squares for genmoves, the opponent's pieces for
        // gencaps.
        BITBOARD t = piece_targets(piece, f) & ~pieces[side][0] & mask;
        while (t) {
            int to = pop(t);
            g.add(mkmove(f, to, piece, getpiece(bitmask000[to], 1 - side), 0));
        }
    }
}

// Inline in the generators, like the pieces' moves.
template <bool quiet>
__attribute__((always_inline)) inline void add_pawn_moves(Gen &g, int side)
{
    BITBOARD pawns = pieces[side][PAWN];
    while (pawns) {
        int f = pop(pawns);
        BITBOARD t = pawncaps[f][side] & pieces[1 - side][0];
        // The double step is nested in the single one, so a pawn cannot jump over a piece.
        if (quiet && (pawnmoves[f][side] & empty[R000])) {
            t |= pawnmoves[f][side];
            if ((promotemask[1 - side] & bitmask000[f]) && (pawnmoves2[f][side] & empty[R000]))
                t |= pawnmoves2[f][side];
        }
        while (t) {
            int to = pop(t);
            add_pawn(g, side, f, to, getpiece(bitmask000[to], 1 - side));
        }
    }
}

void add_ep(Gen &g, int side)
{
    int ep = status->epsq;
    if (ep == -1) return;
    // Looks backwards from the target: the squares an opposing pawn on ep would attack are those
    // from which side's pawns can take there. The captured pawn is named outright, as ep itself is
    // empty.
    BITBOARD p = pieces[side][PAWN] & pawncaps[ep][1 - side];
    while (p) g.add(mkmove(pop(p), ep, PAWN, PAWN, 0));
}

} // namespace

int genmoves(int side, int ply)
{
    Gen g = {M[ply], 0};
    add_pawn_moves<true>(g, side);
    add_piece_moves<KNIGHT>(g, side, ~BITBOARD(0));
    add_piece_moves<BISHOP>(g, side, ~BITBOARD(0));
    add_piece_moves<ROOK>(g, side, ~BITBOARD(0));
    add_piece_moves<QUEEN>(g, side, ~BITBOARD(0));
    add_piece_moves<KING>(g, side, ~BITBOARD(0));
    int c = status->castle;
    if (side == WHITE) {
        // Bits 1 and 2 are White's short and long castling, 4 and 8 Black's. The move is written
        // as the king's step alone, here e1 (4) to g1 (6).
        if (c & 1) g.add(mkmove(4, 6, KING, 0, 0));
        if (c & 2) g.add(mkmove(4, 2, KING, 0, 0));
    } else {
        if (c & 4) g.add(mkmove(60, 62, KING, 0, 0));
        if (c & 8) g.add(mkmove(60, 58, KING, 0, 0));
    }
    add_ep(g, side);
    return g.n;
}

// A promotion counts here only if it captures.
int gencaps(int side, int ply)
{
    Gen g = {M[ply], 0};
    add_pawn_moves<false>(g, side);
    add_piece_moves<KNIGHT>(g, side, pieces[1 - side][0]);
    add_piece_moves<BISHOP>(g, side, pieces[1 - side][0]);
    add_piece_moves<ROOK>(g, side, pieces[1 - side][0]);
    add_piece_moves<QUEEN>(g, side, pieces[1 - side][0]);
    add_piece_moves<KING>(g, side, pieces[1 - side][0]);
    add_ep(g, side);
    return g.n;
}

// Lists the pieces of side that reach sq, found by looking outwards from sq, and returns their
// number. The square is in the low six bits and the kind from bit 12 up. pawns is 0 when sq is
// empty, where a pawn could not capture.
int addattack(int sq, int side, int pawns, int *list)
{
    int n = 0;
    const BITBOARD *p = pieces[side];
    // The slides only where the side has pieces that move along them.
    BITBOARD diag = (p[BISHOP] | p[QUEEN]) ? bishopslide(sq) : 0;
    BITBOARD straight = (p[ROOK] | p[QUEEN]) ? rookslide(sq) : 0;
    BITBOARD sets[6] = {
        pawns ? p[PAWN] & pawncaps[sq][1 - side] : 0,
        p[KNIGHT] & knightmoves[sq],
        p[BISHOP] & diag,
        p[ROOK] & straight,
        p[QUEEN] & (straight | diag),
        p[KING] & kingmoves[sq],
    };
    // t + 1 is the piece kind, so sets must keep the order pawn to king; a rook on h1 becomes 7 |
    // (4 << 12).
    for (int t = 0; t < 6; t++) {
        BITBOARD b = sets[t];
        while (b) list[n++] = pop(b) | ((t + 1) << 12);
    }
    return n;
}

// Meant for a side in check. It adds king moves, then captures of the checking piece, then moves
// onto the line between it and the king.
int gen_evasions(int side, int ply)
{
    Gen g = {M[ply], 0};
    int opp = 1 - side;
    int k = fastlsb(pieces[side][KING]);
    int checkers[32];
    int nchk = addattack(k, opp, 1, checkers);

    // King moves, the king's own square taken as empty so that lines through it count.
    toggle_empty(k);
    BITBOARD t = kingmoves[k] & ~pieces[side][0];
    while (t) {
        int to = pop(t);
        // Covers captures by the king too: a defended piece cannot be taken.
        if (!isatt(opp, bitmask000[to])) g.add(mkmove(k, to, KING, getpiece(bitmask000[to], opp), 0));
    }
    // The king must be back on the board before the pin tests and slides below.
    toggle_empty(k);
    // Only the king can answer a double check.
    if (nchk >= 2 || nchk == 0) return g.n;

    int csq = checkers[0] & 63, cpiece = (checkers[0] >> 12) & 7;

    // En passant of a checking pawn that has just advanced two ranks.
    int ep = status->epsq;
    // The en passant square lies behind the checking pawn: for White, a checker on d5 (35) and ep
    // on d6 (43).
    if (cpiece == PAWN && ep != -1 && ep == (side == WHITE ? csq + 8 : csq - 8)) {
        // The file test stops a wrap round the edge: h5 (39) + 1 would be a6.
        if (file_of(csq) < 7 && (pieces[side][PAWN] & bitmask000[csq + 1]) && !is_bound(csq + 1, k, side))
            g.add(mkmove(csq + 1, ep, PAWN, PAWN, 0));
        if (file_of(csq) > 0 && (pieces[side][PAWN] & bitmask000[csq - 1]) && !is_bound(csq - 1, k, side))
            g.add(mkmove(csq - 1, ep, PAWN, PAWN, 0));
    }

    int list[32];
    int n = addattack(csq, side, 1, list);
    // Walked backwards, so queens come first and pawns last; the king's captures are already in
    // the list.
    for (int i = n - 1; i >= 0; i--) {
        int f = list[i] & 63, p = (list[i] >> 12) & 7;
        if (p == KING || is_bound(f, k, side)) continue;
        if (p == PAWN) add_pawn(g, side, f, csq, cpiece);
        else g.add(mkmove(f, csq, p, cpiece, 0));
    }

    // Only a slider at a distance leaves squares to block.
    if ((cpiece == BISHOP || cpiece == ROOK || cpiece == QUEEN) && !(kingmoves[k] & bitmask000[csq])) {
        int fwd = side == WHITE ? 8 : -8;
        // Follows the squares between checker and king until runto ends with -1.
        for (int s = runto[k][csq]; s != -1; s = runto[k][s]) {
            int cand[40];
            // Pawns are left out because they block by advancing, which is worked out below.
            int c = addattack(s, side, 0, cand);
            int behind = s - fwd;
            if (behind >= 0 && behind < 64 && (pieces[side][PAWN] & bitmask000[behind])) {
                cand[c++] = behind | (PAWN << 12);
            } else if (behind >= 0 && behind < 64 && (empty[R000] & bitmask000[behind])) {
                // The double step: to block on e4 (28), e3 (20) must be empty and the pawn on e2
                // (12).
                int b2 = behind - fwd;
                if (b2 >= 0 && b2 < 64 && (pieces[side][PAWN] & bitmask000[b2]) &&
                    (promotemask[1 - side] & bitmask000[b2]))
                    cand[c++] = b2 | (PAWN << 12);
            }
            // Pawn advances were appended last, so here they come first.
            for (int i = c - 1; i >= 0; i--) {
                int f = cand[i] & 63, p = (cand[i] >> 12) & 7;
                if (p == KING || is_bound(f, k, side)) continue;
                if (p == PAWN) add_pawn(g, side, f, s, 0);
                else g.add(mkmove(f, s, p, 0, 0));
            }
        }
    }
    return g.n;
}

// Works back from the enemy king: a piece gives check from just those squares that its own kind of
// move reaches from the king's square. Direct checks come first, then discovered ones, then
// castling.
int gen_qchecks(int side, int ply)
{
    Gen g = {M[ply], 0};
    int opp = 1 - side;
    int e = fastlsb(pieces[opp][KING]);
    BITBOARD emp = empty[R000];

    // Knights. A piece reaches a square exactly when the square reaches the
    // piece, so only the squares that the kind's pieces reach are looked at
    // (none for a kind the side lacks): the same moves in the same order.
    BITBOARD reached = 0;
    for (BITBOARD b = pieces[side][KNIGHT]; b;) reached |= knightmoves[pop(b)];
    BITBOARD cs = knightmoves[e] & emp & reached;
    while (cs) {
        int s = pop(cs);
        BITBOARD f = pieces[side][KNIGHT] & knightmoves[s];
        while (f) g.add(mkmove(pop(f), s, KNIGHT, 0, 0));
    }
    // Sliders.
    for (int p = BISHOP; p <= QUEEN; p++) {
        if (!pieces[side][p]) continue;
        reached = 0;
        for (BITBOARD b = pieces[side][p]; b;) {
            int f = pop(b);
            reached |= p == BISHOP ? bishopslide(f) : p == ROOK ? rookslide(f) : (bishopslide(f) | rookslide(f));
        }
        BITBOARD reach_e = p == BISHOP ? bishopslide(e) : p == ROOK ? rookslide(e) : (bishopslide(e) | rookslide(e));
        cs = reach_e & emp & reached;
        while (cs) {
            int s = pop(cs);
            BITBOARD reach = p == BISHOP ? bishopslide(s) : p == ROOK ? rookslide(s) : (bishopslide(s) | rookslide(s));
            BITBOARD f = pieces[side][p] & reach;
            while (f) g.add(mkmove(pop(f), s, p, 0, 0));
        }
    }
    // Pawn pushes onto a square that attacks the king.
    int fwd = side == WHITE ? 8 : -8;
    int sqs[2];
    int ns = 0;
    if (side == WHITE) {
        // The squares from which a white pawn attacks the king, one rank below it: for g8 (62) f7
        // (53) and h7 (55). The file tests keep them from wrapping.
        if (file_of(e) > 0 && e - 9 >= 0) sqs[ns++] = e - 9;
        if (file_of(e) < 7 && e - 7 >= 0) sqs[ns++] = e - 7;
    } else {
        if (file_of(e) > 0 && e + 7 < 64) sqs[ns++] = e + 7;
        if (file_of(e) < 7 && e + 9 < 64) sqs[ns++] = e + 9;
    }
    for (int i = 0; i < ns; i++) {
        int s = sqs[i];
        if (!(emp & bitmask000[s])) continue;
        int b = s - fwd;
        if (b < 0 || b > 63) continue;
        if (pieces[side][PAWN] & bitmask000[b]) {
            // s is a rank short of the king's, never the last rank, so no promotion arises.
            g.add(mkmove(b, s, PAWN, 0, 0));
        } else if ((emp & bitmask000[b]) && rank_of(e) == (side == WHITE ? 4 : 3)) {
            // A double step ends on White's fourth rank and can check only a king on the fifth:
            // king e5 (36), s d4 (27), b d3 (19), b2 d2 (11). The rank test also keeps b2 on the
            // board.
            int b2 = b - fwd;
            if (pieces[side][PAWN] & bitmask000[b2]) g.add(mkmove(b2, s, PAWN, 0, 0));
        }
    }
    // Discovered checks: a piece that alone stands between the king and an own slider.
    if (pieces[side][BISHOP] | pieces[side][ROOK] | pieces[side][QUEEN]) {
        BITBOARD seen = (rookslide(e) | bishopslide(e)) & pieces[side][0];
        while (seen) {
            int f = pop(seen);
            // The pin test with the enemy king's colour: it asks whether a slider of side stands
            // behind f.
            if (!is_bound(f, e, opp)) continue;
            int d = direction[e][f];
            // A piece that stays on this line still blocks it, so only moves off it uncover the
            // check.
            BITBOARD line = dirA[getdir_index(d)][e];
            int p = getpiece(bitmask000[f], side);
            if (p == PAWN) {
                // A pawn about to promote is left out.
                if (promotemask[side] & bitmask000[f]) continue;
                int s1 = f + fwd;
                if ((emp & bitmask000[s1]) && !(line & bitmask000[s1])) {
                    g.add(mkmove(f, s1, PAWN, 0, 0));
                    if ((promotemask[opp] & bitmask000[f]) && (emp & bitmask000[s1 + fwd]))
                        g.add(mkmove(f, s1 + fwd, PAWN, 0, 0));
                }
                continue;
            }
            BITBOARD t = piece_targets(p, f) & emp & ~line;
            while (t) g.add(mkmove(f, pop(t), p, 0, 0));
        }
    }
    // Castling that checks with the rook; long before short.
    int c = status->castle;
    int base = side == WHITE ? 0 : 56;
    int longbit = side == WHITE ? 2 : 8, shortbit = side == WHITE ? 1 : 4;
    // The rook lands on the d-file or f-file, and only a king on that file is considered.
    int rdest[2] = {base + 3, base + 5};
    int bits[2] = {longbit, shortbit};
    int kto[2] = {base + 2, base + 6};
    for (int i = 0; i < 2; i++) {
        if (!(c & bits[i]) || file_of(e) != file_of(rdest[i])) continue;
        int step = e > rdest[i] ? 8 : -8;
        bool open = true;
        // Every square between rook and king must be empty: for d1 and a king on d8, that is d2 to
        // d7.
        for (int s = rdest[i] + step; s != e; s += step)
            if (!(emp & bitmask000[s])) open = false;
        if (open) g.add(mkmove(base + 4, kto[i], KING, 0, 0));
    }
    return g.n;
}

} // namespace sloam
