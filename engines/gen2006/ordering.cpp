// Ordering and extension rules; the e35 build has its own danger tests and extensions.
#include "ordering.h"

#include "bitboard.h"
#include "board.h"
#include "search.h"
#include "searchinfo.h"
#include "see.h"

namespace sloam {

// Ranks the moves of a ply, hands them out best first and decides how deep each is searched.
// prescore or qprescore scores the entries of M[ply], whose length movcnt[ply] must be set
// beforehand, and sortmove brings one entry forward per call, so a cutoff saves sorting the rest.
// The score bands run from hash move through mate killer, good captures and killers to history,
// with losing captures and underpromotions near -1000. extensions works on the position after the
// move and leaves the check flag for the next ply.
void prescore(int side, int ply)
{
    MoveEntry *l = M[ply];
    for (int i = 0; i < movcnt[ply]; i++) {
        int m = l[i].move;
        int capt = mv_capt(m), prom = mv_prom(m), piece = mv_piece(m);
        if (m == hashmv[ply]) l[i].score = 8388608;
        else if (m == matekiller[ply]) l[i].score = 4194304;
        else if (capt || prom) {
            int mvvlva = prom + 6 * capt - piece;
            l[i].score = captgood(m, side) ? 2097152 + mvvlva : mvvlva - 1000;
        } else if (m == killer1[ply]) l[i].score = 1048576;
        else if (m == killer2[ply]) l[i].score = 524288;
        else l[i].score = history[side][piece][mv_to(m)];
    }
}

// Leaves captgood out, since qsearch calls it only when a move comes up and so spends no exchange
// calculation on moves behind a cutoff. A pawn taking a queen scores 30 - 1 = 29, a queen taking a
// pawn 6 - 5 = 1.
void qprescore(int ply)
{
    MoveEntry *l = M[ply];
    for (int i = 0; i < movcnt[ply]; i++) {
        int m = l[i].move;
        l[i].score = mv_prom(m) + 6 * mv_capt(m) - mv_piece(m);
    }
}

int captgood(int move, int side)
{
    int prom = mv_prom(move), capt = mv_capt(move);
    if (prom && prom != QUEEN) return 0;
    // Taking a piece worth at least the capturer is accepted at once, which spares the call to
    // swap.
    if (capt && (prom == QUEEN || pcval[capt] >= pcval[mv_piece(move)])) return 1;
    return swap(move, side) >= 0;
}

MoveEntry *sortmove(MoveEntry *first, MoveEntry *end)
{
    if (first >= end) return nullptr;
    // Both the score and its entry are chosen without a branch: the
    // comparisons' outcomes are too irregular to predict.
    MoveEntry *best = first;
    int bestscore = first->score;
    for (MoveEntry *e = first + 1; e < end; e++) {
        int s = e->score;
        bool better = s > bestscore;
        bestscore = better ? s : bestscore;
        best = better ? e : best;
    }
    MoveEntry t = *first;
    *first = *best;
    *best = t;
    return first;
}

void updatepv(int move, int ply, int *pv, const int *childpv)
{
    pv[ply] = move;
    int k = ply + 1;
    // Lines are indexed by absolute ply and end at a 0 move, so the child's line starts at ply +
    // 1.
    for (; k < MAXPLY && childpv[k]; k++) pv[k] = childpv[k];
    if (k < MAXPLY) pv[k] = 0;
}

static bool passed_pawn_move(int move, int side)
{
    return mv_piece(move) == PAWN && !(pieces[1 - side][PAWN] & passedpawnmask[side][mv_to(move)]);
}

#ifdef SLOAM_E35
// A queen that lands near the enemy king is never pruned or reduced.
static bool queen_near_king(int move, int side)
{
    return mv_piece(move) == QUEEN && kdist(mv_to(move), fastlsb(pieces[1 - side][KING])) <= 2;
}
#endif

int move_is_dangerous(int move, int side)
{
    if (passed_pawn_move(move, side)) return 1;
#ifdef SLOAM_E35
    if (queen_near_king(move, side)) return 1;
#endif
    return 0;
}

int capt_is_dangerous(int move, int side)
{
    if (passed_pawn_move(move, side)) return 1;
    int capt = mv_capt(move);
    if (capt == QUEEN) return 1;
    if (capt == PAWN && !(pieces[side][PAWN] & passedpawnmask[1 - side][mv_to(move)])) return 1;
#ifdef SLOAM_E35
    if (queen_near_king(move, side)) return 1;
#endif
    return 0;
}

int extensions(int pvnode, int move, int side, int ply, int depth, int threat, int single)
{
    int check = isatt(side, pieces[1 - side][KING]) ? 1 : 0;
    ischeck[ply + 1] = check;
    int capt = mv_capt(move);
    bool piece_taken = capt >= KNIGHT && capt <= QUEEN;
    if (piece_taken) {
        BITBOARD officers = 0;
        for (int s = 0; s < 2; s++)
            officers |= pieces[s][KNIGHT] | pieces[s][BISHOP] | pieces[s][ROOK] | pieces[s][QUEEN];
        // An unextended move gets depth - 1, so a capture that leaves only kings and pawns gains
        // three plies.
        if (!officers) return depth + 2;
#ifndef SLOAM_E35
        if (bitcnt(officers) + 2 == 4) return depth + 1;
#endif
    }
    if (check || single) return depth;
#ifdef SLOAM_E35
    if (threat) return depth;
#else
    (void)threat;
#endif
    if (!pvnode) return depth - 1;
    int idx = hist_index();
    if (idx >= 2) {
        // H[idx - 1] holds the move just made, so idx - 2 is the opponent's move before it; a
        // capture there on the same square makes this one a recapture.
        int prev = H[idx - 2].move;
        if (mv_capt(prev) && mv_to(prev) == mv_to(move)) return depth;
    }
    if (mv_piece(move) == PAWN) {
        int r = side == WHITE ? rank_of(mv_to(move)) : 7 - rank_of(mv_to(move));
        if (r >= 6 || passed_pawn_move(move, side)) return depth;
    }
#ifndef SLOAM_E35
    if (capt && rsi.double_iteration - ply > 5) return depth;
#endif
    return depth - 1;
}

} // namespace sloam
