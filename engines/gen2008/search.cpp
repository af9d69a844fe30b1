/*
 * Chooses a move by iterative deepening over a fail-soft alpha-beta search with negated scores.
 * iterativeDeepening orders the root moves and searches each made move with pvSearch for exact
 * scores, with zeroWindowSearch or checkEvasionSearch for cheap tests against one bound, and with
 * the quiescence functions once depth runs out. SearchData is shared by all of them: node counter,
 * status, clock limits, killers, history and the per-ply slots. Every search node counts itself
 * through tick, which may set the status to stopped. From then on the searches return a
 * meaningless 0, so a caller must take its move back and test the status before it uses a score.
 */
#include "search.h"

#include <cstdio>
#include <cstring>

#include "attacks.h"
#include "bitboard.h"
#include "evaluate.h"
#include "input.h"
#include "movegen.h"
#include "movepick.h"
#include "options.h"
#include "output.h"
#include "position.h"
#include "see.h"
#include "uci.h"

// Lines are indexed by ply, not from 0, so an array has to hold the deepest ply plus the 0 that
// ends the line.
static const int PV_SIZE = MAX_PLY + 2;

static inline bool isQuiet(Move m) { return !(m & MOVE_TACTICAL); }

// Puts m in front of the child's line. Both arrays use the same ply index, so the child's part
// starts at ply + 1 and keeps its place. The loop stops one short of the end, which leaves room
// for the closing 0.
static void copyPv(Move *pv, int ply, Move m, const Move *child)
{
    pv[ply] = m;
    int i = ply + 1;
    while (i < PV_SIZE - 1 && child[i]) {
        pv[i] = child[i];
        i++;
    }
    pv[i] = 0;
}

// Credits a quiet move that proved good, weighted by the square of the depth: a cut-off at depth 6
// adds 36, one at depth 2 adds 4.
static void addHistory(SearchData *sd, int side, Move m, int depth)
{
    int &h = sd->history[historyIndex(side, m)];
    h += depth * depth;
    // When one counter reaches 16384 the whole table is halved, so the counters keep their
    // relation to each other. Adding 1 first rounds up: 16384 becomes 8192, and a counter of 1
    // stays 1 instead of falling to 0.
    if (h >= 16384)
        for (int i = 0; i < 1024; i++)
            sd->history[i] = int(uint32_t(sd->history[i] + 1) >> 1);
}

static void addKiller(SearchData *sd, int ply, Move m)
{
    // The test keeps the two slots different. Without it a move that cuts twice in a row would
    // fill both and push out the older killer.
    if (m != sd->killer1[ply]) {
        sd->killer2[ply] = sd->killer1[ply];
        sd->killer1[ply] = m;
    }
}

// One earlier occurrence is enough to score a draw; the searches do not wait for a third.
static bool isRepetition(const Position *pos)
{
    // With fewer than four reversible half-moves no position can have come back.
    if (pos->fifty < 4)
        return false;
    int first = pos->historyCount - pos->fifty;
    if (first < 0)
        first = 0;
    // The current key lies at historyCount, so the nearest candidate is four back, and steps of
    // two keep the same side to move. With historyCount 10 and fifty 6 the slots 6 and 4 are
    // compared. The null move sets fifty to 0, so this walk does not cross it.
    for (int i = pos->historyCount - 4; i >= first; i -= 2)
        if (pos->keyHistory[i] == pos->hashKey)
            return true;
    return false;
}

// A child searched by a main search probes the table at once: its bucket
// starts loading while the child's entry steps run.
static inline void prefetchChildEntry(const Position *pos)
{
    if (pos->trans)
        transPrefetch(pos->trans, pos->transMask, pos->hashKey);
}

// The same bucket, started as soon as the move is picked, before the check
// test and the move itself: the child's key from the moving and the taken
// piece, the side and the lost en-passant square. For castling, promotions,
// double steps, en-passant captures and lost castling rights the key is
// another one, and the prefetch after the move does the work.
static inline void prefetchChildOf(const Position *pos, Move m)
{
    if (!pos->trans)
        return;
    // The key is built from the move's own fields, so the board is not touched. A captured kind of
    // 0 means no capture.
    int us = pos->side, f = moveFrom(m), t = moveTo(m), k = movePiece(m), v = moveCaptured(m);
    uint64_t key = pos->hashKey ^ sideKey ^ pieceKey[us][k][f] ^ pieceKey[us][k][t];
    if (v)
        key ^= pieceKey[us ^ 1][v][t];
    if (pos->epSquare != -1)
        key ^= epKey[pos->epSquare];
    transPrefetch(pos->trans, pos->transMask, key);
}

// Stops a node while one more ply and one more key history slot are still free. The searches write
// the slot at ply + 1 before they make a move, so this test has to come before their move loops.
static inline bool atLimit(const Position *pos) { return pos->ply >= MAX_PLY - 1 || pos->historyCount >= KEY_HISTORY - 1; }

static inline void noteDepth(const Position *pos, SearchData *sd)
{
    if (pos->ply > sd->selectiveDepth)
        sd->selectiveDepth = pos->ply;
}

// lower and upper are bounds on the score. A caller that has proved one side only passes
// -INF_SCORE or INF_SCORE for the other.
static inline void store(Position *pos, int depth, Move m, int lower, int upper, int threat)
{
    if (pos->settings->transpositionTable)
        transStore(pos, depth, m, lower, upper, threat);
}

// Probe and the bound cut-offs of the zero-window searches; returns 1 and
// the score when a bound decides the node.
static bool probeCut(Position *pos, SearchData *sd, int beta, int depth, int *score)
{
    if (!pos->settings->transpositionTable)
        return false;
    TransEntry *e = transProbeAt(pos->trans + (uint32_t(pos->hashKey) & pos->transMask), pos->hashKey, pos->transDate);
    if (!e)
        return false;
    // The table's move is kept even when no bound decides the node, since it still helps to order
    // the moves. The threat bit shares the word and has to be masked off.
    sd->hashMove[pos->ply] = e->move & TT_MOVE_MASK & ~TT_THREAT;
    // Each bound has its own depth and counts only if it was searched at least as deep as asked.
    // For beta 50 and depth 4, a lower bound of 70 from depth 5 returns 70, and an upper bound of
    // 30 from depth 4 returns 30. A lower bound of 40 decides nothing.
    if (depth <= e->lowerDepth && e->lower >= beta) {
        *score = e->lower;
        return true;
    }
    if (depth <= e->upperDepth && e->upper < beta) {
        *score = e->upper;
        return true;
    }
    return false;
}

