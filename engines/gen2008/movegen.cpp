#include "movegen.h"

#include "attacks.h"
#include "bitboard.h"
#include "see.h"

static const Bitboard FILE_A = 0x0101010101010101ull;
static const Bitboard FILE_H = FILE_A << 7;

static inline void add(MoveList *list, Move m)
{
    if (__builtin_expect(list->count >= 256, 0))
        return; // never reached from a position that set-up accepts
    list->moves[list->count].move = m;
    list->moves[list->count].score = 0;
    list->count++;
}

// A capture or promotion with its picker score (captureScore), set here so
// that the picker need not walk the list a second time.
static inline void addCapture(MoveList *list, Move m)
{
    if (__builtin_expect(list->count >= 256, 0))
        return;
    list->moves[list->count].move = m;
    list->moves[list->count].score = captureScore(m);
    list->count++;
}

// A quiet move's index in a side's half of the history table: the piece and
// the target square (historyIndex without the side).
static inline int quietIndex(Move m) { return int(m >> 6) & 511; }

// A quiet move, with its history score when Scored.
template <bool Scored> static inline void addQuiet(MoveList *list, Move m, const int *history)
{
    if (__builtin_expect(list->count >= 256, 0))
        return;
    list->moves[list->count].move = m;
    list->moves[list->count].score = Scored ? history[quietIndex(m)] : 0;
    list->count++;
}

static inline void addPromotions(MoveList *list, int f, int t, int captured)
{
    for (int p = KNIGHT; p <= QUEEN; p++)
        add(list, captured ? capturePromotionMove(f, t, captured, p) : promotionMove(f, t, p));
}

static inline void addCapturePromotions(MoveList *list, int f, int t, int captured)
{
    for (int p = KNIGHT; p <= QUEEN; p++)
        addCapture(list, captured ? capturePromotionMove(f, t, captured, p) : promotionMove(f, t, p));
}

static inline Bitboard pieceAttacks(int kind, int sq, Bitboard occ)
{
    switch (kind) {
    case KNIGHT: return knightAttacks[sq];
    case BISHOP: return bishopAttacks(sq, occ);
    case ROOK: return rookAttacks(sq, occ);
    case QUEEN: return queenAttacks(sq, occ);
    default: return kingAttacks[sq];
    }
}

// The squares one step ahead of a side's pawns (pawnPush as a set: a
// step off the board is dropped either way).
static inline Bitboard pawnSteps(int us, Bitboard pawns) { return us == WHITE ? pawns << 8 : pawns >> 8; }

void generateCaptures(const Position *pos, MoveList *list, Bitboard targets)
{
    list->count = 0;
    int us = pos->side;
    Bitboard pawns = piecesOf(pos, PAWN, us);
    Bitboard promo = pawns & seventhRank[us];
    while (promo) {
        int f = popLsb(promo);
        Bitboard ahead = pawnPush[f][us] & ~pos->occupancy;
        if (ahead)
            addCapturePromotions(list, f, lsb(ahead), 0);
        Bitboard caps = pawnAttacks[f][us] & targets;
        while (caps) {
            int t = popLsb(caps);
            addCapturePromotions(list, f, t, pos->square[t]);
        }
    }
    // Only the pawns that reach a target: the squares from which a pawn of
    // the side takes on a target are those that a pawn of the other side
    // on the target would attack. The same pawns in the same order.
    Bitboard reach = us == WHITE ? ((targets & ~FILE_A) >> 9) | ((targets & ~FILE_H) >> 7)
                                 : ((targets & ~FILE_A) << 7) | ((targets & ~FILE_H) << 9);
    Bitboard others = pawns & ~seventhRank[us] & reach;
    while (others) {
        int f = popLsb(others);
        Bitboard caps = pawnAttacks[f][us] & targets;
        while (caps) {
            int t = popLsb(caps);
            addCapture(list, makeMoveWord(f, t, PAWN, pos->square[t]));
        }
    }
    for (int kind = KNIGHT; kind <= KING; kind++) {
        Bitboard b = piecesOf(pos, kind, us);
        while (b) {
            int f = popLsb(b);
            Bitboard caps = pieceAttacks(kind, f, pos->occupancy) & targets;
            while (caps) {
                int t = popLsb(caps);
                addCapture(list, pieceMove(kind, f, t, pos->square[t]));
            }
        }
    }
    if (pos->epSquare != -1) {
        Bitboard b = pawnAttacks[pos->epSquare][us ^ 1] & pawns;
        while (b)
            addCapture(list, enPassantMove(popLsb(b), pos->epSquare));
    }
}

