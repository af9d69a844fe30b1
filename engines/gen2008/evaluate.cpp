#include "evaluate.h"

#include <cstdlib>

#include "bitboard.h"
#include "material.h"
#include "options.h"
#include "psqt.h"

// The population count of the evaluation: the processor's instruction when
// HW is set (the caller has checked that it exists), else the portable one.
template <bool HW> static inline int bitCount(Bitboard b)
{
    if constexpr (HW)
        return __builtin_popcountll(b);
    else
        return popCount(b);
}

// The loops over both colours are unrolled ("#pragma GCC unroll 2"): with
// the colour a constant, the scores stay in registers and the colour's
// tests and shifts fold away (about 4 per cent of the search's time).

static const int rankScale[9] = {0, 0, 0, 0, 13, 34, 77, 128, 0}; // by relative rank 1..8

int scaleByRank(int a, int b, int r) { return a + (b - a) * rankScale[r] / 128; }

Bitboard frontSpanWhite(Bitboard b)
{
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
    return b << 8;
}

Bitboard frontSpanBlack(Bitboard b)
{
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return b >> 8;
}

static inline Bitboard frontSpan(int c, Bitboard b) { return c == WHITE ? frontSpanWhite(b) : frontSpanBlack(b); }

static const Bitboard FILE_A = 0x0101010101010101ull;
static const Bitboard FILE_H = FILE_A << 7;

static inline Bitboard pawnAttackSet(int c, Bitboard p)
{
    if (c == WHITE)
        return ((p & ~FILE_A) << 7) | ((p & ~FILE_H) << 9);
    return ((p & ~FILE_A) >> 9) | ((p & ~FILE_H) >> 7);
}

static inline Bitboard rankMaskOf(int sq) { return Bitboard(0xFF) << (8 * rankOf(sq)); }

static inline Bitboard adjacentFiles(int sq)
{
    Bitboard f = fileMask[sq];
    return ((f & ~FILE_A) >> 1) | ((f & ~FILE_H) << 1);
}

static inline int relativeRank(int c, int sq) { return c == WHITE ? rankOf(sq) + 1 : 8 - rankOf(sq); }

static inline int distance(int a, int b)
{
    int df = std::abs(fileOf(a) - fileOf(b)), dr = std::abs(rankOf(a) - rankOf(b));
    return df > dr ? df : dr;
}

// The twelve squares of three files on the relative ranks 2 to 5, three
// bits a rank from the second up; Black's ranks by the byte-reversed set.
static inline int zonePattern(int c, Bitboard pawns, int firstFile)
{
    Bitboard x = ((c == WHITE ? pawns : __builtin_bswap64(pawns)) >> (8 + firstFile)) & 0x07070707;
    // The ranks' three bits packed in two steps: two ranks at a time, then
    // the two pairs.
    x = (x | (x >> 5)) & 0x003F003F;
    return int((x | (x >> 10)) & 0xFFF);
}

static const int zoneFirstFile[3] = {0, 3, 5};

// The files beside those of the set's squares, on the same ranks.
static inline Bitboard besideFiles(Bitboard b) { return ((b & ~FILE_A) >> 1) | ((b & ~FILE_H) << 1); }