// Chooses the signed reading: quiet checks are generated while the budget
// is not below minus "Quiescence Check Depth", so the first quiescence
// node of a main search (budget 0) generates them.
int quietChecksWanted(int budget, int checkDepth) { return budget >= -checkDepth ? 1 : 0; }

// A stop seen in the searches: rare, so that their usual paths run straight.
static inline bool searchStopped(const SearchData *sd)
{
    return __builtin_expect(sd->status == STATUS_STOPPED, 0);
}

// The polling and the clock, every pollInterval nodes.
static void searchPoll(Position *pos, SearchData *sd)
{
    // Set before the input is read, so that tickDue measures the next interval from this node.
    sd->polledAt = sd->nodes;
    pollInput(pos, sd);
    if (searchStopped(sd))
        return;
    uint64_t now = getTime();
    if (now - sd->lastInfoTime > 1000) {
        sd->lastInfoTime = now;
        uint64_t elapsed = now - sd->startTime;
        printLeveled(OUT_STDOUT, "info time %llu nodes %llu hashfull %d nps %llu \n", (unsigned long long)elapsed,
                     (unsigned long long)sd->nodes, transHashfull(pos),
                     (unsigned long long)(elapsed ? sd->nodes * 1000 / elapsed : 0));
    }
    // Reached only once the target time has passed. The hard limit is tested first, so no
    // extension can go beyond it. After that a falling score gets all the time up to the limit, an
    // unsettled best move gets one more slice, and a settled one ends the search.
    if (sd->status == STATUS_THINKING && sd->timeLimited && now > sd->targetTime) {
        // A bestScore of -INF_SCORE means that no root move of this iteration is finished, so the
        // two iterations before it are compared instead. A drop of 40 or more counts as falling:
        // from 25 to -15 does, from 25 to -10 does not.
        bool falling = sd->bestScore == -INF_SCORE ? sd->lastScore + 40 <= sd->scoreBeforeLast
                                                   : sd->bestScore + 40 <= sd->lastScore;
        if (now >= sd->hardLimit) {
            sd->status = STATUS_STOPPED;
            printLeveled(OUT_LOG, "info string Aborting search\n");
        } else if (falling) {
            sd->targetTime = sd->hardLimit;
            printLeveled(OUT_LOG, "info string Time is extended in search\n");
        } else if (sd->researching || sd->bestMoveChanges > 0) {
            uint64_t t = sd->targetTime + sd->timeSlice;
            sd->targetTime = t < sd->hardLimit ? t : sd->hardLimit;
            printLeveled(OUT_LOG, "info string Time is extended in search\n");
        } else {
            sd->status = STATUS_STOPPED;
            printLeveled(OUT_LOG, "info string Aborting search\n");
        }
    }
}

static void stopAtNodeLimit(SearchData *sd)
{
    sd->status = STATUS_STOPPED;
    printLeveled(OUT_LOG, "info string Aborting search\n");
}

// The poll every pollInterval nodes and the node limit's test, reached
// only at the node count in tickLimit, which it then sets to the next
// count at which either is due.
__attribute__((noinline, cold)) static void tickDue(Position *pos, SearchData *sd)
{
    if (sd->nodes - sd->polledAt >= sd->pollInterval) {
        searchPoll(pos, sd);
        if (searchStopped(sd))
            return;
    }
    // Worked out after the poll, because the input may just have changed the status. A node limit
    // binds only while the status is STATUS_THINKING, not while pondering or analysing.
    bool limited = sd->status == STATUS_THINKING && sd->nodeLimited;
    if (limited && sd->nodes > sd->nodeLimit) {
        stopAtNodeLimit(sd);
        return;
    }
    // The sum is held at the largest 64-bit value, since a wrapped one would make every node call
    // this function.
    uint64_t next = sd->pollInterval > ~uint64_t(0) - sd->polledAt ? ~uint64_t(0) : sd->polledAt + sd->pollInterval;
    // The search may use exactly nodeLimit nodes, so the test is due one later. With polledAt
    // 5000, an interval of 1000 and a limit of 5500, next falls from 6000 to 5501. Comparing with
    // next - 1 keeps nodeLimit + 1 from overflowing.
    if (limited && sd->nodeLimit < next - 1)
        next = sd->nodeLimit + 1;
    sd->tickLimit = next;
}

// A node's count: one test in the searches, the rest out of line. This
// test, the stop tests and the ply limit's are marked rare, so that the
// compiler lays the searches' usual paths out straight.
static inline void tick(Position *pos, SearchData *sd)
{
    if (__builtin_expect(++sd->nodes >= sd->tickLimit, 0))
        tickDue(pos, sd);
}

void searchTick(Position *pos, SearchData *sd) { tick(pos, sd); }

// A position evaluated again in this search (the quiescence searches reach
// many positions more than once, and the table does not keep them) takes
// its value from the cache: the evaluation of a position is the same each
// time.
static inline EvalCacheEntry *evalCacheEntry(SearchData *sd, uint64_t key)
{
    return &sd->evalCache[key & (EVAL_CACHE_SIZE - 1)];
}

