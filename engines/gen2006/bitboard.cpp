// Rotated bitboards, attack tables and the start-up routine that builds them.
#include "bitboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pst.h"
#include "tt.h"
#include "evalcache.h"

namespace sloam {

// Answers attack, x-ray and pin questions on a chess board with table lookups instead of walking
// squares. initarr has to run first: it numbers the diagonals, then fills the slide, step, ray and
// mask tables that the query functions read. The queries combine those tables with the current
// piece sets in pieces and the occupancy in empty, so both must describe the same position when a
// query is made. is_bound briefly changes the occupancy and puts it back before returning; the
// other queries only read.
BITBOARD pieces[2][8];
BITBOARD empty[4];

int r045map[64];
int r045shift[64];
int shiftmask000[64], shiftmask045[64], shiftmask090[64], shiftmask135[64];

BITBOARD bitmask000[64], bitmask045[64], bitmask090[64], bitmask135[64];
// Indexed by square, then by a six-bit pattern of stops on the inner squares of its line. The two
// end squares need no bit, since a slide ends there anyway.
BITBOARD slidemoves000[64][64], slidemoves045[64][64];
BITBOARD slidemoves090[64][64], slidemoves135[64][64];
BITBOARD knightmoves[64], kingmoves[64];
BITBOARD pawnmoves[64][2], pawnmoves2[64][2], pawncaps[64][2];
BITBOARD promotemask[2];
BITBOARD rankmask[64], filemask[64];
BITBOARD passedpawnmask[2][64];
// Rows 1 to 8 follow the order of kingd; the remaining rows stay zero.
BITBOARD dirA[16][64];
int direction[64][64];
// runto[a][b] is the square just before b on the way from a, or -1 when b is adjacent to a or not
// in line with it. Following it from b walks back towards a: from 0 to 3 it gives 2, then 1, then
// -1.
int runto[64][64];

// Four-bit masks that lack a bit only on the king and rook corners' squares. a1 lacks bit 1 and h1
// bit 0, and e1 lacks both (13 & 14 = 12); a8, h8 and e8 do the same with bits 3 and 2.
const int castlemask[64] = {
    13, 15, 15, 15, 12, 15, 15, 14,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    7,  15, 15, 15, 3,  15, 15, 11,
};

// Offset tables led by their count.
const int knightd[9] = {8, -17, -10, 6, 15, 17, 10, -6, -15};
// The position in this table is also the row number in dirA, so getdir_index must agree with this
// order. Position 0 holds the count, which leaves index 0 free to mean no direction.
const int kingd[9] = {8, -9, -1, 7, 8, 9, 1, -7, -8};
static const int wpawnd[2] = {1, 8};
static const int bpawnd[2] = {1, -8};
static const int wpawn2mov[2] = {1, 16};
static const int bpawn2mov[2] = {1, -16};
static const int wpawnc[3] = {2, 7, 9};
static const int bpawnc[3] = {2, -7, -9};

const int pcval[7] = {0, 80, 310, 325, 500, 975, 0};
const int endpcval[7] = {0, 100, 310, 325, 500, 975, 0};
// The second set of letters starts at 7, so kind 2 is N at 2 and n at 9.
const char pcstr[] = "-PNBRQK-pnbrqk";

BITBOARD zobrist[2][8][64];
BITBOARD zobcastle[16];
BITBOARD zobepsq[64];
BITBOARD zobcolor;
uint32_t rndseed = 1;

uint32_t rand32()
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Seed 1 gives
    // 1015568748 first.
    rndseed = rndseed * 1664525u + 1013904223u;
    return rndseed;
}

int pow2(int n) { return int(1u << n); }

int turn000to090(int sq) { return rank_of(sq) + 8 * (7 - file_of(sq)); }
// Mirrors the files, which turns one diagonal direction into the other, so a single diagonal
// numbering serves both.
int turn045to135(int sq) { return 8 * rank_of(sq) + (7 - file_of(sq)); }

BITBOARD getbitmask(int o, int sq)
{
    switch (o) {
    case R000: return bitmask000[sq];
    case R045: return bitmask045[sq];
    case R090: return bitmask090[sq];
    case R135: return bitmask135[sq];
    }
    return 0;
}

int getshiftmask(int o, int sq)
{
    switch (o) {
    // These are the first bits of each line, one less than the shiftmask entries, which skip the
    // end square.
    case R000: return 8 * rank_of(sq);
    case R045: return r045shift[sq];
    case R090: return 8 * (7 - file_of(sq));
    case R135: return r045shift[turn045to135(sq)];
    }
    return 0;
}


