/*
 * Hands the search one move at a time, so that promising moves are tried before the others are
 * even generated. pickerInit sets up a MovePicker for the current ply; pickerNext then takes the
 * best remaining entry of the list and, when the list runs out, steps to nextStage and has
 * generateStage refill it. Out of check the order is hash move, captures, killers, quiets,
 * deferred moves; in quiescence it is captures, then quiet checks; in check there is a single list
 * of evasions. Pins and attacked squares are worked out once and kept in the picker, so pos must
 * stand at the same position at each call.
 */
#include "movepick.h"

#include "attacks.h"
#include "bitboard.h"
#include "movegen.h"
#include "output.h"
#include "search.h"
#include "see.h"

// Evasions come in a single list, so score bands do the work of the stages: hash move 49152, sound
// captures and queen promotions captureScore + 32768, killers 16388 and 16386, other quiet moves
// their history count, and losing captures and underpromotions 16384 below captureScore.
void scoreEvasions(Position *pos, MovePicker *mp, SearchData *sd)
{
    for (int i = 0; i < mp->list.count; i++) {
        Move m = mp->list.moves[i].move;
        int s;
        if (m == mp->hashMove) {
            s = 49152;
        } else if (!(m & ((7u << 18) | MOVE_PROMO | MOVE_EP))) {
            if (m == mp->killer1) s = 16388;
            else if (m == mp->killer2) s = 16386;
            else s = sd->history[historyIndex(mp->side, m)];
        } else {
            s = captureScore(m);
            int p = movePromotion(m);
            if (!(m & MOVE_PROMO)) {
                // The exchange is worked out just for a capture whose victim has a lower piece
                // code than the mover; the others are taken as sound.
                if (moveCaptured(m) >= movePiece(m) || staticExchange(pos, m) >= 0)
                    s += 32768;
                else
                    s -= 16384;
            } else if (p == QUEEN) {
                if (moveCaptured(m) || staticExchange(pos, m) >= 0)
                    s += 32768;
                else
                    s -= 16384;
            } else {
                s -= 16384;
            }
        }
        mp->list.moves[i].score = s;
    }
}

// sd's hashMove, killers and inCheck for this ply must be set before the call. The moves are
// copied, so if the search changes sd's killers while this node is being searched, the quiet stage
// still skips the same two that the killer stage tried.
void pickerInit(Position *pos, MovePicker *mp, SearchData *sd, int depth, int quiescence, int quietChecks)
{
    int ply = pos->ply;
    mp->hashMove = sd->hashMove[ply];
    mp->killer1 = sd->killer1[ply];
    mp->killer2 = sd->killer2[ply];
    mp->cursor = 0;
    mp->list.count = 0;
    mp->deferredCount = 0;
    mp->pinsKnown = 0;
    mp->discKnown = 0;
    mp->attackedKnown = 0;
    // Stage 0 with an empty list makes the first pickerNext call go straight on to nextStage.
    mp->stage = 0;
    mp->ply = ply;
    mp->side = pos->side;
    mp->depth = depth;
    mp->quietChecks = quietChecks;
    if (!sd->inCheck[ply]) {
        mp->nextStage = quiescence ? STAGE_Q_CAPTURES : STAGE_HASH;
        return;
    }
    // In check the list is filled here, not in generateStage, and pickerNext hands these moves out
    // without a legality test or a hash move comparison.
    mp->stage = STAGE_EVASIONS;
    generateEvasions(pos, &mp->list);
    // Quiescence orders evasions more cheaply: no static exchange, and no special place for the
    // hash move or the killers.
    if (quiescence) {
        for (int i = 0; i < mp->list.count; i++) {
            Move m = mp->list.moves[i].move;
            if (m & ((7u << 18) | MOVE_PROMO | MOVE_EP))
                mp->list.moves[i].score = captureScore(m) + 16384;
            else
                mp->list.moves[i].score = sd->history[historyIndex(mp->side, m)];
        }
    } else {
        scoreEvasions(pos, mp, sd);
    }
    mp->nextStage = STAGE_END;
}