static inline int searchEvaluate(Position *pos, SearchData *sd, EvalSums *sums)
{
    // Each key has a single slot chosen by its low bits, and a newer position overwrites an older
    // one. Comparing the whole key keeps out other positions that share the slot. The sums are
    // filled on a hit as well, because the null move uses them after this call.
    EvalCacheEntry *c = evalCacheEntry(sd, pos->hashKey);
    if (c->key == pos->hashKey) {
        sums->mg = c->mg;
        sums->eg = c->eg;
        sums->info = c->info;
        return c->value;
    }
    int v = evaluateKeeping(pos, sums);
    // A pawn key whose lock is 0 (no pawns) can find a cleared pawn entry,
    // whose king zones differ from a filled one's, or a filled one, as the
    // table's history has it: its value is kept only where no king attack
    // reads the zones (no queen with another piece beside it).
    bool zonesRead = !uint32_t(pos->pawnKey >> 32) && (sums->info & 6);
    // The sums and the value are stored in 16 bits, so they are kept only if they survive the
    // narrowing. A sum of 40000 would come back as -25536.
    if (!zonesRead && sums->mg == int16_t(sums->mg) && sums->eg == int16_t(sums->eg) && v == int16_t(v)) {
        c->key = pos->hashKey;
        c->value = int16_t(v);
        c->mg = int16_t(sums->mg);
        c->eg = int16_t(sums->eg);
        c->info = int16_t(sums->info);
    }
    return v;
}

static inline int searchEvaluate(Position *pos, SearchData *sd)
{
    EvalSums sums;
    return searchEvaluate(pos, sd, &sums);
}

// The quiescence search; Known when the caller has just evaluated this
// very position (the evaluation of a position is the same each time).
template <bool Known>
static inline int quiescenceBody(Position *pos, SearchData *sd, int alpha, int beta, int budget, Move *pv, int known)
{
    int ply = pos->ply;
    // The line is emptied before any return, so a caller that copies it after an early return gets
    // no moves from an earlier sibling.
    pv[ply] = 0;
    tick(pos, sd);
    if (searchStopped(sd))
        return 0;
    noteDepth(pos, sd);
    if (__builtin_expect(isRepetition(pos), 0))
        return 0;
    if (__builtin_expect(atLimit(pos), 0))
        return evaluate(pos);
    int us = pos->side, them = us ^ 1;
    const SearchSettings *st = pos->settings;

    // A bare king in a corner with every flight square covered: a draw
    // by stalemate is likely, so the position scores 0.
    if (!(pos->colours[us] & ~pos->pieces[PAWN - 1] & ~pos->pieces[KING - 1])) {
        // Own pawns are masked out of the test above, so only another piece of this side rules the
        // case out. The side to move is not in check here, because checking moves lead to
        // quiescenceInCheck instead.
        int k = pos->kingSquare[us];
        if (k == 0 || k == 7 || k == 56 || k == 63) {
            bool all = true;
            Bitboard around = kingAttacks[k];
            while (around) {
                int q = popLsb(around);
                if (!squaresAttacked(pos, them, bitMask[q])) {
                    all = false;
                    break;
                }
            }
            if (all)
                return 0;
        }
    }

    int eval = Known ? known : searchEvaluate(pos, sd);
    // The side to move may decline to capture, so the static value is a floor for the result. It
    // is also what a node with no moves to try returns.
    int best = eval;
    // T is the set of enemy pieces worth capturing. The pruning below removes kinds from it before
    // the picker sees it.
    Bitboard T = pos->colours[them] & ~pos->pieces[KING - 1];
    if (eval > alpha) {
        if (eval >= beta)
            return eval;
        alpha = eval;
    } else if (st->deltaPruning && !(st->deltaPruningSolid && budget > 0)) {
        // Drops victims too small to lift the score to alpha. With eval -500 and alpha 0 pawns go
        // first and best becomes -250, then knights and bishops go and best becomes -50, while
        // rooks stay since -500 is not below -650. Raising best allows for what the skipped
        // captures might have won, and it still lies below alpha.
        if (eval < alpha - 250) {
            T &= ~pos->pieces[PAWN - 1];
            best = eval + 250;
            if (eval < alpha - 450 && popCount(T) > 1) {
                T &= ~(pos->pieces[KNIGHT - 1] | pos->pieces[BISHOP - 1]);
                best = eval + 450;
                if (eval < alpha - 650) {
                    T &= ~pos->pieces[ROOK - 1];
                    best = eval + 650;
                    if (eval < alpha - 1050) {
                        T &= ~pos->pieces[QUEEN - 1];
                        best = eval + 1050;
                    }
                }
            }
        }
    }

    MovePicker mp;
    pickerInit(pos, &mp, sd, budget, 1, quietChecksWanted(budget, st->quiescenceCheckDepth));
    Move childPv[PV_SIZE];
    MoveEntry *e;
    while ((e = pickerNext(pos, &mp, sd, T))) {
        Move m = e->move;
        // Looked for at the first move (many of these nodes have none), once
        // for the checks' generator and the check tests.
        int gives = moveGivesCheck(pos, m, pickerDiscoverers(pos, &mp));
        sd->inCheck[ply + 1] = gives;
        // A check costs 1 unit of budget and any other move 8. From budget 0 a capture leaves -8
        // and a check -1, so lines of checks keep generating quiet checks for longer than lines of
        // captures.
        int cb = gives ? budget - 1 : budget - 8;
        UndoInfo u;
        makeMove(pos, &u, m);
        // The choice rests on the check test made before the move. A side in check must not stand
        // pat on its static value, so it gets the search that tries its evasions.
        int s = gives ? -quiescenceInCheck(pos, sd, -beta, -alpha, cb, childPv)
                      : -quiescence(pos, sd, -beta, -alpha, cb, childPv);
        unmakeMove(pos, &u);
        if (searchStopped(sd))
            return 0;
        if (s > best) {
            best = s;
            copyPv(pv, ply, m, childPv);
            if (s > alpha) {
                alpha = s;
                if (s >= beta)
                    return s;
            }
        }
    }
    return best;
}

int quiescence(Position *pos, SearchData *sd, int alpha, int beta, int budget, Move *pv)
{
    return quiescenceBody<false>(pos, sd, alpha, beta, budget, pv, 0);
}

static int quiescenceAfterEval(Position *pos, SearchData *sd, int alpha, int beta, int budget, Move *pv, int eval)
{
    return quiescenceBody<true>(pos, sd, alpha, beta, budget, pv, eval);
}

