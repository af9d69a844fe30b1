#include "bitboard.h"

#include <cstring>

Bitboard bitMask[64];
Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard pawnPush[64][2];
Bitboard pawnDoublePush[64][2];
Bitboard pawnAttacks[64][2];
Bitboard fileMask[64];
Bitboard seventhRank[2];
Bitboard rays[8][64];
int direction[64][64];
Bitboard between[64][64];
Bitboard diagonalMask[2][64];
Bitboard slideAttacks[4][64 * 128];
Bitboard xrayAttacks[4][64 * 128];
int16_t pawnPattern[2][4096];
SlideMagic rookMagic[64];
SlideMagic bishopMagic[64];

uint64_t sideKey;
uint64_t castleKey[16];
uint64_t epKey[64];
uint64_t pieceKey[2][8][64];

static uint64_t seed = 0xABCDEF0123456789ull;

uint64_t rand64()
{
    seed = seed * 1664525ull + 1013904223ull;
    return seed;
}

void resetRand64() { seed = 0xABCDEF0123456789ull; }

static const int kingSteps[8] = {-9, -1, 7, 8, 9, 1, -7, -8};
static const int knightSteps[8] = {-17, -10, 6, 15, 17, 10, -6, -15};

// A step from sq stays on the board and does not wrap round an edge.
static bool stepOk(int sq, int step)
{
    int t = sq + step;
    if (t < 0 || t > 63)
        return false;
    int df = fileOf(t) - fileOf(sq);
    return df >= -2 && df <= 2;
}

static bool slideStepOk(int sq, int step)
{
    int t = sq + step;
    if (t < 0 || t > 63)
        return false;
    int df = fileOf(t) - fileOf(sq);
    return df >= -1 && df <= 1;
}

static const int lineSteps[4] = {1, 8, 9, 7};

static int lineIndex(int kind, int sq, Bitboard occ)
{
    switch (kind) {
    case LINE_RANK: return rankIndex(sq, occ);
    case LINE_FILE: return fileIndex(sq, occ);
    case LINE_DIAG: return diagIndex(0, sq, occ);
    default: return diagIndex(1, sq, occ);
    }
}

static void buildSliding()
{
    for (int kind = 0; kind < 4; kind++) {
        int step = lineSteps[kind];
        for (int s = 0; s < 64; s++) {
            // The squares of the line through s, lowest first.
            int line[8];
            int n = 0;
            Bitboard lineSet = bitMask[s];
            for (int d = -1; d <= 1; d += 2) {
                int q = s;
                while (slideStepOk(q, d * step)) {
                    q += d * step;
                    lineSet |= bitMask[q];
                }
            }
            if (kind >= LINE_DIAG)
                diagonalMask[kind - LINE_DIAG][s] = lineSet;
            for (Bitboard b = lineSet; b;)
                line[n++] = popLsb(b);
            for (int sub = 0; sub < (1 << n); sub++) {
                Bitboard occ = 0;
                for (int j = 0; j < n; j++)
                    if (sub & (1 << j))
                        occ |= bitMask[line[j]];
                Bitboard att = 0, xray = 0;
                for (int d = -1; d <= 1; d += 2) {
                    int q = s;
                    int blockers = 0;
                    while (slideStepOk(q, d * step)) {
                        q += d * step;
                        if (blockers == 0)
                            att |= bitMask[q];
                        if (occ & bitMask[q]) {
                            blockers++;
                            if (blockers == 2) {
                                xray |= bitMask[q];
                                break;
                            }
                        }
                    }
                }
                int slot = s * 128 + lineIndex(kind, s, occ);
                slideAttacks[kind][slot] = att;
                xrayAttacks[kind][slot] = xray;
            }
        }
    }
}