bool isatt(int side, BITBOARD b)
{
    // Only the lowest square of b is tested, so b must hold at least one. Here side is the
    // attacker.
    int s = fastlsb(b);
    const BITBOARD *p = pieces[side];
    // An adjacent queen attacks whatever the occupancy, so this cheap test catches it before any
    // slide lookup; the pawn line does the same for adjacent bishops.
    if ((p[KING] | p[QUEEN]) & kingmoves[s]) return true;
    // Pawn attacks are looked up backwards: a pawn of side hits s exactly when an enemy pawn on s
    // could capture it. For a white pawn on e4 (28) and s = d5 (35), the black capture 35 - 7 = 28
    // finds it.
    if ((p[PAWN] | p[BISHOP]) & pawncaps[s][1 - side]) return true;
    if (p[KNIGHT] & knightmoves[s]) return true;
    // No slide lookup for kinds the side lacks.
    BITBOARD rq = p[ROOK] | p[QUEEN], bq = p[BISHOP] | p[QUEEN];
    if (rq && (rq & rookslide(s))) return true;
    if (bq && (bq & bishopslide(s))) return true;
    return false;
}

BITBOARD attackbit(int sq)
{
    BITBOARD rq = pieces[0][ROOK] | pieces[0][QUEEN] | pieces[1][ROOK] | pieces[1][QUEEN];
    BITBOARD bq = pieces[0][BISHOP] | pieces[0][QUEEN] | pieces[1][BISHOP] | pieces[1][QUEEN];
    // A slide includes the first occupied square it meets, so intersecting it with the sliders
    // leaves those that reach sq. Pieces of both colours are returned together.
    return (rq ? rq & rookslide(sq) : 0) | (bq ? bq & bishopslide(sq) : 0) |
           ((pieces[0][KNIGHT] | pieces[1][KNIGHT]) & knightmoves[sq]) |
           (pieces[0][PAWN] & pawncaps[sq][1]) | (pieces[1][PAWN] & pawncaps[sq][0]) |
           ((pieces[0][KING] | pieces[1][KING]) & kingmoves[sq]);
}

BITBOARD attackbit2(int sq, int side)
{
    const BITBOARD *p = pieces[side];
    return ((p[ROOK] | p[QUEEN]) & rookslide(sq)) | ((p[BISHOP] | p[QUEEN]) & bishopslide(sq)) |
           (p[KNIGHT] & knightmoves[sq]) | (p[PAWN] & pawncaps[sq][1 - side]) |
           (p[KING] & kingmoves[sq]);
}

// The slide along the line of dir, kept to the ray of dir.
static BITBOARD ray_slide(int sq, int dir)
{
    int i = getdir_index(dir);
    if (i == 0) return 0;
    BITBOARD s;
    if (dir == 1 || dir == -1) s = rankslide(sq);
    else if (dir == 8 || dir == -8) s = fileslide(sq);
    else if (dir == 9 || dir == -9) s = diag045slide(sq);
    else s = diag135slide(sq);
    // The lookup covers both directions of the line; the ray mask drops the half behind sq.
    return s & dirA[i][sq];
}

static BITBOARD line_movers(int dir, int side)
{
    bool straight = dir == 1 || dir == -1 || dir == 8 || dir == -8;
    int t = straight ? ROOK : BISHOP;
    return pieces[side][t] | pieces[side][QUEEN];
}

// The x-ray and pin tests below look the slide up only when a slider of the
// line's kind stands on the ray at all (on the empty board); most often none does.
BITBOARD behindfigure(int sq, int dir)
{
    // The result holds at most one square: the nearest occupied one on the ray, and only if a
    // slider of either side that moves along this line stands there.
    int i = getdir_index(dir);
    if (i == 0) return 0;
    BITBOARD movers = line_movers(dir, WHITE) | line_movers(dir, BLACK);
    if (!(dirA[i][sq] & movers)) return 0;
    return ray_slide(sq, dir) & movers;
}

BITBOARD behindfigure2(int sq, int dir, int side)
{
    int i = getdir_index(dir);
    if (i == 0) return 0;
    BITBOARD movers = line_movers(dir, side);
    if (!(dirA[i][sq] & movers)) return 0;
    return ray_slide(sq, dir) & movers;
}

bool is_bound(int sq, int target, int side)
{
    // The direction runs from target to sq and onwards, so any pinning slider must lie beyond sq.
    // Zero means the squares share no line or are the same.
    int d = direction[target][sq];
    if (d == 0) return false;
    if (!(dirA[getdir_index(d)][sq] & line_movers(d, 1 - side))) return false;
    bool was_occupied = !(empty[R000] & bitmask000[sq]);
    // Lifting the piece off sq lets the slide from target run through it. An empty sq must not be
    // toggled, as that would put a blocker there.
    if (was_occupied) toggle_empty(sq);
    BITBOARD a = ray_slide(target, d);
    if (was_occupied) toggle_empty(sq);
    BITBOARD b = ray_slide(sq, d) & line_movers(d, 1 - side);
    // With target e1, sq e3 and an enemy rook on e8, both slides reach e8 and the answer is true.
    // A piece on e2 ends the first slide there, so nothing is shared.
    return (a & b) != 0;
}