// Quiescence for a side in check. There is no static value to fall back on and no pruning of
// victims, because the side has to move and any evasion may be the only one.
int quiescenceInCheck(Position *pos, SearchData *sd, int alpha, int beta, int budget, Move *pv)
{
    int ply = pos->ply;
    pv[ply] = 0;
    tick(pos, sd);
    if (searchStopped(sd))
        return 0;
    noteDepth(pos, sd);
    if (__builtin_expect(isRepetition(pos), 0))
        return 0;
    if (__builtin_expect(atLimit(pos), 0))
        return evaluate(pos);
    MovePicker mp;
    pickerInit(pos, &mp, sd, budget, 1, 0);
    // Found once for the whole node: it belongs to the position before the move, as does the check
    // test that uses it.
    Bitboard disc = discoveredCheckers(pos, pos->side);
    Move childPv[PV_SIZE];
    int best = -INF_SCORE;
    MoveEntry *e;
    while ((e = pickerNext(pos, &mp, sd, 0))) {
        Move m = e->move;
        int gives = moveGivesCheck(pos, m, disc);
        sd->inCheck[ply + 1] = gives;
        int cb = gives ? budget - 1 : budget - 8;
        UndoInfo u;
        makeMove(pos, &u, m);
        int s = gives ? -quiescenceInCheck(pos, sd, -beta, -alpha, cb, childPv)
                      : -quiescence(pos, sd, -beta, -alpha, cb, childPv);
        unmakeMove(pos, &u);
        if (searchStopped(sd))
            return 0;
        if (s > best) {
            best = s;
            copyPv(pv, ply, m, childPv);
            if (s > alpha) {
                alpha = s;
                if (s >= beta)
                    return s;
            }
        }
    }
    // No evasion was found, so this is mate. Adding ply makes a mate further away less bad for the
    // loser, so the winner prefers the shorter one.
    if (best == -INF_SCORE)
        return -INF_SCORE + ply;
    return best;
}

// The child of a move in a zero-window node.
static int searchChild(Position *pos, SearchData *sd, int beta, int depth, Move *pv, int flags, int gives)
{
    // A window of (beta - 1, beta) becomes (-beta, 1 - beta) for the child, whose own beta is
    // therefore 1 - beta. With beta 50 the child is asked whether it reaches -49. If it returns
    // -50 the move scores 50 and cuts.
    if (gives)
        return -checkEvasionSearch(pos, sd, 1 - beta, depth, pv, flags);
    if (depth <= 0)
        return -quiescence(pos, sd, -beta, 1 - beta, 0, pv);
    return -zeroWindowSearch(pos, sd, 1 - beta, depth, pv, flags);
}