// The entry is copied with its score, because the list it sits in is overwritten by the next
// stage. The bound keeps the write inside deferred[128].
static inline void deferMove(MovePicker *mp, const MoveEntry *e)
{
    if (mp->deferredCount < 128)
        mp->deferred[mp->deferredCount++] = *e;
}

// Refills the list for mp->stage and names the stage after it. The order lives in these nextStage
// assignments, not in the enum values: STAGE_DEFERRED is 4 but runs after STAGE_QUIETS, which is
// 6.
static void generateStage(Position *pos, MovePicker *mp, SearchData *sd, Bitboard targets)
{
    mp->cursor = 0;
    mp->list.count = 0;
    switch (mp->stage) {
    case STAGE_HASH:
        if (mp->hashMove) {
            mp->list.moves[0].move = mp->hashMove;
            mp->list.moves[0].score = 0;
            mp->list.count = 1;
        }
        mp->nextStage = STAGE_CAPTURES;
        break;
    case STAGE_CAPTURES:
        generateCaptures(pos, &mp->list, targets);
        mp->deferredCount = 0;
        mp->nextStage = STAGE_KILLERS;
        break;
    case STAGE_KILLERS:
        // A zero killer means an empty slot. The two scores differ just to put killer1 ahead of
        // killer2.
        if (mp->killer1) {
            mp->list.moves[mp->list.count].move = mp->killer1;
            mp->list.moves[mp->list.count++].score = 16388;
        }
        if (mp->killer2) {
            mp->list.moves[mp->list.count].move = mp->killer2;
            mp->list.moves[mp->list.count++].score = 16386;
        }
        mp->nextStage = STAGE_QUIETS;
        break;
    case STAGE_QUIETS:
        generateQuiets(pos, &mp->list, sd->history + mp->side * 512);
        mp->nextStage = STAGE_DEFERRED;
        break;
    case STAGE_DEFERRED:
        // The deferred moves keep their capture scores, so they are again picked best first.
        for (int i = 0; i < mp->deferredCount; i++)
            mp->list.moves[i] = mp->deferred[i];
        mp->list.count = mp->deferredCount;
        mp->nextStage = STAGE_END;
        break;
    case STAGE_Q_CAPTURES:
        generateCaptures(pos, &mp->list, targets);
        mp->nextStage = STAGE_Q_CHECKS;
        break;
    case STAGE_Q_CHECKS:
        if (mp->quietChecks) {
            generateQuietChecks(pos, &mp->list, pickerDiscoverers(pos, mp), sd->history + mp->side * 512);
        }
        mp->nextStage = STAGE_END;
        break;
    default:
        break;
    }
}

// Logs a hash move that failed validHere, with the table entry whose lock matches this position,
// to help tell a key collision from a damaged move.
static void dumpFailedHashMove(Position *pos, Move m)
{
    printLeveled(OUT_DUMP, "trans move failed = %s\n", moveToString(m));
    printLeveled(OUT_DUMP, "from = %d, to = %d, pc = %d, capt = %d, prom = %d\n", moveFrom(m), moveTo(m),
                 movePiece(m), moveCaptured(m), movePromotion(m));
    // The upper half of the key is the lock and the lower half, masked, the index of the first of
    // four neighbouring entries: key 0x1234567800000010 has lock 0x12345678 and index 0x10 &
    // transMask.
    uint64_t lock = pos->hashKey >> 32;
    TransEntry *e = nullptr;
    if (pos->trans) {
        TransEntry *b = pos->trans + (uint32_t(pos->hashKey) & pos->transMask);
        for (int j = 0; j < 4; j++)
            if (b[j].lock == uint32_t(lock))
                e = b + j;
    }
    if (e) {
        // The first text is copied out so that the second hex64 call below cannot overwrite it if
        // both share a buffer.
        char key[24];
        const char *h = hex64(lock);
        for (int i = 0; i < 24; i++)
            key[i] = h[i];
        printLeveled(OUT_DUMP, "hashlock = %s, transhashlock = %s\n", key, hex64(e->lock));
    }
    displayBoard(pos, OUT_DUMP);
}