// Doubled, open, isolated and passed pawns are worked out for all of a
// side's pawns at once from the spans of the sets (a pawn is open when no
// pawn stands ahead of it on its file, that is when it is not behind one);
// only the pawns that can be backward or candidates are walked. The same
// terms as a walk of every pawn, summed in another order.
template <bool HW> static void pawnStructure(const Position *pos, int c, int *mg, int *eg, Bitboard *passed)
{
    Bitboard own = piecesOf(pos, PAWN, c), enemy = piecesOf(pos, PAWN, c ^ 1);
    Bitboard all = own | enemy;
    Bitboard ownSpan = pawnAttackSet(c, own);
    ownSpan |= frontSpan(c, ownSpan);
    Bitboard ownFiles = frontSpan(WHITE, own) | frontSpan(BLACK, own) | own;
    Bitboard doubled = own & frontSpan(c ^ 1, own);
    Bitboard open = own & ~frontSpan(c ^ 1, all);
    Bitboard isolated = own & ~besideFiles(ownFiles);
    Bitboard passedOwn = open & ~frontSpan(c ^ 1, besideFiles(enemy));
    // Backward: neither isolated nor defensible from behind or beside, and
    // unable to catch up: a step (a double step from the second rank, for a
    // pawn with no own pawn where it attacks) onto an empty square without
    // an enemy pawn where the pawn attacks from there or from where it
    // stands. back() gives the squares behind a set, attackedFrom() those
    // from which a pawn of the side attacks one of the set.
    auto back = [c](Bitboard x) { return c == WHITE ? x >> 8 : x << 8; };
    auto attackedFrom = [c](Bitboard x) { return pawnAttackSet(c ^ 1, x); };
    Bitboard lastRank = c == WHITE ? 0xFF00000000000000ull : 0xFFull;
    Bitboard secondRank = c == WHITE ? 0xFF00ull : 0x00FF000000000000ull;
    Bitboard supported = attackedFrom(own);
    Bitboard hit = attackedFrom(enemy);
    Bitboard freeStep = ~back(all) & ~hit & ~back(hit);
    Bitboard freeDouble = secondRank & back(supported) & freeStep & ~back(back(all)) & ~back(back(hit));
    Bitboard catchUp = ~lastRank & ((supported & freeStep) | (~supported & freeDouble));
    Bitboard backward = own & ~isolated & ~ownSpan & ~catchUp;
    Bitboard b = open & ~passedOwn;
    while (b) {
        int sq = popLsb(b);
        Bitboard adj = adjacentFiles(sq);
        Bitboard adjFront = frontSpan(c, adj & rankMaskOf(sq));
        Bitboard adjBehind = adj & ~adjFront;
        int against = bitCount<HW>(adjFront & enemy);
        int support = bitCount<HW>(adjBehind & own);
        int attackers = bitCount<HW>(pawnAttacks[sq][c] & enemy);
        int defenders = bitCount<HW>(pawnAttacks[sq][c ^ 1] & own);
        if (against <= support && attackers <= defenders) {
            int r = relativeRank(c, sq);
            mg[c] += 10 + 90 * rankScale[r] / 128;
            eg[c] += 5 + 45 * rankScale[r] / 128;
        }
    }
    int nd = bitCount<HW>(doubled), nb = bitCount<HW>(backward), ni = bitCount<HW>(isolated);
    mg[c] -= 8 * nd + 15 * nb + 15 * bitCount<HW>(backward & open) + 12 * ni + 16 * bitCount<HW>(isolated & open);
    eg[c] -= 10 * (nd + nb + ni);
    *passed |= passedOwn;
}

template <bool HW> static PawnEntry *pawnsWith(Position *pos, int *mg, int *eg)
{
    PawnEntry *e = &pos->pawnTable[uint32_t(pos->pawnKey) & pos->pawnMask];
    uint32_t lock = uint32_t(pos->pawnKey >> 32);
    if (e->lock == lock) {
        mg[WHITE] += e->mg;
        eg[WHITE] += e->eg;
        return e;
    }
    int pm[2] = {0, 0}, pe[2] = {0, 0};
    Bitboard passed = 0;
    pawnStructure<HW>(pos, WHITE, pm, pe, &passed);
    pawnStructure<HW>(pos, BLACK, pm, pe, &passed);
    e->passed = passed;
    e->lock = lock;
    e->mg = pm[WHITE] - pm[BLACK];
    e->eg = pe[WHITE] - pe[BLACK];
    #pragma GCC unroll 2
    for (int c = 0; c < 2; c++)
        for (int z = 0; z < 3; z++) {
            int own = zonePattern(c, piecesOf(pos, PAWN, c), zoneFirstFile[z]);
            int enemy = zonePattern(c, piecesOf(pos, PAWN, c ^ 1), zoneFirstFile[z]);
            e->kingZone[c * 3 + z] = int16_t(pawnPattern[0][own] + pawnPattern[1][enemy]);
        }
    #pragma GCC unroll 2
    for (int c = 0; c < 2; c++) {
        mg[c] += pm[c];
        eg[c] += pe[c];
    }
    return e;
}