// Answers only whether the score reaches beta, for a side not in check. Bit 1 of flags permits
// internal iterative deepening, and bits 1 and 2 together permit the null move. The function also
// calls itself at the same ply, and such a call overwrites pv[ply] and hashMove[ply].
int zeroWindowSearch(Position *pos, SearchData *sd, int beta, int depth, Move *pv, int flags)
{
    int ply = pos->ply;
    pv[ply] = 0;
    sd->hashMove[ply] = 0;
    tick(pos, sd);
    if (searchStopped(sd))
        return 0;
    noteDepth(pos, sd);
    if (__builtin_expect(isRepetition(pos), 0))
        return 0;
    int score;
    if (probeCut(pos, sd, beta, depth, &score))
        return score;
    if (__builtin_expect(atLimit(pos), 0))
        return evaluate(pos);
    const SearchSettings *st = pos->settings;
    int us = pos->side;
    EvalSums sums;
    int eval = searchEvaluate(pos, sd, &sums);

    // The static value lies so far below beta that a full search is unlikely to help, so
    // quiescence checks this first. The unsigned comparison makes a negative base admit every
    // depth.
    if (st->zeroPruning && unsigned(depth) <= unsigned(st->zeroPruningBase) &&
        eval + st->zeroPruningThreshold * depth < beta) {
        // The budget grows by 8 for each ply, 0 at depth 1 and 16 at depth 3. It is thus positive
        // from depth 2 on, which turns delta pruning off under deltaPruningSolid.
        int v = quiescenceAfterEval(pos, sd, beta - 1, beta, 8 * depth - 8, pv, eval);
        if (searchStopped(sd))
            return 0;
        // With threshold 100, depth 2, eval 0 and beta 250 the floor is 200, so a quiescence score
        // of -30 returns 200. At depth 2 or more a score that reaches beta is not believed, and
        // the normal search goes on.
        if (depth == 1 || v < beta) {
            int floor = eval + st->zeroPruningThreshold * depth;
            return v > floor ? v : floor;
        }
    }

    int threat = 0;
    // Passing the move is a fair lower bound only if some move is at least as good as a pass. With
    // king and pawns alone that often fails through zugzwang, so another piece is required.
    if (st->nullMove && (flags & 3) == 3 && depth >= 2 &&
        (pos->colours[us] & ~pos->pieces[PAWN - 1] & ~pos->pieces[KING - 1]) && (!st->nullMoveFailHigh || eval >= beta)) {
        sd->inCheck[ply + 1] = 0;
        // Asked before the side changes, and only for depths at which the reply is a quiescence
        // search. The sums describe the position before the pass.
        bool flippable = depth <= 4 && evaluateFlippable(pos);
        Move savedLast = pos->lastMove;
        int savedFifty = pos->fifty, savedEp = pos->epSquare;
        uint64_t savedKey = pos->hashKey;
        // The pass is made by hand, without makeMove. Clearing lastMove and fifty hides the moves
        // before it from the recapture and repetition tests. The en-passant key has to leave the
        // hash before epSquare is cleared. All of it is restored below before the stop test, so a
        // stopped search leaves the position intact.
        pos->lastMove = 0;
        pos->fifty = 0;
        if (pos->epSquare != -1)
            pos->hashKey ^= epKey[pos->epSquare];
        pos->epSquare = -1;
        pos->hashKey ^= sideKey;
        pos->ply++;
        pos->historyCount++;
        pos->keyHistory[pos->historyCount] = pos->hashKey;
        pos->side ^= 1;
        // The null move's quiescence evaluates this position with the other
        // side to move: the sums give that value where nothing else reads the side.
        int s = depth > 4 ? -zeroWindowSearch(pos, sd, 1 - beta, depth - 4, pv, 3)
                : flippable ? -quiescenceAfterEval(pos, sd, -beta, 1 - beta, 0, pv, evaluateFlipped(pos, sums))
                            : -quiescence(pos, sd, -beta, 1 - beta, 0, pv);
        pos->side ^= 1;
        pos->historyCount--;
        pos->ply--;
        pos->hashKey = savedKey;
        pos->epSquare = savedEp;
        pos->fifty = savedFifty;
        pos->lastMove = savedLast;
        if (searchStopped(sd))
            return 0;
        // If the side is mated after passing, the opponent has a threat. That is recorded with
        // this node's table entry.
        if (s < -MATE_BOUND)
            threat = 1;
        if (s >= beta) {
            // From depth 6 on a pass that holds beta is checked by a search of the real moves at
            // depth - 5. Its flags of 0 forbid another null move at that node. Shallower nodes
            // trust the pass.
            if (depth >= 6) {
                int v = zeroWindowSearch(pos, sd, beta, depth - 5, pv, 0);
                if (searchStopped(sd))
                    return 0;
                if (v >= beta) {
                    // The checking search ran at this ply, so its best move is in pv[ply]. It is 0
                    // when that search returned without trying a move, for example on a table
                    // bound.
                    Move m = pv[ply];
                    if (m && isQuiet(m)) {
                        addHistory(sd, us, m, depth);
                        addKiller(sd, ply, m);
                    }
                    store(pos, depth, m, v, INF_SCORE, 0);
                    return v;
                }
                if (v < -MATE_BOUND)
                    threat = 1;
            } else {
                // A mate found after a free move for the opponent is not a proven mate, so it is
                // returned as a plain winning score.
                if (s > MATE_BOUND)
                    s = 9000;
                store(pos, depth, 0, s, INF_SCORE, 0);
                return s;
            }
        }
    }

    // Without a table move a search at half depth supplies one. It is taken only if it reached
    // beta, since a node that fails low has not shown any move to be good.
    if (st->internalIterativeDeepening && (flags & 1) && !sd->hashMove[ply] && depth >= 4 && (eval >= beta || depth >= 6)) {
        int v = zeroWindowSearch(pos, sd, beta, depth / 2, pv, 3);
        if (v >= beta)
            sd->hashMove[ply] = pv[ply];
        if (searchStopped(sd))
            return 0;
    }

    flags |= 2;
    Bitboard disc = discoveredCheckers(pos, us);
    MovePicker mp;
    pickerInit(pos, &mp, sd, depth, 0, 0);
    Bitboard targets = pos->colours[us ^ 1] & ~pos->pieces[KING - 1];
    Move childPv[PV_SIZE];
    int best = -INF_SCORE;
    int n = 0;
    MoveEntry *e;
    while ((e = pickerNext(pos, &mp, sd, targets))) {
        Move m = e->move;
        n++;
        // At depth 1 a move without check goes to quiescence, which does not probe the table, so
        // loading a bucket would be wasted.
        if (depth >= 2)
            prefetchChildOf(pos, m);
        int gives = moveGivesCheck(pos, m, disc);
        sd->inCheck[ply + 1] = gives;
        int d = gives ? depth : depth - 1;
        // Late quiet moves without check lose one ply, and a second one under the extended
        // setting. With depth 6 and speculationLevel 4, the fourth move is searched at depth 4
        // instead of 5.
        if (d < depth && mp.stage == STAGE_QUIETS && st->speculation && unsigned(depth) >= unsigned(st->speculationBase) &&
            n >= st->speculationLevel) {
            d--;
            if (st->extendedSpeculation && unsigned(depth) >= unsigned(st->extendedSpeculationBase) &&
                n >= st->extendedSpeculationLevel)
                d--;
        }
        // The first child gets bit 1 flipped, so along a chain of first moves the extra searches
        // are permitted at every other node. Later children get both permissions.
        int childFlags = n == 1 ? (flags ^ 1) : 3;
        UndoInfo u;
        makeMove(pos, &u, m);
        if (gives || d > 0)
            prefetchChildEntry(pos);
        int s = searchChild(pos, sd, beta, d, childPv, childFlags, gives);
        // A reduced search that reaches beta proves too little for a cut-off, so the move has to
        // reach it again at the normal depth.
        if (sd->status != STATUS_STOPPED && d <= depth - 2 && s >= beta)
            s = searchChild(pos, sd, beta, depth - 1, childPv, 0, gives);
        unmakeMove(pos, &u);
        if (searchStopped(sd))
            return 0;
        if (s > best) {
            copyPv(pv, ply, m, childPv);
            if (s >= beta) {
                if (isQuiet(m)) {
                    addHistory(sd, us, m, depth);
                    addKiller(sd, ply, m);
                }
                store(pos, depth, m, s, INF_SCORE, threat);
                return s;
            }
            best = s;
        }
        if (n == 1)
            flags &= ~1;
    }
    // No legal move and not in check: stalemate.
    if (best == -INF_SCORE)
        return 0;
    // Every move failed, so best is an upper bound only, and no move is stored because none was
    // shown to be good.
    store(pos, depth, 0, -INF_SCORE, best, threat);
    return best;
}