static void addCastling(const Position *pos, MoveList *list)
{
    int us = pos->side, them = us ^ 1;
    Bitboard occ = pos->occupancy;
    if (us == WHITE) {
        if ((pos->castling & 1) && !(occ & (bitMask[5] | bitMask[6])) &&
            !squaresAttacked(pos, them, bitMask[4] | bitMask[5] | bitMask[6]))
            add(list, CASTLE_WK);
        if ((pos->castling & 2) && !(occ & (bitMask[1] | bitMask[2] | bitMask[3])) &&
            !squaresAttacked(pos, them, bitMask[2] | bitMask[3] | bitMask[4]))
            add(list, CASTLE_WQ);
    } else {
        if ((pos->castling & 4) && !(occ & (bitMask[61] | bitMask[62])) &&
            !squaresAttacked(pos, them, bitMask[60] | bitMask[61] | bitMask[62]))
            add(list, CASTLE_BK);
        if ((pos->castling & 8) && !(occ & (bitMask[57] | bitMask[58] | bitMask[59])) &&
            !squaresAttacked(pos, them, bitMask[58] | bitMask[59] | bitMask[60]))
            add(list, CASTLE_BQ);
    }
}

template <bool Scored> static void quietsWith(const Position *pos, MoveList *list, const int *history)
{
    list->count = 0;
    int us = pos->side;
    Bitboard empty = ~pos->occupancy;
    Bitboard pawns = piecesOf(pos, PAWN, us);
    int step = us == WHITE ? 8 : -8;
    Bitboard b = pawns & ~seventhRank[us];
    while (b) {
        int f = popLsb(b);
        if (pawnPush[f][us] & empty)
            addQuiet<Scored>(list, pawnPushMove(f, f + step), history);
    }
    b = pawns & seventhRank[us ^ 1];
    while (b) {
        int f = popLsb(b);
        if ((pawnPush[f][us] & empty) && (pawnDoublePush[f][us] & empty))
            addQuiet<Scored>(list, pawnDoubleMove(f, f + 2 * step), history);
    }
    for (int kind = KNIGHT; kind <= KING; kind++) {
        Bitboard p = piecesOf(pos, kind, us);
        while (p) {
            int f = popLsb(p);
            Bitboard to = pieceAttacks(kind, f, pos->occupancy) & empty;
            while (to)
                addQuiet<Scored>(list, pieceMove(kind, f, popLsb(to), 0), history);
        }
    }
    addCastling(pos, list);
    if constexpr (Scored)
        for (int i = list->count - 1; i >= 0 && (list->moves[i].move & MOVE_CASTLE); i--)
            list->moves[i].score = history[quietIndex(list->moves[i].move)];
}

void generateQuiets(const Position *pos, MoveList *list) { quietsWith<false>(pos, list, nullptr); }

void generateQuiets(const Position *pos, MoveList *list, const int *history) { quietsWith<true>(pos, list, history); }