static inline int zoneOf(int sq)
{
    int f = fileOf(sq);
    return f <= 2 ? 0 : f <= 4 ? 1 : 2;
}

int passerUnstoppable(const Position *pos, int sq, int c)
{
    if (frontSpan(c, bitMask[sq]) & pos->occupancy)
        return 0;
    int s = sq;
    if (relativeRank(c, sq) == 2)
        s += c == WHITE ? 8 : -8;
    int q = c == WHITE ? 56 + fileOf(sq) : fileOf(sq);
    int d = std::abs(rankOf(q) - rankOf(s));
    int k = distance(pos->kingSquare[c ^ 1], q);
    return pos->side == c ? k > d : k > d + 1;
}

int passerEscorted(const Position *pos, int sq, int c)
{
    int q = c == WHITE ? 56 + fileOf(sq) : fileOf(sq);
    int k = pos->kingSquare[c];
    if (distance(k, q) > 1)
        return 0;
    if (distance(k, sq) != 1)
        return 0;
    if ((fileOf(sq) == 0 || fileOf(sq) == 7) && fileOf(k) == fileOf(sq))
        return 0;
    return 1;
}

template <bool HW> static void piecesWith(Position *pos, const PawnEntry *entry, int *mg, int *eg, int info)
{
    Bitboard occ = pos->occupancy;
    Bitboard queens = pos->pieces[QUEEN - 1];
    // Attack sets by colour and kind, with the real occupancy. Only the
    // kinds' entries are set (index 0 is never read), each once after its
    // kind's loop, which gathers it in a register.
    Bitboard att[2][7];
    // The sets that mobility counts: the bishops' and rooks' look through
    // some pieces; the knights' and queens' are their attack sets.
    Bitboard mob[2][7];
    #pragma GCC unroll 2
    for (int c = 0; c < 2; c++) {
        att[c][PAWN] = pawnAttackSet(c, piecesOf(pos, PAWN, c));
        att[c][KING] = piecesOf(pos, KING, c) ? kingAttacks[pos->kingSquare[c]] : 0;
    }
    int level = pos->settings ? pos->settings->kingAttacksAggressionLevel : 12;

    #pragma GCC unroll 2
    for (int c = 0; c < 2; c++) {
        Bitboard own = pos->colours[c];
        Bitboard b = piecesOf(pos, KNIGHT, c);
        Bitboard all = 0;
        while (b) {
            int sq = popLsb(b);
            Bitboard a = knightAttacks[sq];
            all |= a;
            int m = bitCount<HW>(a & ~own);
            mg[c] += m;
            eg[c] += 4 * m;
        }
        att[c][KNIGHT] = all;
    }
    #pragma GCC unroll 2
    for (int c = 0; c < 2; c++) {
        Bitboard own = pos->colours[c];
        Bitboard o = occ & ~queens & ~piecesOf(pos, ROOK, c ^ 1);
        Bitboard b = piecesOf(pos, BISHOP, c);
        Bitboard all = 0, through = 0;
        while (b) {
            int sq = popLsb(b);
            Bitboard a = bishopAttacks(sq, occ);
            all |= a;
            // The set through queens and rooks differs only where it meets one.
            if (a & ~o & occ)
                a = bishopAttacks(sq, o);
            through |= a;
            int m = bitCount<HW>(a & ~own);
            mg[c] += 5 * m;
            eg[c] += 4 * m;
        }
        att[c][BISHOP] = all;
        mob[c][BISHOP] = through;
    }
    #pragma GCC unroll 2
    for (int c = 0; c < 2; c++) {
        int them = c ^ 1;
        Bitboard own = pos->colours[c];
        Bitboard o = occ & ~queens & ~piecesOf(pos, ROOK, c);
        Bitboard seventh = seventhRank[c];
        Bitboard eighth = c == WHITE ? (seventh << 8) : (seventh >> 8);
        bool seventhBonus = (piecesOf(pos, PAWN, them) & seventh) || (piecesOf(pos, KING, them) & eighth);
        int ek = pos->kingSquare[them];
        int queenBit = c == WHITE ? 4 : 2;
        Bitboard b = piecesOf(pos, ROOK, c);
        Bitboard all = 0, through = 0;
        while (b) {
            int sq = popLsb(b);
            Bitboard a = rookAttacks(sq, occ);
            all |= a;
            if (a & ~o & occ)
                a = rookAttacks(sq, o);
            through |= a;
            int m = bitCount<HW>(a & ~own);
            mg[c] += 3 * m;
            eg[c] += 2 * m;
            if (!(fileMask[sq] & piecesOf(pos, PAWN, c))) {
                mg[c] += 10;
                eg[c] += 10;
                if (!(fileMask[sq] & pos->pieces[PAWN - 1])) {
                    mg[c] += 20;
                    eg[c] += 10;
                }
                if (info & queenBit) {
                    int df = std::abs(fileOf(ek) - fileOf(sq));
                    if (df <= 1) mg[c] += 10;
                    if (df == 0) mg[c] += 20;
                }
            }
            if ((bitMask[sq] & seventh) && seventhBonus) {
                mg[c] += 20;
                eg[c] += 40;
            }
        }
        att[c][ROOK] = all;
        mob[c][ROOK] = through;
    }
    #pragma GCC unroll 2
    for (int c = 0; c < 2; c++) {
        int them = c ^ 1;
        Bitboard own = pos->colours[c];
        Bitboard seventh = seventhRank[c];
        Bitboard eighth = c == WHITE ? (seventh << 8) : (seventh >> 8);
        bool seventhBonus = (piecesOf(pos, PAWN, them) & seventh) || (piecesOf(pos, KING, them) & eighth);
        Bitboard b = piecesOf(pos, QUEEN, c);
        Bitboard all = 0;
        while (b) {
            int sq = popLsb(b);
            Bitboard a = queenAttacks(sq, occ);
            all |= a;
            int m = bitCount<HW>(a & ~own);
            mg[c] += 2 * m;
            eg[c] += m;
            if ((bitMask[sq] & seventh) && seventhBonus) {
                mg[c] += 10;
                eg[c] += 20;
            }
        }
        att[c][QUEEN] = all;
    }

    // King attacks: c attacks the king of the other colour.
    #pragma GCC unroll 2
    for (int c = 0; c < 2; c++) {
        int them = c ^ 1;
        int need = c == WHITE ? 4 : 2;
        if (!(info & need) || level == 0)
            continue;
        int k = pos->kingSquare[them];
        Bitboard Z = kingAttacks[k];
        Bitboard U = ~(att[them][QUEEN] | att[them][ROOK] | att[them][BISHOP] | att[them][KNIGHT] | att[them][PAWN]);
        Bitboard Q = att[c][QUEEN], R = mob[c][ROOK], B = mob[c][BISHOP], N = att[c][KNIGHT];
        Bitboard S = att[c][KING] | att[c][ROOK] | att[c][BISHOP] | att[c][KNIGHT] | att[c][PAWN];
        Bitboard S2 = att[c][KING] | att[c][QUEEN] | att[c][BISHOP] | att[c][KNIGHT] | att[c][PAWN];
        int units = (bitCount<HW>(Q & Z) / 2 + bitCount<HW>(Q & Z & S) + bitCount<HW>(Q & Z & U)) * 5;
        units += (bitCount<HW>(R & Z) / 2 + bitCount<HW>(R & Z & S2) + bitCount<HW>(R & Z & U)) * 3;
        units += 2 * bitCount<HW>(N & Z) + 2 * bitCount<HW>(B & Z);
        Bitboard rl = rookAttacks(k, occ) & U, bl = bishopAttacks(k, occ) & U, nl = knightAttacks[k] & U;
        units += 2 * bitCount<HW>(rl & att[c][QUEEN]) + bitCount<HW>(rl & att[c][ROOK]);
        units += 2 * bitCount<HW>(bl & att[c][QUEEN]) + bitCount<HW>(bl & att[c][BISHOP]);
        units += bitCount<HW>(nl & att[c][KNIGHT]);
        const int16_t *zone = entry->kingZone + them * 3;
        int v = zone[zoneOf(k)];
        int m = v;
        int longRight = them == WHITE ? 2 : 8, shortRight = them == WHITE ? 1 : 4;
        if ((pos->castling & longRight) && zone[0] < m) m = zone[0];
        if ((pos->castling & shortRight) && zone[2] < m) m = zone[2];
        int shelter = (v + m) / 2;
        mg[them] -= level * (units + shelter);
    }

    // Passed pawns, White's first.
    Bitboard allAtt[2];
    #pragma GCC unroll 2
    for (int c = 0; c < 2; c++)
        allAtt[c] = att[c][PAWN] | att[c][KNIGHT] | att[c][BISHOP] | att[c][ROOK] | att[c][QUEEN] | att[c][KING];
    #pragma GCC unroll 2
    for (int c = 0; c < 2; c++) {
        int them = c ^ 1;
        Bitboard b = entry->passed & piecesOf(pos, PAWN, c);
        bool enemyBare = (pos->colours[them] & ~pos->pieces[PAWN - 1] & ~pos->pieces[KING - 1]) == 0;
        while (b) {
            int sq = popLsb(b);
            int r = relativeRank(c, sq);
            int F = sq + (c == WHITE ? 8 : -8);
            if (F < 0 || F > 63)
                continue;
            mg[c] += scaleByRank(20, 140, r);
            eg[c] += scaleByRank(10, 70, r);
            int e = 40 * distance(pos->kingSquare[them], F) - 20 * distance(pos->kingSquare[c], F);
            if (enemyBare && (passerUnstoppable(pos, sq, c) || passerEscorted(pos, sq, c))) {
                e += 750;
            } else {
                Bitboard P = frontSpan(c, bitMask[sq]);
                if (!(P & pos->colours[them])) e += 40;
                if (!(P & pos->colours[c])) e += 10;
                if (!(P & allAtt[them] & ~allAtt[c])) e += 30;
            }
            eg[c] += e * rankScale[r] / 128;
        }
    }
}