// The zero-window search for a side in check. It skips the static value, the null move and the
// reductions, as a position in check is too forced for them, and it relies on its caller for the
// knowledge that the side is in check.
int checkEvasionSearch(Position *pos, SearchData *sd, int beta, int depth, Move *pv, int flags)
{
    int ply = pos->ply;
    pv[ply] = 0;
    sd->hashMove[ply] = 0;
    tick(pos, sd);
    if (searchStopped(sd))
        return 0;
    noteDepth(pos, sd);
    if (__builtin_expect(isRepetition(pos), 0))
        return 0;
    int score;
    if (probeCut(pos, sd, beta, depth, &score))
        return score;
    if (__builtin_expect(atLimit(pos), 0))
        return evaluate(pos);
    int us = pos->side;
    Bitboard disc = discoveredCheckers(pos, us);
    MovePicker mp;
    pickerInit(pos, &mp, sd, depth, 0, 0);
    Move childPv[PV_SIZE];
    int best = -INF_SCORE;
    int n = 0;
    MoveEntry *e;
    while ((e = pickerNext(pos, &mp, sd, 0))) {
        Move m = e->move;
        n++;
        if (depth >= 2)
            prefetchChildOf(pos, m);
        int gives = moveGivesCheck(pos, m, disc);
        sd->inCheck[ply + 1] = gives;
        int d = gives ? depth : depth - 1;
        // Later children keep the null-move bit this node was given, so evasions do not restore a
        // permission that was withdrawn above. Bit 1 is set for them again.
        int childFlags = n == 1 ? (flags ^ 1) : ((flags & 2) | 1);
        UndoInfo u;
        makeMove(pos, &u, m);
        if (gives || d > 0)
            prefetchChildEntry(pos);
        int s = searchChild(pos, sd, beta, d, childPv, childFlags, gives);
        unmakeMove(pos, &u);
        if (searchStopped(sd))
            return 0;
        if (s > best) {
            copyPv(pv, ply, m, childPv);
            if (s >= beta) {
                store(pos, depth, m, s, INF_SCORE, 0);
                return s;
            }
            best = s;
        }
    }
    if (n == 0)
        return -INF_SCORE + ply;
    store(pos, depth, 0, -INF_SCORE, best, 0);
    return best;
}

// Child depth at the root and at PV nodes, with the check, seventh-rank
// pawn and recapture extensions.
static int extendedDepth(Position *pos, SearchData *sd, Move m, Bitboard disc, int depth)
{
    int ply = pos->ply;
    int gives = moveGivesCheck(pos, m, disc);
    sd->inCheck[ply + 1] = gives;
    if (gives)
        return depth;
    if (movePiece(m) == PAWN && (bitMask[moveTo(m)] & seventhRank[pos->side]))
        return depth;
    Move last = pos->lastMove;
    // The recapture test compares as signed numbers: the opponent's capture
    // won at least 50 centipawns by the static evaluation. The root has no
    // static score of a previous ply, so it gets no recapture extension.
    if (ply >= 1 && last && moveCaptured(last) && moveTo(last) == moveTo(m) &&
        sd->staticScore[ply] + 50 < -sd->staticScore[ply - 1])
        return depth;
    return depth - 1;
}

// Searches a node with an open window and returns an exact score when it falls inside. It handles
// sides in check as well as not, and expects depth to be at least 1.
int pvSearch(Position *pos, SearchData *sd, int alpha, int beta, int depth, Move *pv)
{
    int ply = pos->ply;
    // alpha rises during the loop, so the first value is kept to tell at the end which bounds were
    // proved.
    int alpha0 = alpha;
    pv[ply] = 0;
    sd->hashMove[ply] = 0;
    tick(pos, sd);
    if (searchStopped(sd))
        return 0;
    noteDepth(pos, sd);
    if (pos->fifty >= 4 && isRepetition(pos))
        return 0;
    if (pos->fifty >= 100)
        return 0;
    const SearchSettings *st = pos->settings;
    // Only the table's move is used here. Its bounds do not end the node, so the line of best
    // moves is not cut short.
    if (st->transpositionTable) {
        TransEntry *e = transProbe(pos);
        if (e)
            sd->hashMove[ply] = e->move & TT_MOVE_MASK & ~TT_THREAT;
    }
    if (__builtin_expect(atLimit(pos), 0))
        return evaluate(pos);
    if (st->internalIterativeDeepening && !sd->hashMove[ply] && depth >= 3) {
        pvSearch(pos, sd, alpha, beta, depth / 2, pv);
        if (searchStopped(sd))
            return 0;
        sd->hashMove[ply] = pv[ply];
    }
    int us = pos->side;
    Bitboard disc = discoveredCheckers(pos, us);
    MovePicker mp;
    pickerInit(pos, &mp, sd, depth, 0, 0);
    // Has to be set before the loop: extendedDepth compares it with the previous ply's value, and
    // the children compare theirs with it.
    sd->staticScore[ply] = searchEvaluate(pos, sd);
    Bitboard targets = pos->colours[us ^ 1] & ~pos->pieces[KING - 1];
    Move childPv[PV_SIZE];
    int best = -INF_SCORE;
    Move bestMove = 0;
    int n = 0;
    MoveEntry *e;
    while ((e = pickerNext(pos, &mp, sd, targets))) {
        Move m = e->move;
        n++;
        int d = extendedDepth(pos, sd, m, disc, depth);
        int gives = sd->inCheck[ply + 1];
        UndoInfo u;
        makeMove(pos, &u, m);
        if (gives || d > 0)
            prefetchChildEntry(pos);
        int s;
        // The first move sets alpha with the open window. Each later move is first asked only
        // whether it beats alpha, and is searched again in full if it does. With alpha 30 a child
        // score of -31 gives 31 and a second search, while -30 gives 30 and the move is done.
        if (n == 1) {
            s = d <= 0 ? -quiescence(pos, sd, -beta, -alpha, 0, childPv) : -pvSearch(pos, sd, -beta, -alpha, d, childPv);
        } else {
            if (gives)
                s = -checkEvasionSearch(pos, sd, -alpha, d, childPv, 3);
            else if (d <= 0)
                s = -quiescence(pos, sd, -alpha - 1, -alpha, 0, childPv);
            else
                s = -zeroWindowSearch(pos, sd, -alpha, d, childPv, 3);
            if (sd->status != STATUS_STOPPED && s > alpha)
                s = d <= 0 ? -quiescence(pos, sd, -beta, -alpha, 0, childPv) : -pvSearch(pos, sd, -beta, -alpha, d, childPv);
        }
        unmakeMove(pos, &u);
        if (searchStopped(sd))
            return 0;
        if (s > best) {
            copyPv(pv, ply, m, childPv);
            best = s;
            if (s > alpha) {
                bestMove = m;
                alpha = s;
                if (s >= beta)
                    break;
            }
        }
    }
    // The slot for this ply was filled by the parent before it made its move.
    if (n == 0)
        return sd->inCheck[ply] ? -INF_SCORE + ply : 0;
    if (bestMove && isQuiet(bestMove)) {
        addHistory(sd, us, bestMove, depth);
        addKiller(sd, ply, bestMove);
    }
    // With a window of 10 to 60, a best of 35 is stored as both bounds, a best of 5 only as an
    // upper bound and a best of 70 only as a lower bound.
    store(pos, depth, bestMove, best > alpha0 ? best : -INF_SCORE, best < beta ? best : INF_SCORE, 0);
    return best;
}

