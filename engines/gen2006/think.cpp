// Iterative deepening over the root moves, time budget, stop rules and info output.
#include "think.h"

#include <cstdio>
#include <cstring>
#include <poll.h>

#include "bitboard.h"
#include "board.h"
#include "book.h"
#include "clock.h"
#include "eval.h"
#include "movegen.h"
#include "ordering.h"
#include "position.h"
#include "search.h"
#include "searchinfo.h"
#include "tt.h"
#include "uci.h"

namespace sloam {

// Answers one "go" by deepening the search over the root moves until time, depth or a stop rule
// ends it. A book move may end it early; otherwise the budget is set, the tables are reset and
// each iteration reuses the root scores of the one before for ordering. The shared record rsi
// carries times, state and scores to the polling inside search, which can stop the work at any
// depth. Finished root moves update the result line, so an interrupted iteration still leaves an
// answer.
SearchInfo rsi;
int result[MAXPLY + 2];

void time_budget(int infinite, int wtime, int btime, int winc, int binc, int movestogo, int depth, int side,
                 int64_t *target, int64_t *maximum)
{
    // Fixed-depth and infinite searches are planned as if both clocks showed an hour, whatever was
    // sent.
    if (depth || infinite) wtime = btime = 3600000;
    int64_t own = side == WHITE ? wtime : btime;
    int64_t opp = side == WHITE ? btime : wtime;
    int64_t inc = side == WHITE ? winc : binc;
    // A lead on the clock is spent and a deficit is saved. With 60000 against 40000 ms, t is
    // 80000; without increment or move count the target is 2000 and the maximum 8000.
    int64_t t = 2 * own - opp;
    if (movestogo == 0 && inc == 0) {
        *target = t / 40;
        *maximum = t / 10;
    } else if (movestogo == 0) {
        *target = t / 24 + inc;
        *maximum = inc - 100 > t / 4 ? inc - 100 : t / 4;
    } else if (movestogo == 1) {
        *target = t / 2;
        *maximum = t - 500 < t / 2 ? t - 500 : t / 2;
    } else {
        *target = t / (movestogo > 20 ? 20 : movestogo);
        *maximum = 4 * t / movestogo < t / 3 ? 4 * t / movestogo : t / 3;
    }
    // An increment larger than the clock (or a last move with the other
    // clock empty) gives a budget of the whole clock or more, and the move
    // would come after the flag. The search looks at the clock every 8192
    // nodes, which on a busy processor can be tens of milliseconds late: a
    // budget keeps 200 ms of the clock, or half of a clock of 400 ms or less.
    int64_t room = own > 400 ? own - 200 : own / 2;
    if (*target > room) *target = room;
    if (*maximum > room) *maximum = room;
}

void displaypv(const int *pv, int depth, int score)
{
    int64_t elapsed = gettime() - rsi.start_time;
    int hashfull = trans_hashfull(&tt);
    // Mate scores shrink by one per ply, so the distance is turned into moves: 32764 is mate at
    // ply 3 and prints as 2, while -32765 prints as -1.
    if (score >= -32702 && score <= 32702)
        printf("info depth %d seldepth %d score cp %d time %d nodes %llu hashfull %d ", depth, rsi.seldepth, score,
               int(elapsed), (unsigned long long)nodes, hashfull);
    else
        printf("info depth %d seldepth %d score mate %d time %d nodes %llu hashfull %d ", depth, rsi.seldepth,
               score > 0 ? (32768 - score) / 2 : -(score + 32767) / 2, int(elapsed), (unsigned long long)nodes,
               hashfull);
    if (elapsed > 0) printf("nps %llu ", (unsigned long long)nodes * 1000 / (unsigned long long)elapsed);
    printf("pv ");
    for (int i = 0; i < MAXPLY && pv[i]; i++) printf("%s ", displaymove(pv[i]));
    printf("\n");
}

// Plays the line out recursively and seeds each position on the way back, after undomove has
// restored its hash. An illegal move ends the line, and board and status are left as they were.
void pv_fill(const int *pv, int side)
{
    if (!pv[0]) return;
    if (!domove(pv[0], side)) return;
    pv_fill(pv + 1, 1 - side);
    undomove(side);
    trans_seed(&tt, status->hash, pv[0]);
}

static int64_t elapsed_ms() { return gettime() - rsi.start_time; }

// A ponder or infinite search that ended by itself waits here for "ponderhit" or "stop"
// (or "quit"): a bestmove before them would answer a position not yet sent.
static void wait_for_release()
{
    while (rsi.held) {
        check4input();
        if (!rsi.held) break;
        // Sleeps up to 10 ms or until input arrives, so waiting does not keep the processor busy.
        pollfd p = {0, POLLIN, 0};
        poll(&p, 1, 10);
    }
}

// Writes the best line to res, ended by 0; res[0] remains 0 only when side has no legal move. The
// unnamed node and move-time arguments have no effect here.
void think(int infinite, int wtime, int btime, int winc, int binc, int movestogo, int ponder, int depth, int,
           int, int *res, int side)
{
    res[0] = res[1] = 0;

    // The book returns without wait_for_release, so it is left out when the answer has to be held
    // back. List 63 lies past the plies at which search generates moves.
    if (use_own_book && !ponder && !infinite) {
        int count = genmoves(side, 63);
        book_file = side == WHITE ? wbook : bbook;
        res[0] = book_move(side, count);
        if (res[0]) {
            res[1] = 0;
            return;
        }
    }

    int64_t target, maximum;
    time_budget(infinite, wtime, btime, winc, binc, movestogo, depth, side, &target, &maximum);
    if (depth == 0) depth = 64;
    if (depth > 64) depth = 64;

    // A new date makes entries of earlier searches the first to be replaced.
    tt.date++;
    int64_t now = gettime();
    rsi.start_time = rsi.info_time = now;
    rsi.target_time = now + target;
    rsi.max_time = now + maximum;
    rsi.state = infinite ? STATE_INFINITE : ponder ? STATE_PONDER : STATE_TIMED;
    rsi.held = rsi.state != STATE_TIMED;

    reduced[0] = 0;
    nodes = qnodes = 0;
    memset(killer1, 0, sizeof killer1);
    memset(killer2, 0, sizeof killer2);
    memset(matekiller, 0, sizeof matekiller);
    memset(evalvalue, 0, sizeof evalvalue);
    memset(history, 0, sizeof history);
    // Starting both at 1 gives untried moves a full hit ratio, so they are neither pruned nor
    // reduced, and the ratio has no zero total.
    for (int s = 0; s < 2; s++)
        for (int p = 0; p < 8; p++)
            for (int q = 0; q < 64; q++) histhit[s][p][q] = histtot[s][p][q] = 1;

    int tmove = 0, ld = 0, ud = 0, lo = -32767, up = 32767, threat = 0;
    // Only the move and the threat flag are used; the bounds are ignored, because the root needs a
    // move and not just a score.
    trans_probe(&tt, status->hash, &tmove, &ld, &ud, &lo, &up, &threat);
    hashmv[0] = tmove;

    evalvalue[0] = rsi.root_eval = rsi.prev_score = eval(side);

    bool incheck = king_attacked(side);
    ischeck[0] = incheck ? 1 : 0;
    int single = 0, first = 1, n;
    if (incheck) {
        n = gen_evasions(side, 0);
        // No evasion means checkmate: res[0] stays 0, and held is cleared since there is no move
        // to wait for.
        if (n == 0) {
            rsi.state = STATE_STOPPED;
            rsi.held = 0;
            return;
        }
        if (n == 1) single = 1;
        first = 2;
    } else {
        n = genmoves(side, 0);
    }
    movcnt[0] = n;
    prescore(side, 0);

    rsi.best_changed = rsi.obvious_move = rsi.mate_iterations = 0;
    rsi.root_moves = n;
    int cpv[MAXPLY + 1];
    bool no_legal_move = false;
    MoveEntry *end = M[0] + n;

    int d;
    for (d = first; d <= depth; d++) {
        int alpha = -32767, searched = 0;
        // Tells periodic_poll that no move of this iteration has a score yet.
        rsi.score = -32767;
        rsi.seldepth = 0;
        rsi.best_changed = 0;
        if (elapsed_ms() > 1000) printf("info depth %d\n", d);
        rsi.iteration = d;
#ifndef SLOAM_E35
        rsi.double_iteration = 2 * d;
#endif

        for (MoveEntry *e = M[0]; (e = sortmove(e, end)) != nullptr; e++) {
            int m = e->move;
            if (!domove(m, side)) {
                // Puts illegal moves at the bottom of the order for later iterations.
                e->score = -32767;
                continue;
            }
            rsi.root_move = m;
            searched++;
            rsi.root_move_number = searched;
            int newdepth = extensions(1, m, side, 0, d, threat, single);
            if (elapsed_ms() > 1000) printf("info currmove %s currmovenumber %d\n", displaymove(m), searched);
            cpv[1] = 0;
            int v;
            if (searched == 1) {
                v = -search(cpv, -32767, 32767, 1 - side, newdepth, 1, 1);
            } else {
                // Later moves first face a window of width one above alpha. Only one that beats it
                // is searched again for an exact score, and this also marks the iteration as
                // unsettled.
                v = -search(cpv, -alpha - 1, -alpha, 1 - side, newdepth, 1, 0);
                if (v > alpha && rsi.state != STATE_STOPPED) {
                    if (elapsed_ms() > 1000)
                        printf("info currmove %s currmovenumber %d\n", displaymove(m), searched);
                    v = -search(cpv, -32767, -alpha, 1 - side, newdepth, 1, 1);
                    rsi.best_changed = 1;
                }
            }
            undomove(side);
            // The move is taken back first, and the meaningless score of the broken search is
            // dropped before it can reach e->score or res.
            if (rsi.state == STATE_STOPPED) break;
            e->score = v;
            if (v > rsi.score) {
                rsi.score = v;
                res[0] = m;
                int k = 1;
                // cpv starts at ply 1, so its indexes match those of res, where entry 0 is the
                // root move.
                for (; k < MAXPLY && cpv[k]; k++) res[k] = cpv[k];
                res[k] = 0;
                if (v > alpha) {
                    alpha = v;
                    if (d > 4 || target > 100) displaypv(res, d, rsi.score);
                }
            }
        }

        if (rsi.state == STATE_STOPPED || elapsed_ms() > 1000) {
            int64_t el = elapsed_ms();
            printf("info depth %d seldepth %d time %d nodes %llu nps %llu \n", d, rsi.seldepth, int(el),
                   (unsigned long long)nodes, el > 0 ? (unsigned long long)nodes * 1000 / (unsigned long long)el : 0ULL);
            rsi.info_time = gettime();
        }
        if (rsi.state == STATE_STOPPED) break;
        if (searched == 0) {
            no_legal_move = true;
            break;
        }
        rsi.root_moves = searched;

        // Needs a best move that held through the iteration, a lead of more than 150 over the
        // second entry and no score drop beyond 50. Later iterations do not clear the flag.
        if (d > 1 && searched > 1 && !rsi.best_changed && n > 1 && M[0][0].score - M[0][1].score > 150 &&
            rsi.score - rsi.prev_score >= -50)
            rsi.obvious_move = 1;
        if (d > 4 && (rsi.score >= 32501 || rsi.score <= -32501)) rsi.mate_iterations++;

        // Ponder and infinite searches skip these early exits. With a target of 2000 ms, a settled
        // iteration stops after 1200 ms and an obvious move after 400 ms. A second iteration with
        // a mate score, or a single legal move past depth 4, stops regardless of time.
        if (rsi.state == STATE_TIMED) {
            int64_t el = elapsed_ms();
            if (rsi.mate_iterations > 1 || (d > 4 && searched == 1) ||
                (el > target * 60 / 100 && !rsi.best_changed && rsi.prev_score - rsi.score <= 50) ||
                (el > target / 5 && rsi.obvious_move)) {
                rsi.state = STATE_STOPPED;
                break;
            }
        }
        rsi.prev_score = rsi.score;
        if (res[0]) {
            // Seeds the line in the table so the next iteration finds its moves there even if
            // their entries were overwritten.
            if (domove(res[0], side)) {
                pv_fill(res + 1, 1 - side);
                undomove(side);
            }
            trans_seed(&tt, status->hash, res[0]);
        }
    }
    // Without a legal move there is nothing to wait for: the answer comes at once.
    if (no_legal_move) rsi.held = 0;
    wait_for_release();
    rsi.state = STATE_STOPPED;
    // A search stopped before its first root move finished still answers with a legal
    // move: the first one in the list's order.
    if (!res[0]) {
        for (int i = 0; i < n; i++) {
            if (!domove(M[0][i].move, side)) continue;
            undomove(side);
            res[0] = M[0][i].move;
            res[1] = 0;
            break;
        }
    }
}

} // namespace sloam