void displaybit(BITBOARD b)
{
    for (int r = 7; r >= 0; r--) {
        printf("\n%d  ", r + 1);
        for (int f = 0; f < 8; f++) printf("%c ", (b >> (r * 8 + f)) & 1 ? '1' : '_');
    }
    puts("\n");
    puts("   a b c d e f g h \n");
}

// Can a step by offset d leave square sq without leaving the board or wrapping?
static bool step_ok(int sq, int d)
{
    int to = sq + d;
    if (to < 0 || to > 63) return false;
    // A step that wraps round the edge shows up as a file jump of 6 or 7, while real king and
    // knight steps change it by 2 at most. From h1 (7), +10 lands on b3 (17), a jump of 6, and is
    // refused.
    int df = file_of(to) - file_of(sq);
    if (df < 0) df = -df;
    return df <= 2;
}

static bool slide_step_ok(int sq, int d)
{
    int f = file_of(sq), r = rank_of(sq);
    switch (d) {
    case -1: return f > 0;
    case 1: return f < 7;
    case -8: return r > 0;
    case 8: return r < 7;
    case -9: return f > 0 && r > 0;
    case 9: return f < 7 && r < 7;
    case 7: return f > 0 && r < 7;
    case -7: return f < 7 && r > 0;
    }
    return false;
}

// Position of a square along the line of each orientation.
static int line_pos(int o, int sq)
{
    int f = file_of(sq), r = rank_of(sq);
    switch (o) {
    case R000: return f;
    case R090: return r;
    case R045: return f < r ? f : r;
    default: return (7 - f) < r ? (7 - f) : r;
    }
}

static BITBOARD build_slide(int o, int sq, int index)
{
    // Rows are picked by orientation number, so their order must match the R000 to R135 constants.
    static const int dirs[4][2] = {{-1, 1}, {-9, 9}, {-8, 8}, {-7, 7}};
    BITBOARD result = 0;
    // Shifting by one lines the pattern up with line positions 1 to 6. For d1 with index 16, stops
    // is 32: the slide left reaches a1, and the one right stops on f1 (position 5) and includes
    // it, giving bits 0, 1, 2, 4 and 5.
    int stops = index << 1;
    for (int k = 0; k < 2; k++) {
        int d = dirs[o][k];
        int s = sq;
        while (slide_step_ok(s, d)) {
            s += d;
            result |= BITBOARD(1) << s;
            if (stops & (1 << line_pos(o, s))) break;
        }
    }
    return result;
}

static void build_r045()
{
    int bit = 0;
    for (int diff = -7; diff <= 7; diff++) {
        // Squares of one diagonal get consecutive bits in rising rank order, which is the order
        // line_pos counts in. a8 takes bit 0; a7 and b8 take 1 and 2, and both record 1 as their
        // first bit.
        int first = bit;
        for (int r = 0; r < 8; r++) {
            int f = r + diff;
            if (f < 0 || f > 7) continue;
            int sq = r * 8 + f;
            r045map[sq] = bit++;
            r045shift[sq] = first;
        }
    }
}

static BITBOARD zobkey()
{
    rand32();
    return BITBOARD(rand32());
}