static inline Bitboard pinsOf(const Position *pos, MovePicker *mp)
{
    if (!mp->pinsKnown) {
        mp->pinned = pinnedPieces(pos, mp->side);
        mp->pinsKnown = 1;
    }
    return mp->pinned;
}

// The king's steps are tested against one set of the other side's attacks,
// made at the first of them, instead of each square's attackers (in king
// endings nearly every move is one).
static inline bool kingStepSafe(const Position *pos, MovePicker *mp, Move m)
{
    // One attack set is enough because the stages that come here run only when the side is not in
    // check: no enemy slider is aimed at the king, so none can reach through to a square behind it
    // once the king steps away.
    if (!mp->attackedKnown) {
        mp->attacked = attackedBy(pos, mp->side ^ 1);
        mp->attackedKnown = 1;
    }
    return !(mp->attacked & bitMask[moveTo(m)]);
}

// Castling is left out since it needs more than a test of the target square; it goes through the
// full tests instead.
static inline bool isKingStep(Move m) { return movePiece(m) == KING && !(m & MOVE_CASTLE); }

// moveIsLegal of a move generated here.
static inline bool legalHere(Position *pos, MovePicker *mp, Move m)
{
    if (isKingStep(m))
        return kingStepSafe(pos, mp, m);
    return moveIsLegal(pos, m, pinsOf(pos, mp));
}

// moveIsValid(pos, m, 0, false) inline for the words the table and the
// killers mostly hand back: a piece's step or capture and a pawn's single
// step or capture short of the last rank, without a flag. Every other word
// (castling, double steps, promotions, en passant, a field out of range)
// is tested by moveIsValid itself.
static inline bool plainMoveValid(const Position *pos, Move m)
{
    // Any of these bits sends the move to moveIsValid, including bits outside TT_MOVE_MASK, so the
    // table lookups below work on plain moves.
    const Move special = MOVE_CASTLE | MOVE_DOUBLE | MOVE_PROMO | MOVE_EP | (7u << 22) | ~TT_MOVE_MASK;
    int k = movePiece(m), v = moveCaptured(m);
    if ((m & special) || k < PAWN || k > KING || v >= KING)
        return moveIsValid(pos, m, 0, false);
    int us = pos->side, f = moveFrom(m), t = moveTo(m);
    // The word may come from another position: the man must still stand on f and be ours, and t
    // must hold exactly the captured piece, or nothing when v is 0.
    if (pos->square[f] != k || !(pos->colours[us] & bitMask[f]) || pos->square[t] != v)
        return false;
    Bitboard occ = pos->occupancy, to = bitMask[t];
    if (v ? !(pos->colours[us ^ 1] & to) : (occ & to) != 0)
        return false;
    switch (k) {
    case PAWN:
        // A pawn reaching the last rank without the promotion flag is not a move.
        if (rankOf(t) == (us == WHITE ? 7 : 0))
            return false;
        // A white pawn on 12 may go to 20 here; 28 without the double-step flag is refused.
        if (!v)
            return t == f + (us == WHITE ? 8 : -8);
        return (pawnAttacks[f][us] & to) != 0;
    case KNIGHT: return (knightAttacks[f] & to) != 0;
    case BISHOP: return (bishopAttacks(f, occ) & to) != 0;
    case ROOK: return (rookAttacks(f, occ) & to) != 0;
    case QUEEN: return (queenAttacks(f, occ) & to) != 0;
    default: return (kingAttacks[f] & to) != 0;
    }
}

// moveIsValid of a move from elsewhere (the table, the killers), its pin
// test made here: the pins are looked for only for a man other than the
// king (many of these moves are king steps in the endings). En passant
// captures are tested in full by moveIsValid itself.
static inline bool validHere(Position *pos, MovePicker *mp, Move m)
{
    if (!plainMoveValid(pos, m))
        return false;
    if (isKingStep(m))
        return kingStepSafe(pos, mp, m);
    // Castling and en passant have already been tested in full by moveIsValid, so no pin test is
    // due.
    if (movePiece(m) == KING || (m & MOVE_EP))
        return true;
    int f = moveFrom(m), ks = pos->kingSquare[mp->side];
    // A pinned man may move only along the line from its king. With the king on 4 and the man on
    // 12, a step to 20 keeps the direction, while a capture on 13 changes it and is refused.
    return !(pinsOf(pos, mp) & bitMask[f]) || direction[ks][f] == direction[ks][moveTo(m)];
}