// Gives the order for the first iteration: the table's move, then captures and promotions by
// captureScore, then quiet moves. Later iterations overwrite these scores with search results.
static void orderRootMoves(MovePicker *mp)
{
    for (int i = 0; i < mp->list.count; i++) {
        Move m = mp->list.moves[i].move;
        if (m == mp->hashMove)
            mp->list.moves[i].score = 49152;
        else if (m & MOVE_TACTICAL)
            mp->list.moves[i].score = 16384 + captureScore(m);
        else
            mp->list.moves[i].score = 0;
    }
}

static void printPvInfo(Position *pos, SearchData *sd, const Move *pv, int depth, int score)
{
    uint64_t now = getTime();
    sd->lastInfoTime = now;
    uint64_t elapsed = now - sd->startTime;
    char line[4096];
    int n = std::snprintf(line, sizeof line, "info depth %d seldepth %d currmove %s currmovenumber %d ", depth,
                          sd->selectiveDepth, moveToString(pv[0]), sd->moveNumber);
    // Mate distances count plies from the root and are printed in full moves. A score of 9999
    // gives mate 1 and 9997 gives mate 2, while -9998 gives mate -1.
    if (score < MATE_BOUND && score > -MATE_BOUND)
        n += std::snprintf(line + n, sizeof line - size_t(n), "score cp %d ", score);
    else
        n += std::snprintf(line + n, sizeof line - size_t(n), "score mate %d ",
                           score > 0 ? (10001 - score) / 2 : (-10000 - score) / 2);
    n += std::snprintf(line + n, sizeof line - size_t(n), "time %llu nodes %llu hashfull %d ",
                       (unsigned long long)elapsed, (unsigned long long)sd->nodes, transHashfull(pos));
    if (elapsed > 1000)
        n += std::snprintf(line + n, sizeof line - size_t(n), "nps %llu ",
                           (unsigned long long)(sd->nodes * 1000 / elapsed));
    n += std::snprintf(line + n, sizeof line - size_t(n), "pv ");
    // Stopping 16 bytes before the end leaves room for one more move and for the final 0.
    for (int i = 0; pv[i] && i < PV_SIZE && n < int(sizeof line) - 16; i++)
        n += std::snprintf(line + n, sizeof line - size_t(n), "%s ", moveToString(pv[i]));
    printLeveled(OUT_STDOUT, "%s\n", line);
}

// UCI forbids answering an infinite or pondering search before the stop or the ponderhit, so a
// search that has reached its last depth waits here.
static void waitForEnd(Position *pos, SearchData *sd)
{
    printLeveled(OUT_STDOUT | OUT_LOG, "info string Waiting for stop, quit, or ponderhit\n");
    while (sd->status == STATUS_PONDERING || sd->status == STATUS_ANALYSING) {
        waitForInput(50);
        pollInput(pos, sd);
    }
    // A ponderhit while waiting turns the search into a finished THINKING
    // one: it has nothing left to search, so it ends here.
    sd->status = STATUS_STOPPED;
}