void initarr()
{
    // Many tables below are built with |=, so they must start from zero even if this routine runs
    // again.
    memset(slidemoves000, 0, sizeof slidemoves000);
    memset(slidemoves045, 0, sizeof slidemoves045);
    memset(slidemoves090, 0, sizeof slidemoves090);
    memset(slidemoves135, 0, sizeof slidemoves135);
    memset(knightmoves, 0, sizeof knightmoves);
    memset(kingmoves, 0, sizeof kingmoves);
    memset(pawnmoves, 0, sizeof pawnmoves);
    memset(pawncaps, 0, sizeof pawncaps);
    memset(pawnmoves2, 0, sizeof pawnmoves2);
    memset(zobrist, 0, sizeof zobrist);
    memset(rankmask, 0, sizeof rankmask);
    memset(filemask, 0, sizeof filemask);
    memset(passedpawnmask, 0, sizeof passedpawnmask);
    memset(direction, 0, sizeof direction);
    memset(dirA, 0, sizeof dirA);
    memset(promotemask, 0, sizeof promotemask);

    init_pst();

    if (!alloc_hash_tables()) {
        puts("NOT ENOUGH MEMORY AVAILABLE");
        exit(1);
    }

    build_r045();

    // A fixed seed gives the same keys on every run. The keys depend on the order of the draws, so
    // adding one changes all that follow.
    rndseed = 1;
    zobcolor = zobkey();
    for (int i = 0; i < 16; i++) zobcastle[i] = zobkey();
    for (int i = 0; i < 64; i++) zobepsq[i] = zobkey();

    for (int i = 0; i < 64; i++)
        for (int j = 0; j < 64; j++) runto[i][j] = -1;

    for (int sq = 0; sq < 64; sq++) {
        for (int side = 0; side < 2; side++)
            for (int p = 0; p <= 6; p++) zobrist[side][p][sq] = zobkey();

        int f = file_of(sq), r = rank_of(sq);
        for (int k = 0; k < 8; k++) {
            rankmask[sq] |= BITBOARD(1) << (r * 8 + k);
            filemask[sq] |= BITBOARD(1) << (k * 8 + f);
        }
        for (int s = 0; s < 64; s++) {
            int df = file_of(s) - f;
            if (df < -1 || df > 1) continue;
            // Covers the square's own file and its neighbours on all ranks ahead. For white on e4
            // that is d5 to f8, 12 squares.
            if (rank_of(s) > r) passedpawnmask[WHITE][sq] |= BITBOARD(1) << s;
            if (rank_of(s) < r) passedpawnmask[BLACK][sq] |= BITBOARD(1) << s;
        }

        bitmask000[sq] = BITBOARD(1) << sq;
        // Needs the maps from build_r045, as do the diagonal shifts below.
        bitmask045[sq] = BITBOARD(1) << r045map[sq];
        bitmask090[sq] = BITBOARD(1) << turn000to090(sq);
        bitmask135[sq] = BITBOARD(1) << r045map[turn045to135(sq)];
        shiftmask000[sq] = 8 * r + 1;
        shiftmask090[sq] = 8 * (7 - f) + 1;
        shiftmask045[sq] = r045shift[sq] + 1;
        shiftmask135[sq] = r045shift[turn045to135(sq)] + 1;

        for (int k = 1; k <= knightd[0]; k++)
            if (step_ok(sq, knightd[k])) knightmoves[sq] |= BITBOARD(1) << (sq + knightd[k]);
        for (int k = 1; k <= kingd[0]; k++)
            if (step_ok(sq, kingd[k])) kingmoves[sq] |= BITBOARD(1) << (sq + kingd[k]);

        for (int k = 1; k <= wpawnd[0]; k++)
            if (sq + wpawnd[k] < 64) pawnmoves[sq][WHITE] |= BITBOARD(1) << (sq + wpawnd[k]);
        for (int k = 1; k <= bpawnd[0]; k++)
            if (sq + bpawnd[k] >= 0) pawnmoves[sq][BLACK] |= BITBOARD(1) << (sq + bpawnd[k]);
        for (int k = 1; k <= wpawn2mov[0]; k++)
            if (sq + wpawn2mov[k] < 64) pawnmoves2[sq][WHITE] |= BITBOARD(1) << (sq + wpawn2mov[k]);
        for (int k = 1; k <= bpawn2mov[0]; k++)
            if (sq + bpawn2mov[k] >= 0) pawnmoves2[sq][BLACK] |= BITBOARD(1) << (sq + bpawn2mov[k]);
        for (int k = 1; k <= wpawnc[0]; k++) {
            int t = sq + wpawnc[k];
            // The file test rejects captures that wrap: 0 + 7 is h1, seven files away from a1.
            if (t < 64 && (file_of(t) - f == 1 || f - file_of(t) == 1)) pawncaps[sq][WHITE] |= BITBOARD(1) << t;
        }
        for (int k = 1; k <= bpawnc[0]; k++) {
            int t = sq + bpawnc[k];
            if (t >= 0 && (file_of(t) - f == 1 || f - file_of(t) == 1)) pawncaps[sq][BLACK] |= BITBOARD(1) << t;
        }
        // Marks the rank a pawn promotes from, one step before the last, not the promotion squares
        // themselves.
        if (r == 6) promotemask[WHITE] |= BITBOARD(1) << sq;
        if (r == 1) promotemask[BLACK] |= BITBOARD(1) << sq;

        for (int idx = 0; idx < 64; idx++) {
            slidemoves000[sq][idx] = build_slide(R000, sq, idx);
            slidemoves045[sq][idx] = build_slide(R045, sq, idx);
            slidemoves090[sq][idx] = build_slide(R090, sq, idx);
            slidemoves135[sq][idx] = build_slide(R135, sq, idx);
        }
    }
    for (int sq = 0; sq < 64; sq++) {
        for (int i = 1; i <= 8; i++) {
            int d = kingd[i];
            dirA[i][sq] = 0;
            int s = sq, prev = -1;
            while (slide_step_ok(s, d)) {
                s += d;
                direction[sq][s] = d;
                dirA[i][sq] |= BITBOARD(1) << s;
                // Storing prev before it moves on to s makes the first square of each ray keep -1.
                runto[sq][s] = prev;
                prev = s;
            }
        }
    }
}

} // namespace sloam