// Multipliers found by a random search: each maps every occupancy of its
// square's mask to a slot that holds only that occupancy's attack set.
static const Bitboard rookMultipliers[64] = {
    0x1080004008801020ull, 0x0840092002C03000ull, 0x1900200010400900ull, 0x0880100008000480ull,
    0x4200100420080200ull, 0x8100020100080400ull, 0x0200040110886200ull, 0x0200008040220411ull,
    0x0404800084400220ull, 0x0000401000402000ull, 0x0086001081220440ull, 0x0408800800100280ull,
    0x000A001201040820ull, 0x8848800200840080ull, 0x4001000100040200ull, 0x0442000102105084ull,
    0x9080010020804100ull, 0x0040404000201009ull, 0x0000808010002009ull, 0x2200090021D00100ull,
    0x0008008008040080ull, 0x0004004002010040ull, 0x0011040008015042ull, 0x00000A0001768104ull,
    0x0000800080204009ull, 0x2010004140002001ull, 0x9800200280100080ull, 0x1000100080080080ull,
    0x0442000A00049020ull, 0x2100040080020080ull, 0x0800120400900148ull, 0x0010040A00128541ull,
    0x2800804000800030ull, 0x1010002000400041ull, 0x4000200011004100ull, 0x0610008410800800ull,
    0x0400802402800800ull, 0xC100020080800400ull, 0x0002000802000401ull, 0x0182085882000401ull,
    0x0220204000808000ull, 0x2860100040024022ull, 0x0001002004110040ull, 0x99101042000A0020ull,
    0x0004080004008080ull, 0x0010040002008080ull, 0x2012004881020004ull, 0x8300842444820011ull,
    0x0088403882010200ull, 0x0820400080210100ull, 0x0110910040A00300ull, 0x0801100280080480ull,
    0x0242009008200600ull, 0x1002000489500200ull, 0x0040800200010080ull, 0x0091800041000080ull,
    0x0000209300488001ull, 0x04C1002414824001ull, 0x020020000B001041ull, 0x7000100004200901ull,
    0x8002002004100802ull, 0x30010002084C0007ull, 0x0888221800813004ull, 0x4000002840840112ull,
};
static const Bitboard bishopMultipliers[64] = {
    0xA010041108003100ull, 0x006082020A002900ull, 0x6810010619200000ull, 0x08281A0520000408ull,
    0x0001104001000400ull, 0x0018901008048400ull, 0x00040A0210245280ull, 0x000200210808A402ull,
    0x9140048410821200ull, 0x0800091010820041ull, 0x20504804832202C0ull, 0x0100091401081000ull,
    0x8021011140000012ull, 0x0810020804450400ull, 0x208B0542109008A2ull, 0x0080084A08040204ull,
    0x0040E2A80811244Cull, 0x2505022008008108ull, 0x0430220100420040ull, 0x010A040420220040ull,
    0x1105000290400000ull, 0x0093001200822120ull, 0x4000A62048043004ull, 0x280120048A015004ull,
    0x006090002A020814ull, 0x44042000240800D0ull, 0x01102800040A4400ull, 0x1004080080220040ull,
    0x0001001011004024ull, 0x0010044000805040ull, 0x0914041200820100ull, 0x0004821012821480ull,
    0x0024040500C05021ull, 0x0088611002080200ull, 0x0116080A00040020ull, 0x4000020080080080ull,
    0x2450450140840040ull, 0x0000880201484100ull, 0x0222020404020092ull, 0x8081110600002E00ull,
    0x2842101105000801ull, 0x1100809008001025ull, 0x00020202221C0400ull, 0x0422014022009020ull,
    0x0210046102100C00ull, 0xC004008082029102ull, 0x00AA461801101200ull, 0x0404080080201108ull,
    0x020542108C205002ull, 0x0410544804100100ull, 0x0040910841100000ull, 0x0400200042021100ull,
    0x00004204850400C0ull, 0x0200100410A42102ull, 0x1040020801210102ull, 0x0805040410420000ull,
    0x2884804130100200ull, 0x800C262201242000ull, 0x1058000194108800ull, 0x0014221054420204ull,
    0x0104000012A02200ull, 0x0200881003300100ull, 0x0140400202840100ull, 0x0402020801010201ull,
};

static Bitboard rookSlots[102400];
static Bitboard bishopSlots[5248];

// Fills each square's slots from the line tables, which buildSliding has made.
static void buildMagics(SlideMagic *magics, const Bitboard *multipliers, Bitboard *slots, bool rook)
{
    const Bitboard FILE_A = 0x0101010101010101ull, RANK_1 = 0xFF;
    const Bitboard edges = FILE_A | (FILE_A << 7) | RANK_1 | (RANK_1 << 56);
    Bitboard *next = slots;
    for (int s = 0; s < 64; s++) {
        SlideMagic &m = magics[s];
        if (rook)
            m.mask = (rankAttacks(s, 0) & ~(FILE_A | (FILE_A << 7))) | (fileAttacks(s, 0) & ~(RANK_1 | (RANK_1 << 56)));
        else
            m.mask = (diagonalAttacks(s, 0) | antiDiagonalAttacks(s, 0)) & ~edges;
        int bits = popCount(m.mask);
        m.multiplier = multipliers[s];
        m.shift = 64 - bits;
        m.attacks = next;
        Bitboard occ = 0;
        do {
            next[(occ * m.multiplier) >> m.shift] = rook ? rankAttacks(s, occ) | fileAttacks(s, occ)
                                                         : diagonalAttacks(s, occ) | antiDiagonalAttacks(s, occ);
            occ = (occ - m.mask) & m.mask;
        } while (occ);
        next += Bitboard(1) << bits;
    }
}