void iterativeDeepening(Position *pos, SearchData *sd)
{
    pos->ply = 0;
    // The options may have changed the evaluation since the last search.
    for (EvalCacheEntry &c : sd->evalCache)
        c.key = 0;
    Move rootPv[PV_SIZE];
    rootPv[0] = 0;
    sd->hashMove[0] = 0;
    transNewDate(pos, pos->transDate);
    TransEntry *te = transProbe(pos);
    if (te)
        sd->hashMove[0] = te->move & TT_MOVE_MASK & ~TT_THREAT;
    // Without a table move there is no earlier result to start from, so the search gets two more
    // time slices, held at the hard limit.
    if (!sd->hashMove[0]) {
        uint64_t t = sd->targetTime + 2 * sd->timeSlice;
        sd->targetTime = t < sd->hardLimit ? t : sd->hardLimit;
    }
    static MovePicker mp;
    // Only the picker's list and its table move are used at the root. The moves are filled in
    // below and do not come from pickerNext. The object is static, so two searches must not run
    // this function at once.
    pickerInit(pos, &mp, sd, 1, 0, 0);
    if (sd->searchMovesGiven) {
        int n = 0;
        while (n < 255 && sd->searchMoves[n]) {
            mp.list.moves[n].move = sd->searchMoves[n];
            mp.list.moves[n].score = 0;
            n++;
        }
        mp.list.count = n;
    } else {
        generateLegalMoves(pos, &mp.list);
    }
    orderRootMoves(&mp);
    MoveList &list = mp.list;
    if (list.count == 0) {
        printLeveled(OUT_LOG, "info string No legal moves found\n");
        return;
    }
    sd->rootMoveCount = list.count;
    int eval = evaluate(pos);
    // The static value stands in for the results of earlier iterations, so the tests for a falling
    // score have something to compare with from depth 1 on.
    sd->lastScore = sd->scoreBeforeLast = sd->staticScore[0] = eval;
    Bitboard disc = discoveredCheckers(pos, pos->side);
    Move childPv[PV_SIZE];

    for (int depth = 1; depth <= MAX_PLY; depth++) {
        sd->bestScore = -INF_SCORE;
        sd->iterationDepth = depth;
        sd->selectiveDepth = 0;
        sd->bestMoveChanges = 0;
        sd->researching = 0;
        printLeveled(OUT_STDOUT, "info depth %d\n", depth);

        int alpha = -INF_SCORE;
        for (int i = 0; i < list.count; i++) {
            // The best remaining move is picked just before it is searched. Moves from i onward
            // still carry the scores of the previous iteration, because a score is rewritten only
            // after its move is done.
            int bi = i;
            for (int j = i + 1; j < list.count; j++)
                if (list.moves[j].score > list.moves[bi].score)
                    bi = j;
            if (bi != i) {
                MoveEntry t = list.moves[i];
                list.moves[i] = list.moves[bi];
                list.moves[bi] = t;
            }
            Move m = list.moves[i].move;
            sd->moveNumber = i + 1;
            if (getTime() - sd->startTime > 10000)
                printLeveled(OUT_STDOUT, "info currmove %s currmovenumber %d\n", moveToString(m), sd->moveNumber);
            int d = extendedDepth(pos, sd, m, disc, depth);
            int gives = sd->inCheck[1];
            UndoInfo u;
            makeMove(pos, &u, m);
            if (gives || d > 0)
                prefetchChildEntry(pos);
            int s;
            // Only a first iteration without an extension gets here. The lower end of the child's
            // window stays open at the root, so no move can cut off the rest.
            if (d == 0) {
                s = -quiescence(pos, sd, -INF_SCORE, -alpha, 0, childPv);
            } else if (sd->bestScore == -INF_SCORE) {
                s = -pvSearch(pos, sd, -INF_SCORE, -alpha, d, childPv);
            } else {
                s = gives ? -checkEvasionSearch(pos, sd, -alpha, d, childPv, 3)
                          : -zeroWindowSearch(pos, sd, -alpha, d, childPv, 3);
                if (sd->status != STATUS_STOPPED && s > alpha) {
                    // Tells searchPoll that a new best move may be on its way, so running out of
                    // target time now extends the search instead of ending it.
                    sd->researching = 1;
                    if (getTime() - sd->startTime > 10000)
                        printLeveled(OUT_STDOUT, "info currmove %s currmovenumber %d\n", moveToString(m), sd->moveNumber);
                    s = -pvSearch(pos, sd, -INF_SCORE, -alpha, d, childPv);
                    sd->researching = 0;
                }
            }
            unmakeMove(pos, &u);
            // The unfinished move's score is dropped, but any best move already found in this
            // iteration stands.
            if (searchStopped(sd))
                break;
            // Moves that raised alpha go first next time, and the latest of them has the highest
            // score: 20 and then 35 become 32788 and 32803. Even -200 becomes 32568, above the 0
            // of a failed move, and a winning mate ranks above them all.
            if (s > alpha && s <= MATE_BOUND)
                list.moves[i].score = s + 32768;
            else if (s > MATE_BOUND && s > alpha)
                list.moves[i].score = s + 65536;
            else
                list.moves[i].score = 0;
            if (s > sd->bestScore) {
                sd->bestScore = s;
                if (s > alpha) {
                    copyPv(rootPv, 0, m, childPv);
                    if (depth >= 8)
                        printPvInfo(pos, sd, rootPv, depth, s);
                    sd->bestMove = rootPv[0];
                    sd->ponderMove = rootPv[1];
                    // The first move raises alpha as a matter of course, so only a later move
                    // counts as a change of mind.
                    if (sd->moveNumber > 1)
                        sd->bestMoveChanges++;
                    alpha = s;
                }
            }
        }

        uint64_t now = getTime();
        sd->lastInfoTime = now;
        uint64_t elapsed = now - sd->startTime;
        char line[256];
        int n = std::snprintf(line, sizeof line, "info depth %d seldepth %d time %llu nodes %llu hashfull %d ", depth,
                              sd->selectiveDepth, (unsigned long long)elapsed, (unsigned long long)sd->nodes,
                              transHashfull(pos));
        if (elapsed > 1000) {
            std::snprintf(line + n, sizeof line - size_t(n), "nps %llu", (unsigned long long)(sd->nodes * 1000 / elapsed));
            // About as many nodes as are searched in 100 ms: 2,000,000 nodes in 2000 ms give an
            // interval of 100,000.
            sd->pollInterval = sd->nodes * 100 / elapsed;
            sd->tickLimit = 0; // the next poll worked out again
        }
        printLeveled(OUT_STDOUT, "%s\n", line);
        if (sd->bestScore > MATE_BOUND)
            sd->mateIterations++;

        int s = sd->status;
        if (s == STATUS_STOPPED)
            break;
        bool last = depth == MAX_PLY;
        if (s == STATUS_ANALYSING) {
            if (last) {
                waitForEnd(pos, sd);
                break;
            }
        } else if (sd->timeLimited) {
            // With a single root move, or after three iterations that ended in a winning mate,
            // more depth would not change the answer. While pondering the search goes on, since no
            // answer is due yet.
            if (depth >= 8 && (sd->rootMoveCount == 1 || sd->mateIterations >= 3) && s == STATUS_THINKING) {
                sd->status = STATUS_STOPPED;
                break;
            }
            // Past two fifths of a slice the target is adjusted between iterations: a drop of 40
            // opens all the time up to the hard limit, and a changed best move adds half a slice.
            // Nothing stops here for time; searchPoll does that.
            if (now >= sd->startTime + (2 * sd->timeSlice) / 5) {
                if (sd->bestScore + 40 <= sd->lastScore) {
                    sd->targetTime = sd->hardLimit;
                } else if (sd->bestMoveChanges > 0) {
                    uint64_t t = sd->targetTime + sd->timeSlice / 2;
                    sd->targetTime = t < sd->hardLimit ? t : sd->hardLimit;
                }
            }
            if (last) {
                if (s == STATUS_THINKING) {
                    sd->status = STATUS_STOPPED;
                    break;
                }
                waitForEnd(pos, sd);
                break;
            }
        } else {
            // The depth limit binds only while thinking. A pondering search may pass it and then
            // ends after the first iteration that finishes once the ponderhit has come.
            if (sd->depthLimited && depth >= sd->depthLimit && s == STATUS_THINKING) {
                sd->status = STATUS_STOPPED;
                break;
            }
            if (last) {
                if (s == STATUS_THINKING) {
                    sd->status = STATUS_STOPPED;
                    break;
                }
                waitForEnd(pos, sd);
                break;
            }
        }
        // The order matters: the older score has to be saved before lastScore is replaced.
        sd->scoreBeforeLast = sd->lastScore;
        sd->lastScore = sd->bestScore;
    }
    // Stopped before any root move was searched: the first root move in
    // order still answers, since the position has legal moves.
    if (sd->bestMove == 0)
        sd->bestMove = list.moves[0].move;
}