static inline bool on(Bitboard b, int sq) { return (b >> sq) & 1; }

template <bool HW> static void termsWith(Position *pos, int *mgOut, int *egOut, int *infoOut)
{
    // The piece-square sums as White's less Black's: only the difference of
    // the two sides' sums is read.
    int mg[2] = {psqPairMg(pos->psqScore), 0};
    int eg[2] = {psqPairEg(pos->psqScore), 0};
    // The table covers up to one queen and two rooks, bishops and knights
    // a side (set-up refuses more than eight pawns and no move adds one);
    // within it the position's running signatures index it directly, and
    // the material words' count fields tell when a side is beyond it.
    bool inTable = !((pos->material[WHITE] | pos->material[BLACK]) & MATERIAL_BEYOND_TABLE);
    int balance, info;
    if (inTable) {
        const MaterialEntry &m = materialTable[pos->material[WHITE] & MATERIAL_INDEX][pos->material[BLACK] & MATERIAL_INDEX];
        balance = m.balance;
        info = m.info;
    } else {
        int n[2][7];
        #pragma GCC unroll 2
        for (int c = 0; c < 2; c++)
            for (int k = PAWN; k <= QUEEN; k++)
                n[c][k] = bitCount<HW>(piecesOf(pos, k, c));
        balance = 100 * (n[0][PAWN] - n[1][PAWN]) + 325 * (n[0][KNIGHT] + n[0][BISHOP] - n[1][KNIGHT] - n[1][BISHOP]) +
                  500 * (n[0][ROOK] - n[1][ROOK]) + 975 * (n[0][QUEEN] - n[1][QUEEN]);
        if (n[0][BISHOP] >= 2) balance += 50;
        if (n[1][BISHOP] >= 2) balance -= 50;
        int phase = n[0][KNIGHT] + n[1][KNIGHT] + n[0][BISHOP] + n[1][BISHOP] + 2 * (n[0][ROOK] + n[1][ROOK]) +
                    4 * (n[0][QUEEN] + n[1][QUEEN]);
        if (phase > 24) phase = 24;
        info = phase * 16;
        if (n[1][QUEEN] && n[1][ROOK] + n[1][BISHOP] + n[1][KNIGHT]) info += 2;
        if (n[0][QUEEN] && n[0][ROOK] + n[0][BISHOP] + n[0][KNIGHT]) info += 4;
    }
    mg[WHITE] += balance;
    eg[WHITE] += balance;

    PawnEntry *entry = pawnsWith<HW>(pos, mg, eg);
    piecesWith<HW>(pos, entry, mg, eg, info);

    mg[pos->side] += 20;
    eg[pos->side] += 10;

    Bitboard wk = piecesOf(pos, KING, WHITE), bk = piecesOf(pos, KING, BLACK);
    Bitboard wr = piecesOf(pos, ROOK, WHITE), br = piecesOf(pos, ROOK, BLACK);
    Bitboard wb = piecesOf(pos, BISHOP, WHITE), bb = piecesOf(pos, BISHOP, BLACK);
    Bitboard wp = piecesOf(pos, PAWN, WHITE), bp = piecesOf(pos, PAWN, BLACK);
    Bitboard occ = pos->occupancy;
    // Square numbers: a1 0, b1 1, c1 2, f1 5, g1 6, h1 7, a2 8, h2 15.
    // Each group is looked at only when its king, bishops or pawns stand
    // on its squares (b1 c1 f1 g1; a2 a3 h2 h3 a6 a7 h6 h7; d2 e2), which
    // in most positions, and in endings nearly always, they do not.
    if (wk & 0x66) {
        if ((on(wk, 1) || on(wk, 2)) && (on(wr, 0) || on(wr, 1) || on(wr, 8))) mg[WHITE] -= 60;
        if ((on(wk, 5) || on(wk, 6)) && (on(wr, 6) || on(wr, 7) || on(wr, 15))) mg[WHITE] -= 60;
    }
    if (bk & 0x6600000000000000ull) {
        if ((on(bk, 57) || on(bk, 58)) && (on(br, 56) || on(br, 57) || on(br, 48))) mg[BLACK] -= 60;
        if ((on(bk, 61) || on(bk, 62)) && (on(br, 62) || on(br, 63) || on(br, 55))) mg[BLACK] -= 60;
    }
    if ((wb | bb) & 0x0081810000818100ull) {
        if ((on(wb, 48) && on(bp, 41)) || (on(wb, 40) && on(bp, 33))) mg[WHITE] -= 60; // a7/b6, a6/b5
        if ((on(wb, 55) && on(bp, 46)) || (on(wb, 47) && on(bp, 38))) mg[WHITE] -= 60; // h7/g6, h6/g5
        if ((on(bb, 8) && on(wp, 17)) || (on(bb, 16) && on(wp, 25))) mg[BLACK] -= 60;  // a2/b3, a3/b4
        if ((on(bb, 15) && on(wp, 22)) || (on(bb, 23) && on(wp, 30))) mg[BLACK] -= 60; // h2/g3, h3/g4
    }
    if (wp & 0x1800) {
        if (on(wp, 11) && on(occ, 19)) mg[WHITE] -= 60; // d2, d3
        if (on(wp, 12) && on(occ, 20)) mg[WHITE] -= 60; // e2, e3
    }
    if (bp & 0x0018000000000000ull) {
        if (on(bp, 51) && on(occ, 43)) mg[BLACK] -= 60; // d7, d6
        if (on(bp, 52) && on(occ, 44)) mg[BLACK] -= 60; // e7, e6
    }

    int us = pos->side;
    *mgOut = mg[us] - mg[us ^ 1];
    *egOut = eg[us] - eg[us ^ 1];
    *infoOut = info;
}