void generateEvasions(const Position *pos, MoveList *list)
{
    list->count = 0;
    int us = pos->side, them = us ^ 1;
    int k = pos->kingSquare[us];
    Bitboard occ = pos->occupancy;
    Bitboard enemy = pos->colours[them];
    Bitboard eRook = (pos->pieces[ROOK - 1] | pos->pieces[QUEEN - 1]) & enemy;
    Bitboard eBishop = (pos->pieces[BISHOP - 1] | pos->pieces[QUEEN - 1]) & enemy;
    Bitboard checkers = (pawnAttacks[k][us] & piecesOf(pos, PAWN, them)) |
                        (knightAttacks[k] & piecesOf(pos, KNIGHT, them)) |
                        (kingAttacks[k] & piecesOf(pos, KING, them)) | (bishopAttacks(k, occ) & eBishop) |
                        (rookAttacks(k, occ) & eRook);

    // The squares the other side attacks with the king taken off the board:
    // a slider reaches a king square exactly when the squares between are
    // empty, whatever stands on that square, and a piece never attacks its
    // own square. One set per attacker instead of the lines of every king
    // square.
    Bitboard through = occ ^ bitMask[k];
    Bitboard danger = kingAttacks[pos->kingSquare[them]];
    Bitboard ePawns = piecesOf(pos, PAWN, them);
    danger |= them == WHITE ? ((ePawns & ~0x0101010101010101ull) << 7) | ((ePawns & ~0x8080808080808080ull) << 9)
                            : ((ePawns & ~0x0101010101010101ull) >> 9) | ((ePawns & ~0x8080808080808080ull) >> 7);
    for (Bitboard b = piecesOf(pos, KNIGHT, them); b;)
        danger |= knightAttacks[popLsb(b)];
    for (Bitboard b = eBishop; b;)
        danger |= bishopAttacks(popLsb(b), through);
    for (Bitboard b = eRook; b;)
        danger |= rookAttacks(popLsb(b), through);
    Bitboard to = kingAttacks[k] & ~pos->colours[us] & ~danger;
    while (to) {
        int t = popLsb(to);
        add(list, pieceMove(KING, k, t, pos->square[t]));
    }
    if (checkers == 0 || (checkers & (checkers - 1)))
        return;

    // The pins are looked for only when some man could capture or block.
    Bitboard pinned = 0;
    bool pinsKnown = false;
    auto unpinned = [&](Bitboard men) {
        if (men && !pinsKnown) {
            pinned = pinnedPieces(pos, us);
            pinsKnown = true;
        }
        return men & ~pinned;
    };
    int cs = lsb(checkers);
    int captured = pos->square[cs];

    Bitboard b = unpinned(pawnAttacks[cs][them] & piecesOf(pos, PAWN, us));
    while (b) {
        int f = popLsb(b);
        if (bitMask[f] & seventhRank[us])
            addPromotions(list, f, cs, captured);
        else
            add(list, makeMoveWord(f, cs, PAWN, captured));
    }
    if (captured == PAWN && pos->epSquare != -1 && pos->epSquare == (us == WHITE ? cs + 8 : cs - 8)) {
        int ep = pos->epSquare;
        Bitboard e = unpinned(pawnAttacks[ep][them] & piecesOf(pos, PAWN, us));
        while (e) {
            int f = popLsb(e);
            Bitboard o = (occ ^ bitMask[f] ^ bitMask[cs]) | bitMask[ep];
            if (!sliderReachesKing(pos, us, o & ~bitMask[cs]))
                add(list, enPassantMove(f, ep));
        }
    }
    // The checker's square seen as each kind: the queen's set is the other two.
    Bitboard diagonals = bishopAttacks(cs, occ), lines = rookAttacks(cs, occ);
    const Bitboard reach[4] = {knightAttacks[cs], diagonals, lines, diagonals | lines};
    for (int kind = KNIGHT; kind <= QUEEN; kind++) {
        Bitboard a = unpinned(reach[kind - KNIGHT] & piecesOf(pos, kind, us));
        while (a)
            add(list, pieceMove(kind, popLsb(a), cs, captured));
    }

    if (captured < BISHOP || captured > QUEEN)
        return;
    Bitboard block = between[cs][k];
    if (!block)
        return;
    int step = us == WHITE ? 8 : -8;
    // Only the pawns one or two steps behind a square between can block.
    Bitboard behind = us == WHITE ? (block >> 8) | (block >> 16) : (block << 8) | (block << 16);
    Bitboard pawns = unpinned(piecesOf(pos, PAWN, us) & behind);
    Bitboard bl = block;
    while (bl) {
        int t = popLsb(bl);
        int f = t - step;
        if (f >= 0 && f < 64 && (pawns & bitMask[f])) {
            if (bitMask[f] & seventhRank[us])
                addPromotions(list, f, t, 0);
            else
                add(list, pawnPushMove(f, t));
        }
    }
    bl = block;
    while (bl) {
        int t = popLsb(bl);
        int f = t - 2 * step;
        if (f >= 0 && f < 64 && (pawns & bitMask[f] & seventhRank[them]) && !(occ & bitMask[t - step]))
            add(list, pawnDoubleMove(f, t));
    }
    // Unrolled, so that each kind's set is looked up inline.
    #pragma GCC unroll 4
    for (int kind = KNIGHT; kind <= QUEEN; kind++) {
        Bitboard p = unpinned(piecesOf(pos, kind, us));
        while (p) {
            int f = popLsb(p);
            Bitboard a = pieceAttacks(kind, f, occ) & block;
            while (a)
                add(list, pieceMove(kind, f, popLsb(a), 0));
        }
    }
}