void initAttackTables()
{
    std::memset(knightAttacks, 0, sizeof knightAttacks);
    std::memset(kingAttacks, 0, sizeof kingAttacks);
    std::memset(pawnPush, 0, sizeof pawnPush);
    std::memset(pawnDoublePush, 0, sizeof pawnDoublePush);
    std::memset(pawnAttacks, 0, sizeof pawnAttacks);
    std::memset(fileMask, 0, sizeof fileMask);
    std::memset(seventhRank, 0, sizeof seventhRank);
    std::memset(rays, 0, sizeof rays);
    std::memset(direction, 0, sizeof direction);
    std::memset(between, 0, sizeof between);
    std::memset(slideAttacks, 0, sizeof slideAttacks);
    std::memset(xrayAttacks, 0, sizeof xrayAttacks);

    for (int s = 0; s < 64; s++)
        bitMask[s] = Bitboard(1) << s;

    buildSliding();
    buildMagics(rookMagic, rookMultipliers, rookSlots, true);
    buildMagics(bishopMagic, bishopMultipliers, bishopSlots, false);

    resetRand64();
    sideKey = rand64();
    for (int i = 0; i < 16; i++)
        castleKey[i] = rand64();
    for (int s = 0; s < 64; s++)
        epKey[s] = rand64();
    std::memset(pieceKey, 0, sizeof pieceKey);
    for (int s = 0; s < 64; s++)
        for (int c = 0; c < 2; c++)
            for (int k = PAWN; k <= KING; k++)
                pieceKey[c][k][s] = rand64();

    for (int s = 0; s < 64; s++) {
        for (int i = 0; i < 8; i++) {
            if (stepOk(s, knightSteps[i]))
                knightAttacks[s] |= bitMask[s + knightSteps[i]];
            if (stepOk(s, kingSteps[i]))
                kingAttacks[s] |= bitMask[s + kingSteps[i]];
        }
        if (stepOk(s, 8)) pawnPush[s][WHITE] = bitMask[s + 8];
        if (stepOk(s, -8)) pawnPush[s][BLACK] = bitMask[s - 8];
        if (stepOk(s, 16)) pawnDoublePush[s][WHITE] = bitMask[s + 16];
        if (stepOk(s, -16)) pawnDoublePush[s][BLACK] = bitMask[s - 16];
        if (slideStepOk(s, 7)) pawnAttacks[s][WHITE] |= bitMask[s + 7];
        if (slideStepOk(s, 9)) pawnAttacks[s][WHITE] |= bitMask[s + 9];
        if (slideStepOk(s, -7)) pawnAttacks[s][BLACK] |= bitMask[s - 7];
        if (slideStepOk(s, -9)) pawnAttacks[s][BLACK] |= bitMask[s - 9];
        for (int r = 0; r < 8; r++)
            fileMask[s] |= bitMask[r * 8 + fileOf(s)];
        if (rankOf(s) == 6) seventhRank[WHITE] |= bitMask[s];
        if (rankOf(s) == 1) seventhRank[BLACK] |= bitMask[s];
    }

    for (int s = 0; s < 64; s++)
        for (int d = 0; d < 8; d++) {
            int step = kingSteps[d];
            int q = s;
            while (slideStepOk(q, step)) {
                q += step;
                rays[d][s] |= bitMask[q];
                direction[s][q] = step;
            }
        }

    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            int d = direction[a][b];
            if (d != 0)
                between[a][b] = rays[rayIndex(d)][a] & rays[rayIndex(-d)][b];
        }

    // Pattern weights are neutral: every zone sum comes out as 1.
    for (int i = 0; i < 4096; i++) {
        pawnPattern[0][i] = 1;
        pawnPattern[1][i] = 0;
    }
}
