// Principal-variation alpha-beta search with null move, internal iterative deepening,
// history pruning, late-move reductions and futility pruning.
#include "search.h"

#include <cstdio>
#include <cstring>

#include "bitboard.h"
#include "board.h"
#include "clock.h"
#include "eval.h"
#include "movegen.h"
#include "ordering.h"
#include "searchinfo.h"
#include "tt.h"
#include "uci.h"

namespace sloam {

// Finds the value of a position below the root by alpha-beta search, calling itself through domove
// and undomove and handing over to qsearch when depth runs out. A node polls the clock, tests for
// draws, probes the table, tries a null move and then loops over its moves; the result feeds the
// killer and history tables and the transposition table. The arrays here are indexed by ply or by
// side, piece and square and are shared with the root loop. Once rsi.state is STATE_STOPPED,
// returned values mean nothing, so callers must test it before using one.
int movcnt[MAXPLY];
int hashmv[MAXPLY];
int killer1[MAXPLY + 2];
int killer2[MAXPLY + 2];
int matekiller[MAXPLY + 2];
int evalvalue[MAXPLY + 1];
// Read by search on entry but not computed there, so entry p has to be set before ply p is
// searched.
int ischeck[MAXPLY + 1];
int reduced[MAXPLY];
int history[2][8][64];
// Counts quiet moves tried at nodes that ended in a cutoff, while histhit counts those that caused
// it. Their ratio steers pruning and reductions.
int histtot[2][8][64];
int histhit[2][8][64];
uint32_t nodes;
uint32_t qnodes;

bool periodic_poll()
{
    nodes++;
    if (nodes % 8192 != 0) return true;
    check4input();
    if (rsi.state == STATE_STOPPED) return false;
    int64_t now = gettime();
    if (now - rsi.info_time > 1000) {
        rsi.info_time = now;
        int64_t elapsed = now - rsi.start_time;
        unsigned long long nps = elapsed > 0 ? (unsigned long long)nodes * 1000 / (unsigned long long)elapsed : 0;
        printf("info time %lld nodes %llu nps %llu \n", (long long)elapsed, (unsigned long long)nodes, nps);
    }
    if (now >= rsi.target_time) {
        if (now >= rsi.max_time) {
            rsi.state = STATE_STOPPED;
            return false;
        }
        // A score of -32767 means no root move of this iteration has finished, so the root
        // evaluation stands in. A drop of 50 or more moves the target to the maximum time: from 30
        // to -40 is 70, so the search goes on.
        int drop = rsi.score == -32767 ? rsi.root_eval - rsi.prev_score : rsi.prev_score - rsi.score;
        if (drop < 50) {
            rsi.state = STATE_STOPPED;
            return false;
        }
        rsi.target_time = rsi.max_time;
    }
    return true;
}

// The king is counted, so a result of 2 means one piece besides king and pawns.
static int officers_and_king(int side)
{
    return bitcnt(pieces[side][0] & ~pieces[side][PAWN]);
}

static inline bool is_quiet(int m) { return !mv_capt(m) && !mv_prom(m); }

// Rounds up, so a count of 1 stays 1 and does not fade to zero. Halving the whole table keeps the
// relative order of moves.
static void halve_history()
{
    int *h = &history[0][0][0];
    for (int i = 0; i < 2 * 8 * 64; i++) h[i] = (h[i] + 1) / 2;
}

// Returns a score from the view of side, which may lie outside the alpha-beta window. The caller
// passes ply 1 or more, because ischeck[ply - 1] is read. pv is indexed by ply and ends with 0.
int search(int *pv, int alpha, int beta, int side, int depth, int ply, int pvnode)
{
    if (depth < 1) return qsearch(pv, alpha, beta, side, ply, 0);

    int alpha0 = alpha;
    int best = -32767, bestmove = 0, legal = 0, single = 0;
    int cpv[MAXPLY + 1];
    int tried[MAXMOVES];
    int ntried = 0;
    if (ply > rsi.seldepth) rsi.seldepth = ply;
    cpv[ply + 1] = 0;
    pv[ply] = 0;
    evalvalue[ply] = -32767;
    reduced[ply] = 0;
    // Killers two plies down come from another branch, so they are cleared before this node's
    // grandchildren use them. This is why the arrays have two extra entries.
    killer1[ply + 2] = killer2[ply + 2] = matekiller[ply + 2] = 0;
    if (!periodic_poll()) return alpha;

    // Fifty moves and repetitions within the reversible stretch.
    if (status->fifty > 99) return 0;
    int idx = hist_index();
    // The same side is to move only at even distances, and four plies is the shortest cycle. One
    // earlier occurrence already scores as a draw.
    for (int k = 4; k <= status->fifty && idx - k >= 0; k += 2)
        if (H[idx - k].hash == status->hash) return 0;

    // Mate-distance pruning.
    if (beta > 32766 - ply) {
        beta = 32766 - ply;
        if (beta <= alpha) return beta;
    }
    if (alpha < ply - 32765) {
        alpha = ply - 32765;
        if (alpha >= beta) return alpha;
    }

    hashmv[ply] = 0;
    int tmove = 0, lower_depth = 0, upper_depth = 0, lower = -32767, upper = 32767, threat = 0;
    trans_probe(&tt, status->hash, &tmove, &lower_depth, &upper_depth, &lower, &upper, &threat);
    hashmv[ply] = tmove;
    if (!pvnode) {
        // A proven mate holds at any depth, so its bound counts as deep enough. Other bounds from
        // shallower searches are reset to the open window before the cutoff tests.
        if (lower > MATE_BOUND) lower_depth = depth;
        if (upper < -MATE_BOUND) upper_depth = depth;
        if (lower_depth < depth) lower = -32767;
        if (lower >= beta) return lower;
        if (upper_depth < depth) upper = 32767;
        if (upper <= alpha) return upper;
        if (lower == upper) return lower;
    }

    // Ends very long lines with the static evaluation, before any move list is generated for this
    // ply.
    if (ply > 62 || idx > 510) return eval(side);
    bool incheck = ischeck[ply] != 0;
    if (!pvnode && !incheck) evalvalue[ply] = eval(side);

    bool verified = false;
    // Passing must be a plausible lower bound for a real move. With only king and pawns having to
    // move can be a disadvantage, so another piece is required.
    if (!pvnode && depth > 1 && !incheck && !ischeck[ply - 1] && !threat && beta > -MATE_BOUND &&
        evalvalue[ply] >= beta && officers_and_king(side) >= 2) {
        status->move = 0;
        status[1] = status[0];
        status++;
        // The en passant right lapses with the pass, so its key must leave the hash too.
        if (status->epsq != -1) {
            status->hash ^= zobepsq[status->epsq];
            status->epsq = -1;
        }
        status->hash ^= zobcolor;
        status->fifty = 0;
        ischeck[ply + 1] = 0;
        int v = -search(cpv, -beta, 1 - beta, 1 - side, depth - 4, ply + 1, 0);
        status--;
        if (rsi.state == STATE_STOPPED) return alpha;
        // Being mated after a pass marks a threat. It switches off the pruning below, is passed to
        // extensions and is stored, so a later probe also skips the null move.
        if (v < -MATE_BOUND) threat = 1;
        if (v >= beta) {
            // With at most two pieces besides king and pawns, a deep null cutoff is confirmed by
            // real moves. If that fails, the normal move loop runs.
            if (depth >= 6 && officers_and_king(side) <= 3) {
                int w = nonullsearch(pv, alpha, beta, side, depth - 5, ply, 0);
                if (rsi.state == STATE_STOPPED) return alpha;
                if (w >= beta) {
                    best = w;
                    bestmove = pv[ply];
                    if (bestmove) tried[ntried++] = bestmove;
                    verified = true;
                }
            } else {
                // A mate found after a pass is not proven for real play, so the score is capped.
                best = v > MATE_BOUND ? MATE_BOUND : v;
                trans_store(&tt, status->hash, 0, depth, best > alpha0 ? best : -32767, best < beta ? best : 32767,
                            threat);
                return best;
            }
        }
    }

    if (!verified) {
        // Internal iterative deepening for a move to try first.
        if (pvnode && hashmv[ply] == 0 && depth > 2) {
            // Searches this same ply at half depth, so cpv[ply] receives the move to try first. If
            // it fails low there is no such move, and the second call opens alpha. Both overwrite
            // this ply's shared entries, hence the resets below.
            int v = search(cpv, alpha, beta, side, depth / 2, ply, pvnode);
            if (rsi.state == STATE_STOPPED) return alpha;
            if (v > MATE_BOUND || v < -MATE_BOUND) return v;
            if (v <= alpha) {
                v = search(cpv, -32767, beta, side, depth / 2, ply, pvnode);
                if (rsi.state == STATE_STOPPED) return alpha;
                if (v > MATE_BOUND || v < -MATE_BOUND) return v;
            }
            hashmv[ply] = cpv[ply];
            evalvalue[ply] = -32767;
            reduced[ply] = 0;
        }

        int n;
        if (!incheck) n = genmoves(side, ply);
        else {
            n = gen_evasions(side, ply);
            if (n == 0) return ply - 32767;
            if (n == 1) single = 1;
        }
        movcnt[ply] = n;
        prescore(side, ply);

        MoveEntry *end = M[ply] + n;
        for (MoveEntry *e = M[ply]; (e = sortmove(e, end)) != nullptr; e++) {
            int m = e->move;
            reduced[ply] = 0;
            if (!domove(m, side)) continue;
            if (ntried < MAXMOVES) tried[ntried++] = m;
            legal++;
            int newdepth = extensions(pvnode, m, side, ply, depth, threat, single);

            if (!pvnode && !incheck && !threat && newdepth < depth && e->score <= 32767) {
                bool quiet = is_quiet(m);
                bool danger = quiet ? move_is_dangerous(m, side) : capt_is_dangerous(m, side);
                int piece = mv_piece(m), to = mv_to(m);
                int hh = histhit[side][piece][to], ht = histtot[side][piece][to];
                // With depth 2 and 12 tries, a move with 1 hit is skipped, since 1 < 12 / 6.
                // Counts start at 1 and 1, so an untried move passes.
                if (depth <= 4 && legal > 3 && hh < ht / (depth + 4) && quiet && !danger) {
                    undomove(side);
                    continue;
                }
                // Below 60 percent hits costs one ply, and below 30 percent a second one when
                // depth exceeds 4. With 10 tries, 5 hits lose one ply and 2 hits lose two.
                if (depth > 2 && legal > 3 && quiet && !danger && hh < 3 * ht / 5) {
                    newdepth--;
                    reduced[ply] = 1;
                    if (depth > 4 && hh < 3 * ht / 10) newdepth--;
                }
                if (!reduced[ply] && depth <= 2 && evalvalue[ply] < alpha && !danger) {
                    int value = evalvalue[ply] + pcval[mv_prom(m)] + pcval[mv_capt(m)];
                    if (depth == 1 && !quiet) {
                        undomove(side);
                        continue;
                    }
                    value += depth == 1 ? 100 : 300;
                    if (value <= alpha) {
                        // Keeps the optimistic estimate as the score, so a node whose moves were
                        // skipped does not return too low a bound.
                        if (value > best) best = value;
                        undomove(side);
                        continue;
                    }
                }
            }

            int v;
            if (!pvnode || legal == 1) {
                v = -search(cpv, -beta, -alpha, 1 - side, newdepth, ply + 1, pvnode);
            } else {
                // Later moves only have to be shown no better than alpha, so a window of width one
                // suffices. A higher result is searched again with the full window.
                v = -search(cpv, -alpha - 1, -alpha, 1 - side, newdepth, ply + 1, 0);
                if (rsi.state == STATE_STOPPED) {
                    undomove(side);
                    return alpha;
                }
                if (v > alpha) v = -search(cpv, -beta, -alpha, 1 - side, newdepth, ply + 1, 1);
            }
            // A reduced move may not cause a cutoff on its shallow result alone; it is repeated at
            // depth - 1.
            if (rsi.state != STATE_STOPPED && reduced[ply] && v >= beta)
                v = -search(cpv, -beta, -alpha, 1 - side, depth - 1, ply + 1, pvnode);
            undomove(side);
            if (rsi.state == STATE_STOPPED) return alpha;
            if (v > best) {
                best = v;
                if (v > alpha) {
                    bestmove = m;
                    updatepv(m, ply, pv, cpv);
                    if (v >= beta) break;
                    alpha = v;
                }
            }
        }
        if (legal == 0) return incheck ? ply - 32767 : 0;
    }

    // Stays 0 when no move raised alpha, so a failed-low node teaches the tables nothing.
    if (bestmove) {
        int piece = mv_piece(bestmove), to = mv_to(bestmove);
        bool quiet = is_quiet(bestmove);
        if (best < 32704 && quiet && bestmove != killer1[ply]) {
            killer2[ply] = killer1[ply];
            killer1[ply] = bestmove;
        }
        if (best >= 32704) matekiller[ply] = bestmove;
        if (quiet) {
            history[side][piece][to] += depth * depth;
            if (history[side][piece][to] > 32767) halve_history();
            if (best >= beta) {
                // If the third quiet move cuts off, all three totals rise by one but only the
                // third gains a hit. Moves skipped by pruning are in the list as well.
                for (int i = 0; i < ntried; i++)
                    if (is_quiet(tried[i])) histtot[side][mv_piece(tried[i])][mv_to(tried[i])]++;
                histhit[side][piece][to]++;
            }
        }
    }
    // With alpha 10 and beta 50, a best of 60 is stored as a lower bound, 5 as an upper bound, and
    // 30 as both, which makes it exact.
    trans_store(&tt, status->hash, bestmove, depth, best > alpha0 ? best : -32767, best < beta ? best : 32767, threat);
    return best;
}

// Confirms a null-move cutoff by searching real moves at the same ply, without table, null move or
// pruning at this node; the replies use search again. It overwrites M[ply], so the caller must
// generate its own list afterwards.
int nonullsearch(int *pv, int alpha, int beta, int side, int depth, int ply, int pvnode)
{
    int best = -32767, legal = 0, single = 0;
    int cpv[MAXPLY + 1];
    if (ply > rsi.seldepth) rsi.seldepth = ply;
    cpv[ply + 1] = 0;
    pv[ply] = 0;
    reduced[ply] = 0;
    bool incheck = ischeck[ply] != 0;
    int n;
    if (!incheck) n = genmoves(side, ply);
    else {
        n = gen_evasions(side, ply);
        if (n == 0) return ply - 32767;
        if (n == 1) single = 1;
    }
    movcnt[ply] = n;
    prescore(side, ply);
    MoveEntry *end = M[ply] + n;
    for (MoveEntry *e = M[ply]; (e = sortmove(e, end)) != nullptr; e++) {
        int m = e->move;
        if (!domove(m, side)) continue;
        int newdepth = extensions(pvnode, m, side, ply, depth, 0, single);
        int v = -search(cpv, -beta, -alpha, 1 - side, newdepth, ply + 1, pvnode);
        undomove(side);
        if (rsi.state == STATE_STOPPED) return alpha;
        legal++;
        if (v > best) {
            best = v;
            if (v > alpha) {
                updatepv(m, ply, pv, cpv);
                alpha = v;
                if (v >= beta) return v;
            }
        }
    }
    if (legal) return best;
    return incheck ? ply - 32767 : 0;
}

} // namespace sloam