// The returned entry lies inside mp->list and is overwritten when a later call refills the list,
// so use it before asking for the next move.
MoveEntry *pickerNext(Position *pos, MovePicker *mp, SearchData *sd, Bitboard targets)
{
    for (;;) {
        while (mp->cursor < mp->list.count) {
            MoveEntry *e = &mp->list.moves[mp->cursor++];
            // The best score is kept beside its entry: read back through the
            // entry, each comparison waited for the one before it.
            MoveEntry *best = e;
            int32_t bestScore = e->score;
            // One selection pass per move handed out, so a cutoff saves sorting the rest. The
            // strict comparison keeps the earlier entry on a tie.
            for (MoveEntry *o = e + 1; o < mp->list.moves + mp->list.count; o++) {
                int32_t s = o->score;
                bool better = s > bestScore;
                bestScore = better ? s : bestScore;
                best = better ? o : best;
            }
            if (best != e) {
                MoveEntry t = *e;
                *e = *best;
                *best = t;
            }
            Move m = e->move;
            switch (mp->stage) {
            case STAGE_EVASIONS:
                return e;
            case STAGE_HASH:
                if (validHere(pos, mp, m))
                    return e;
                dumpFailedHashMove(pos, m);
                break;
            case STAGE_CAPTURES: {
                if (m == mp->hashMove)
                    break;
                int p = movePromotion(m);
                bool good;
                // Underpromotions, even capturing ones, are put off without an exchange test.
                if ((m & MOVE_PROMO) && p != QUEEN) {
                    deferMove(mp, e);
                    break;
                } else if ((m & MOVE_PROMO) && moveCaptured(m)) {
                    good = true;
                } else if ((m & MOVE_PROMO) || moveCaptured(m) < movePiece(m)) {
                    good = staticExchange(pos, m) >= 0;
                    if (!good) {
                        // Put off before any legality test; STAGE_DEFERRED makes that test when
                        // the move's turn comes.
                        deferMove(mp, e);
                        break;
                    }
                } else {
                    good = true;
                }
                if (good && legalHere(pos, mp, m))
                    return e;
                break;
            }
            case STAGE_DEFERRED:
                if (m != mp->hashMove && legalHere(pos, mp, m))
                    return e;
                break;
            case STAGE_KILLERS:
                if (m != mp->hashMove && validHere(pos, mp, m))
                    return e;
                break;
            case STAGE_QUIETS:
                // The hash move and the killers have had their turn. A killer that failed
                // validHere is not playable here, so skipping it loses nothing.
                if (m != mp->hashMove && m != mp->killer1 && m != mp->killer2 && legalHere(pos, mp, m))
                    return e;
                break;
            case STAGE_Q_CAPTURES:
                // Above depth 0 losing captures and underpromotions are searched too; from 0 down
                // they are dropped, not deferred.
                if (mp->depth <= 0) {
                    if ((m & MOVE_PROMO) && movePromotion(m) != QUEEN)
                        break;
                    if ((((m & MOVE_PROMO) && !moveCaptured(m)) ||
                         (!(m & MOVE_PROMO) && moveCaptured(m) < movePiece(m))) &&
                        staticExchange(pos, m) < 0)
                        break;
                }
                if (legalHere(pos, mp, m))
                    return e;
                break;
            case STAGE_Q_CHECKS:
                if (mp->depth <= 0 && staticExchange(pos, m) < 0)
                    break;
                if (legalHere(pos, mp, m))
                    return e;
                break;
            default:
                return nullptr;
            }
        }
        mp->stage = mp->nextStage;
        // STAGE_END lies outside this range and nextStage stays there, so further calls keep
        // returning nullptr.
        if (mp->stage < STAGE_HASH || mp->stage > STAGE_Q_CHECKS)
            return nullptr;
        generateStage(pos, mp, sd, targets);
    }
}