template <bool Scored>
static void quietChecksWith(const Position *pos, MoveList *list, Bitboard disc, const int *history)
{
    list->count = 0;
    int us = pos->side, them = us ^ 1;
    int K = pos->kingSquare[them];
    Bitboard occ = pos->occupancy;
    Bitboard empty = ~occ;
    int step = us == WHITE ? 8 : -8;

    // Pawns: uncovering pushes first, then pushes onto checking squares.
    Bitboard pawns = piecesOf(pos, PAWN, us) & ~seventhRank[us];
    Bitboard dp = pawns & disc & ~fileMask[K];
    Bitboard b = dp;
    while (b) {
        int f = popLsb(b);
        if (pawnPush[f][us] & empty)
            addQuiet<Scored>(list, pawnPushMove(f, f + step), history);
    }
    b = dp & seventhRank[them];
    while (b) {
        int f = popLsb(b);
        if ((pawnPush[f][us] & empty) && (pawnDoublePush[f][us] & empty))
            addQuiet<Scored>(list, pawnDoubleMove(f, f + 2 * step), history);
    }
    // The pushes onto checking squares as sets, walked by their targets
    // (the same moves in the same order as a walk of the pawns).
    Bitboard checkSquares = pawnAttacks[K][them] & empty;
    b = pawnSteps(us, pawns & ~dp) & checkSquares;
    while (b) {
        int t = popLsb(b);
        addQuiet<Scored>(list, pawnPushMove(t - step, t), history);
    }
    b = pawnSteps(us, pawnSteps(us, pawns & ~dp & seventhRank[them]) & empty) & checkSquares;
    while (b) {
        int t = popLsb(b);
        addQuiet<Scored>(list, pawnDoubleMove(t - 2 * step, t), history);
    }

    // Pieces: every move of a discovering knight, bishop or rook, else moves
    // to squares from which the piece attacks the king (a queen is never a
    // discoverer: standing alone on the line it would give check itself).
    // Without a piece beside the king and the pawns (the king endings) the
    // king's lines are not looked up.
    if (pos->colours[us] & ~pos->pieces[PAWN - 1] & ~pos->pieces[KING - 1]) {
        Bitboard targetsFor[7] = {0, 0, knightAttacks[K], bishopAttacks(K, occ), rookAttacks(K, occ),
                                  queenAttacks(K, occ), 0};
        for (int kind = KNIGHT; kind <= QUEEN; kind++) {
            Bitboard p = piecesOf(pos, kind, us);
            while (p) {
                int f = popLsb(p);
                Bitboard to = pieceAttacks(kind, f, occ) & empty;
                if (kind == QUEEN || !(disc & bitMask[f]))
                    to &= targetsFor[kind];
                while (to)
                    addQuiet<Scored>(list, pieceMove(kind, f, popLsb(to), 0), history);
            }
        }
    }

    int k = pos->kingSquare[us];
    if (disc & bitMask[k]) {
        Bitboard to = kingAttacks[k] & empty;
        while (to) {
            int t = popLsb(to);
            if (direction[t][K] != direction[k][K])
                addQuiet<Scored>(list, pieceMove(KING, k, t, 0), history);
        }
    }

    // A castling checks only along the rook's square's rank or file: with
    // the other king on neither, the castlings' attack tests are not made.
    Bitboard rookSquares = us == WHITE ? bitMask[3] | bitMask[5] : bitMask[59] | bitMask[61];
    if (!pos->castling || !((lineMask[LINE_RANK][K] | lineMask[LINE_FILE][K]) & rookSquares))
        return;
    MoveList castles;
    castles.count = 0;
    addCastling(pos, &castles);
    for (int i = 0; i < castles.count; i++) {
        Move m = castles.moves[i].move;
        int f = moveFrom(m), t = moveTo(m);
        int rookTo = t > f ? f + 1 : f - 1;
        Bitboard o = occ ^ bitMask[f] ^ bitMask[t];
        if (rookAttacks(K, o) & bitMask[rookTo])
            addQuiet<Scored>(list, m, history);
    }
}

void generateQuietChecks(const Position *pos, MoveList *list, Bitboard disc)
{
    quietChecksWith<false>(pos, list, disc, nullptr);
}

void generateQuietChecks(const Position *pos, MoveList *list, Bitboard disc, const int *history)
{
    quietChecksWith<true>(pos, list, disc, history);
}