static inline int blend(const Position *pos, int mgd, int egd, int info)
{
    if (info & 1) {
        egd /= 2;
        Bitboard bishops = pos->pieces[BISHOP - 1];
        const Bitboard LIGHT = 0x55AA55AA55AA55AAull;
        if ((bishops & LIGHT) && (bishops & ~LIGHT))
            mgd /= 2;
    }
    int p = info / 16;
    return (mgd * p + egd * (24 - p)) / 24;
}

template <bool HW> static inline int evaluateWith(Position *pos, EvalSums *sums)
{
    termsWith<HW>(pos, &sums->mg, &sums->eg, &sums->info);
    return blend(pos, sums->mg, sums->eg, sums->info);
}

// The tempo (20 and 10) goes to the other side; the rest changes sign.
int evaluateFlipped(const Position *pos, const EvalSums &sums)
{
    return blend(pos, 40 - sums.mg, 20 - sums.eg, sums.info);
}

// Besides the tempo only the passed pawns' race against a bare king reads
// the side to move. Its passed pawns come from the position's pawn entry,
// which must still be there.
int evaluateFlippable(const Position *pos)
{
    const PawnEntry &e = pos->pawnTable[uint32_t(pos->pawnKey) & pos->pawnMask];
    if (e.lock != uint32_t(pos->pawnKey >> 32))
        return 0;
    Bitboard others = ~pos->pieces[PAWN - 1] & ~pos->pieces[KING - 1];
    bool race = ((e.passed & piecesOf(pos, PAWN, WHITE)) && !(pos->colours[BLACK] & others)) ||
                ((e.passed & piecesOf(pos, PAWN, BLACK)) && !(pos->colours[WHITE] & others));
    return !race;
}

