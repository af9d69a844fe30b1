// Quiescence search: stand pat, captures that do not lose, evasions, and quiet checks
// at the first levels.
#include "bitboard.h"
#include "board.h"
#include "eval.h"
#include "gameover.h"
#include "movegen.h"
#include "ordering.h"
#include "search.h"
#include "searchinfo.h"
#include "see.h"

namespace sloam {

// Searches on from a leaf until the position is calm enough to evaluate. Out of check, the static
// value is the lower limit for best, then captures that captgood accepts are tried, then quiet
// checks while qdepth allows; in check, all evasions are searched. The caller must set
// ischeck[ply] before the call, as this function does for its own children. Each level fills
// M[ply] and movcnt[ply] afresh.
int qsearch(int *pv, int alpha, int beta, int side, int ply, int qdepth)
{
    int alpha0 = alpha;
    int best = -32767, searched = 0;
    int cpv[MAXPLY + 1];
    if (ply > rsi.seldepth) rsi.seldepth = ply;
    qnodes++;
    evalvalue[ply] = -32767;
    pv[ply] = 0;
    cpv[ply + 1] = 0;
    // The value returned after a stop carries no result; callers look at rsi.state before using
    // it.
    if (!periodic_poll()) return alpha;

    if (status->fifty > 99) return 0;
    int idx = hist_index();
    // Steps of two compare positions with the same side to move, and the fifty counter limits how
    // far back a repetition can lie.
    for (int k = 4; k <= status->fifty && idx - k >= 0; k += 2)
        if (H[idx - k].hash == status->hash) return 0;

    // A mate on the next ply scores 32767 - (ply + 1), the best still possible here.
    if (beta > 32766 - ply) {
        beta = 32766 - ply;
        if (beta <= alpha) return beta;
    }
    if (alpha < ply - 32765) {
        alpha = ply - 32765;
        if (alpha >= beta) return alpha;
    }
    if (ply > 62 || idx > 510) return eval(side);

    bool incheck = ischeck[ply] != 0;
    int n;
    if (!incheck) {
        if (simplestalemate(side)) return 0;
        int v = eval(side);
        evalvalue[ply] = v;
        if (v >= beta) return v;
        if (v > -32767) {
            best = v;
            if (v > alpha) alpha = v;
        }
        n = gencaps(side, ply);
        movcnt[ply] = n;
        qprescore(ply);
    } else {
        n = gen_evasions(side, ply);
        if (n == 0) return ply - 32767;
        movcnt[ply] = n;
        prescore(side, ply);
        // Cancels the qdepth - 1 below, so answering a check uses up no depth.
        qdepth++;
    }

    MoveEntry *end = M[ply] + n;
    for (MoveEntry *e = M[ply]; (e = sortmove(e, end)) != nullptr; e++) {
        int m = e->move;
        if (!incheck) {
            int prom = mv_prom(m);
            if (prom && prom != QUEEN) continue;
            if (!captgood(m, side)) continue;
        }
        if (!domove(m, side)) continue;
        int gives_check = isatt(side, pieces[1 - side][KING]) ? 1 : 0;
        ischeck[ply + 1] = gives_check;
        // Skips a quiet-natured capture whose gain plus a margin of 100 cannot lift the static
        // value above alpha. The move is already on the board, so it must be undone; best still
        // takes the estimate.
        if (alpha0 + 1 == beta && !incheck && evalvalue[ply] < alpha && !gives_check && !capt_is_dangerous(m, side)) {
            int value = evalvalue[ply] + pcval[mv_capt(m)] + pcval[mv_prom(m)] + 100;
            if (value <= alpha) {
                if (value > best) best = value;
                undomove(side);
                continue;
            }
        }
        int v = -qsearch(cpv, -beta, -alpha, 1 - side, ply + 1, qdepth - 1);
        undomove(side);
        searched++;
        if (rsi.state == STATE_STOPPED) return alpha;
        if (v > best) {
            updatepv(m, ply, pv, cpv);
            best = v;
            if (v > alpha) {
                alpha = v;
                if (v >= beta) return v;
            }
        }
    }

    // Level -1 tries checks only in an open window. The captures are finished, so their list can
    // be overwritten.
    if (!incheck && (qdepth >= 0 || (qdepth >= -1 && beta - alpha > 1))) {
        n = gen_qchecks(side, ply);
        movcnt[ply] = n;
        prescore(side, ply);
        end = M[ply] + n;
        for (MoveEntry *e = M[ply]; (e = sortmove(e, end)) != nullptr; e++) {
            int m = e->move;
            if (swap(m, side) < 0) continue;
            if (!domove(m, side)) continue;
            ischeck[ply + 1] = isatt(side, pieces[1 - side][KING]) ? 1 : 0;
            int v = -qsearch(cpv, -beta, -alpha, 1 - side, ply + 1, qdepth - 1);
            undomove(side);
            searched++;
            if (rsi.state == STATE_STOPPED) return alpha;
            if (v > best) {
                best = v;
                if (v > alpha) {
                    updatepv(m, ply, pv, cpv);
                    alpha = v;
                    if (v >= beta) return v;
                }
            }
        }
    }

    // In check with no legal evasion searched, the side is mated.
    if (searched || !incheck) return best;
    return ply - 32767;
}

} // namespace sloam