void generateLegalMoves(const Position *pos, MoveList *list)
{
    if (inCheck(pos)) {
        generateEvasions(pos, list);
        return;
    }
    int us = pos->side;
    Bitboard pinned = pinnedPieces(pos, us);
    MoveList scratch;
    list->count = 0;
    generateCaptures(pos, &scratch, pos->colours[us ^ 1] & ~pos->pieces[KING - 1]);
    for (int i = 0; i < scratch.count; i++)
        if (moveIsLegal(pos, scratch.moves[i].move, pinned))
            add(list, scratch.moves[i].move);
    generateQuiets(pos, &scratch);
    for (int i = 0; i < scratch.count; i++)
        if (moveIsLegal(pos, scratch.moves[i].move, pinned))
            add(list, scratch.moves[i].move);
}

int moveIsValid(const Position *pos, Move move, Bitboard pinned, bool testKingStep)
{
    if (move == 0)
        return 0;
    int us = pos->side, them = us ^ 1;
    int f = moveFrom(move), t = moveTo(move);
    int k = movePiece(move), v = moveCaptured(move), p = movePromotion(move);
    if (k < PAWN || k > KING || v >= KING || p >= KING)
        return 0;
    if (pos->square[f] != k || colorOn(pos, f) != us || !(pos->colours[us] & bitMask[f]))
        return 0;
    if (move & (~TT_MOVE_MASK))
        return 0;
    Bitboard occ = pos->occupancy;
    if (move & MOVE_EP) {
        if (k != PAWN || v != PAWN || t != pos->epSquare)
            return 0;
        int e = us == WHITE ? t - 8 : t + 8;
        if (!(piecesOf(pos, PAWN, them) & bitMask[e]))
            return 0;
        if (!(pawnAttacks[f][us] & bitMask[t]))
            return 0;
        Bitboard o = occ ^ bitMask[f] ^ bitMask[t] ^ bitMask[e];
        return !sliderReachesKing(pos, us, o);
    }
    if (pos->square[t] != v)
        return 0;
    if (v && !(pos->colours[them] & bitMask[t]))
        return 0;
    if (!v && (occ & bitMask[t]))
        return 0;
    if (move & MOVE_CASTLE) {
        if (move == CASTLE_WK)
            return us == WHITE && (pos->castling & 1) && !(occ & (bitMask[5] | bitMask[6])) &&
                   !squaresAttacked(pos, them, bitMask[5] | bitMask[6]);
        if (move == CASTLE_WQ)
            return us == WHITE && (pos->castling & 2) && !(occ & (bitMask[1] | bitMask[2] | bitMask[3])) &&
                   !squaresAttacked(pos, them, bitMask[2] | bitMask[3]);
        if (move == CASTLE_BK)
            return us == BLACK && (pos->castling & 4) && !(occ & (bitMask[61] | bitMask[62])) &&
                   !squaresAttacked(pos, them, bitMask[61] | bitMask[62]);
        if (move == CASTLE_BQ)
            return us == BLACK && (pos->castling & 8) && !(occ & (bitMask[57] | bitMask[58] | bitMask[59])) &&
                   !squaresAttacked(pos, them, bitMask[58] | bitMask[59]);
        return 0;
    }
    if (k == PAWN) {
        int fwd = us == WHITE ? 8 : -8;
        bool lastRank = rankOf(t) == (us == WHITE ? 7 : 0);
        if ((p != 0) != lastRank || ((move & MOVE_PROMO) != 0) != lastRank)
            return 0;
        if (v == 0) {
            if (t == f + fwd) {
                if (move & MOVE_DOUBLE) return 0;
            } else if (t == f + 2 * fwd) {
                if (!(move & MOVE_DOUBLE) || !(bitMask[f] & seventhRank[them]) || (occ & bitMask[f + fwd]))
                    return 0;
            } else {
                return 0;
            }
        } else if (!(pawnAttacks[f][us] & bitMask[t])) {
            return 0;
        }
    } else {
        if (move & (MOVE_DOUBLE | MOVE_PROMO) || p)
            return 0;
        if (!(pieceAttacks(k, f, occ) & bitMask[t]))
            return 0;
    }
    if (k == KING)
        return !testKingStep || !squaresAttacked(pos, them, bitMask[t]);
    int ks = pos->kingSquare[us];
    return !(pinned & bitMask[f]) || direction[ks][f] == direction[ks][t];
}