// The evaluation compiled twice, the whole of it inlined into each: once for
// any processor and once with the population-count instruction, which
// evaluate() takes where the processor has it. Both give the same values.
__attribute__((flatten)) static int evaluatePortable(Position *pos, EvalSums *sums)
{
    return evaluateWith<false>(pos, sums);
}
__attribute__((target("popcnt"), flatten)) static int evaluatePopcnt(Position *pos, EvalSums *sums)
{
    return evaluateWith<true>(pos, sums);
}

int evaluateKeeping(Position *pos, EvalSums *sums)
{
    if (__builtin_cpu_supports("popcnt"))
        return evaluatePopcnt(pos, sums);
    return evaluatePortable(pos, sums);
}

int evaluate(Position *pos)
{
    EvalSums sums;
    return evaluateKeeping(pos, &sums);
}

int evaluateAnyCpu(Position *pos)
{
    EvalSums sums;
    return evaluatePortable(pos, &sums);
}

PawnEntry *evalPawns(Position *pos, int *mg, int *eg) { return pawnsWith<false>(pos, mg, eg); }

void evalPieces(Position *pos, const PawnEntry *entry, int *mg, int *eg, int info)
{
    piecesWith<false>(pos, entry, mg, eg, info);
}

void evaluateTerms(Position *pos, int *mgOut, int *egOut, int *infoOut) { termsWith<false>(pos, mgOut, egOut, infoOut); }
