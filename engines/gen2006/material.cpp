// Scale factors out of 16 from the material, and exact recognisers of drawn endings.
#include "material.h"

#include <initializer_list>

#include "bitboard.h"
#include "types.h"

namespace sloam {

namespace {

// Rates each side's winning chances from 16 (full) down to 0 (none) and overrides both where a
// small ending is recognised as drawn. material_comp_info drives the rest: it counts the units,
// takes a factor from general_scale, lets pawn_rules lower it, and then uses the number from
// material_code to pick a recogniser. Most recognisers read a square list from draw_init_list,
// which turns the board so that the pawn moves up it and stands on files a to d. Their stm or s
// argument is 0 when the pawn's side is to move.
struct Count {
    int p, n, b, r, q;
    int total() const { return p + n + b + r + q; }
    // Strength in minor pieces: a rook counts 2 and a queen 4, so rook and knight make 3.
    int minor() const { return n + b + 2 * (r + 2 * q); }
    // Strength in rooks: a queen counts 2.
    int major() const { return r + 2 * q; }
    int pieces() const { return n + b + r + q; }
    bool is(int P, int N, int B, int R, int Q) const { return p == P && n == N && b == B && r == R && q == Q; }
};

// Inlined into both forms of material_comp_info.
__attribute__((always_inline)) inline Count count_of(int c)
{
    // The order must follow the fields of Count: p, n, b, r, q.
    return {popcount64(pieces[c][PAWN]), popcount64(pieces[c][KNIGHT]), popcount64(pieces[c][BISHOP]),
            popcount64(pieces[c][ROOK]), popcount64(pieces[c][QUEEN])};
}

inline bool dark(int sq) { return ((file_of(sq) + rank_of(sq)) & 1) == 0; }

// Rank as the colour sees it: 6 is one step from promotion for both sides.
int relrank(int c, int sq) { return c == WHITE ? rank_of(sq) : 7 - rank_of(sq); }

// The squares ahead of a pawn on its file.
BITBOARD path_of(int c, int sq) { return passedpawnmask[c][sq] & filemask[sq]; }

// Gives the factor of w only; the caller swaps the arguments for the other side.
int general_scale(const Count &w, const Count &b)
{
    if (w.p == 0) {
        if (w.minor() == 1) return 0;
        if (w.is(0, 2, 0, 0, 0)) return (b.p > 0 && b.pieces() == 0) ? 1 : 0;
        if (w.is(0, 0, 2, 0, 0) && b.n == 1 && b.b == 0 && b.r == 0 && b.q == 0) return 8;
        // Less than two minor pieces ahead is hardly a win without pawns: rook against bishop
        // gives 2 - 1 = 1 and so factor 2, queen against rook gives 4 - 2 = 2 and so 16.
        if (w.minor() - b.minor() < 2 && w.major() < 3) return 2;
        return 16;
    }
    if (w.p == 1) {
        if (b.n + b.b == 0) {
            if (b.r == 0) return 16;
            if (w.minor() == 1) return 4;
            if (w.is(1, 2, 0, 0, 0)) return 4;
            // Rook and pawn against rook: 2 - (2 * 1 - 2) = 2, above 1, so 16.
            if (w.minor() - (2 * b.major() - 2) > 1 || w.major() > 2) return 16;
            return 8;
        }
        if (w.minor() == 1) return 4;
        if (w.is(1, 2, 0, 0, 0)) return 4;
        // Rook and pawn against rook and bishop: 2 - (2 + 1 - 1) = 0, below 2, so 8.
        if (w.minor() - (2 * b.major() + b.n + b.b - 1) < 2 && w.major() < 3) return 8;
        return 16;
    }
    return 16;
}

// Pawn rules for the colour c against the other colour; keeps the factor otherwise.
// Both colours use the same (mirrored) rules, so that the score does not depend on colour.
int pawn_rules(int c, const Count &w, const Count &b, int factor)
{
    int o = 1 - c;
    BITBOARD pawns = pieces[c][PAWN];
    if (!pawns) return factor;
    // fastlsb gives the lowest square, which for White is the rearmost pawn; rule c uses it too,
    // where there is only one pawn.
    int first = fastlsb(pawns);
    // The most advanced pawn: White's highest square, Black's lowest.
    int front = first;
    if (c == WHITE) {
        BITBOARD t = pawns;
        while (t) {
            front = fastlsb(t);
            t &= t - 1;
        }
    }
    bool one_file = (pawns & ~filemask[first]) == 0;
    int f = file_of(first);
    int oking = fastlsb(pieces[o][KING]);
    int promo = c == WHITE ? 56 + f : f;

    // a. Rook pawns with bishops of the wrong colour and the defender in the corner.
    bool only_bishops = w.n == 0 && w.r == 0 && w.q == 0;
    // bishop_can_attack is also 0 without a bishop, so bare rook pawns qualify. For White's
    // a-pawns promo is a8, a light square: a dark-squared bishop does not help against a king on
    // b8.
    if (only_bishops && w.p >= 1 && one_file && (f == 0 || f == 7) && kdist(oking, promo) <= 1 &&
        !bishop_can_attack(promo, c))
        factor = 0;

    // b. The defender's king in front of the pawns on their file.
    if (w.n == 0 && w.r == 0 && w.q == 0 && w.b <= 1 && one_file && b.pieces() > 0 &&
        file_of(oking) == f && relrank(c, oking) > relrank(c, front) && !bishop_can_attack(oking, c))
        factor = 1;

    // c. Knight and pawn against a piece, the defender's king in front of the pawn.
    if (w.is(1, 1, 0, 0, 0) && b.pieces() > 0 && file_of(oking) == f && relrank(c, oking) > relrank(c, first) &&
        relrank(c, first) < 6)
        factor = 1;
    // A later rule overwrites an earlier one: a position that fits both a and b leaves with 1.
    return factor;
}

// The numbers are tied to the cases in material_comp_info and are returned to its caller; 0 means
// an unlisted combination.
int material_code(const Count &w, const Count &b)
{
    // Each row holds the code, then White's and Black's pawns, knights, bishops, rooks and queens.
    // Row 9 is White's queen against Black's pawn, row 10 the same with colours swapped.
    static const struct {
        int code;
        int w[5], b[5];
    } codes[] = {
        {1, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}, {2, {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}},
        {3, {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}}, {4, {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {5, {0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}}, {6, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {7, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}}, {8, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}},
        {9, {0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}}, {10, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 1}},
        {11, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}}, {12, {0, 0, 0, 1, 0}, {1, 0, 0, 0, 0}},
        {13, {1, 0, 0, 0, 0}, {0, 0, 0, 1, 0}}, {14, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}},
        {15, {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}}, {16, {1, 0, 0, 0, 0}, {0, 0, 1, 0, 0}},
        {17, {1, 0, 1, 0, 0}, {0, 0, 0, 0, 0}}, {18, {0, 0, 0, 0, 0}, {1, 0, 1, 0, 0}},
        {19, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}}, {20, {0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}},
        {21, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}}, {22, {1, 1, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {23, {0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}}, {24, {1, 0, 0, 1, 0}, {0, 0, 0, 1, 0}},
        {25, {0, 0, 0, 1, 0}, {1, 0, 0, 1, 0}}, {26, {1, 0, 1, 0, 0}, {0, 0, 1, 0, 0}},
        {27, {0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}},
    };
    // Every listed combination has at most three units besides the kings.
    if (w.total() + b.total() > 3) return 0;
    for (auto &c : codes)
        if (w.is(c.w[0], c.w[1], c.w[2], c.w[3], c.w[4]) && b.is(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4]))
            return c.code;
    return 0;
}

// Callers must know from the counts that the piece exists.
int one(int c, int piece) { return fastlsb(pieces[c][piece]); }

// The defender's piece on or attacking the path of the pawn of colour c.
bool guards_path(int c, int piece)
{
    int pawn = one(c, PAWN);
    BITBOARD path = path_of(c, pawn);
    int d = one(1 - c, piece);
    // Anything but a knight is treated as a bishop, so only these two kinds may be passed.
    BITBOARD reach = piece == KNIGHT ? knightmoves[d] : bishopslide(d);
    return ((reach | bitmask000[d]) & path) != 0;
}

} // namespace

// Compares square colours only; pieces in the way do not matter, and without bishops the answer is
// 0.
int bishop_can_attack(int square, int colour)
{
    BITBOARD b = pieces[colour][BISHOP];
    while (b) {
        int s = fastlsb(b);
        b &= b - 1;
        if (dark(s) == dark(square)) return 1;
    }
    return 0;
}

// Lists the units of colour first, then the opponent's, each in the sequence of order; kinds that
// are absent leave no gap, so an index has a meaning only for known material. The list needs room
// for all units and the closing 0.
void draw_init_list(int *list, int colour)
{
    int n = 0;
    static const int order[6] = {KING, QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
    for (int c : {colour, 1 - colour})
        for (int p : order) {
            BITBOARD b = pieces[c][p];
            while (b) {
                list[n++] = fastlsb(b);
                b &= b - 1;
            }
        }
    // 0 is also the number of a1, so the length cannot be read from the list alone.
    list[n] = 0;
    BITBOARD pawns = pieces[colour][PAWN];
    bool flip_file = pawns && file_of(fastlsb(pawns)) >= 4;
    for (int i = 0; i < n; i++) {
        int s = list[i];
        // Flips the ranks for Black: e7 (52) becomes (7 - 6) * 8 + 4 = 12, e2.
        if (colour == BLACK) s = (7 - rank_of(s)) * 8 + file_of(s);
        // Flips the files for all units alike, so a bishop keeps its relation to the promotion
        // corner even though its square changes colour.
        if (flip_file) s = rank_of(s) * 8 + (7 - file_of(s));
        list[i] = s;
    }
}

static int rook_pawn_test(int P, int K, int k)
{
    if (file_of(P) != 0) return 0;
    if (kdist(k, 56) <= 1) return 1;
    // A pawn on its first square may advance two ranks, so it is rated as one rank further on.
    int r = rank_of(P) == 1 ? 2 : rank_of(P);
    return file_of(K) == 0 && file_of(k) == 2 && rank_of(k) > r;
}

// Returns 1 for a recognised draw; 0 only means that none of the patterns fits.
int kpk_draw(int P, int K, int k, int stm)
{
    int f = file_of(P), r = rank_of(P);
    if (k == P + 8) {
        if (r <= 5) return 1;
        // Pawn e7 (52), kings d6 (43 = P - 9) and e8: with the pawn's side to move it is a draw,
        // as Kd6-e6 is stalemate and other king moves give up the pawn. With the defender to move,
        // the king must leave e8 and the pawn gets through.
        bool diag_behind = (f < 7 && K == P - 7) || (f > 0 && K == P - 9);
        if (stm == 0) return diag_behind ? 1 : rook_pawn_test(P, K, k);
        return diag_behind ? rook_pawn_test(P, K, k) : 1;
    }
    if (k == P + 16) {
        if (r <= 4) return 1;
        if (stm == 1) return 1;
        // Pawn e6, kings d6 and e8, pawn's side to move: the advance e6-e7 wins, so only the rook
        // pawn test can still call it drawn.
        bool beside = (f > 0 && K == P - 1) || (f < 7 && K == P + 1);
        return beside ? rook_pawn_test(P, K, k) : 1;
    }
    bool beside = (f > 0 && K == P - 1) || (f < 7 && K == P + 1);
    bool front = (f > 0 && K == P + 7) || K == P + 8 || (f < 7 && K == P + 9);
    // The defender holds the opposition: pawn e3, kings e4 (28) and e6 (44 = 28 + 16), and the
    // other side must give way.
    if ((beside || front) && r <= 3 && k == K + 16 && stm == 0) return 1;
    return rook_pawn_test(P, K, k);
}

int kbpk_draw(int pawn, int bishop, int dking)
{
    // a8 is light, so a dark-squared bishop cannot drive the king out of the corner.
    return file_of(pawn) == 0 && kdist(dking, 56) <= 1 && dark(bishop);
}

// Queen "beyond" the king on the line from the pawn through the king.
static bool beyond(int from, int K, int Q)
{
    int d = direction[from][K];
    return d != 0 && direction[from][Q] == d && kdist(from, Q) > kdist(from, K);
}

// The drawing chance of a pawn on a7 or c7, or h7 and f7 before mirroring: it holds when the
// queen's king is more than limit steps from the promotion square. With pawn a7, king b7 and the
// pawn's side to move limit is 3, so a king on e4, 4 steps from a8, is too far; with the queen to
// move limit is 4 and it is not.
int draw_kpkq(const int *list, int s)
{
    int K = list[0], P = list[1], k = list[2], Q = list[3];
    static const int a8 = 56, b7 = 49, b8 = 57, c7 = 50, c8 = 58, a7 = 48, d7 = 51, d8 = 59, e7 = 52, e8 = 60;
    int limit;
    if (P == a7) {
        limit = 4;
        if (K == b7 || K == b8) {
            if (s == 0) limit = 3;
        } else {
            bool placed = K == a8 || ((K == c7 || K == c8) && Q != a8);
            // With the queen to move, these king positions count only if she stands on the b-file.
            if (!placed || (s == 1 && file_of(Q) != 1)) return 0;
        }
        return kdist(k, a8) > limit;
    }
    if (P == c7) {
        if (K == c8) {
            limit = s == 0 ? 4 : 5;
        } else if (K == b7 || K == b8) {
            limit = beyond(c7, K, Q) ? 4 : 3;
            if (s == 0) limit--;
        } else if (K == d7 || K == d8) {
            limit = beyond(c7, K, Q) ? 5 : 4;
            if (s == 0) limit--;
        } else if ((K == a7 || K == a8) && Q != c8) {
            limit = 3;
            if (s == 1 && file_of(Q) != 1) return 0;
        } else if ((K == e7 || K == e8) && Q != c8) {
            limit = 4;
            if (s == 1 && file_of(Q) != 3) return 0;
        } else {
            return 0;
        }
        return kdist(k, c8) > limit;
    }
    return 0;
}

// A race: the pawn's side draws when the rook's king is too far from the promotion square q.
int draw_kpkr(const int *list, int s)
{
    int K = list[0], P = list[1], k = list[2], R = list[3];
    int q = 56 + file_of(P);
    int df = file_of(K) - file_of(P), dr = rank_of(K) - rank_of(P);
    if (df < 0) df = -df;
    if (dr < 0) dr = -dr;
    if (kdist(K, P) != 1) {
        if (!(df == 2 && dr <= 1)) return 0;
        // A king two files from its pawn is cut off from it only by a rook on the file between.
        if (s == 1 && file_of(R) != (file_of(K) + file_of(P)) / 2) return 0;
    }
    // Steps the king and pawn need to reach q, plus one if the king must clear it. King d6 and
    // pawn e6 give 2 + 2 = 4; with a rook on h1, lim is 3, or 2 when the pawn's side moves first.
    int t = kdist(K, q) + kdist(P, q) + (K == q ? 1 : 0);
    if (K == P + 8) {
        // A king in front of its own rook pawn is not rated at all.
        if (file_of(P) == 0) return 0;
        t += 1;
    }
    int lim = t - 1 + ((rank_of(R) == 7 || file_of(R) == file_of(P)) ? 1 : 0) - (s == 0 ? 1 : 0);
    return kdist(k, q) > lim;
}

static int krpkr_draw(const int *list)
{
    // Pawn side: king, rook, pawn; defender: king, rook.
    int K = list[0], R = list[1], P = list[2], k = list[3], r = list[4];
    int q = 56 + file_of(P);
    if (k == q && file_of(r) > file_of(P)) return 1;
    if (file_of(k) == file_of(P) && rank_of(k) > rank_of(P)) return 1;
    // Pawn on the seventh with its own rook stuck in front, the defending king on g7 or h7 and the
    // defending rook on the pawn's file. The attacking king must be more than need steps away; a
    // rook on the lowest three ranks has more room for checks, so one step less is enough.
    if (rank_of(P) == 6 && R == q && (k == 54 || k == 55) && file_of(r) == file_of(P)) {
        int need = rank_of(r) <= 2 ? 1 : 2;
        if (kdist(K, P) > need) return 1;
    }
    return 0;
}

// Fills scale and phase, but adds to mg and eg, which the caller must have set. The phase is
// rounded, from 0 without pieces to 256 for the 24 units of the starting position (minor piece 1,
// rook 2, queen 4); promotions can take it higher.
EVAL_CLONES int material_comp_info(int scale[2], int mg[2], int eg[2], int *phase, int side)
{
    Count c[2] = {count_of(WHITE), count_of(BLACK)};
    *phase = ((c[0].n + c[0].b + 2 * c[0].r + 4 * c[0].q + c[1].n + c[1].b + 2 * c[1].r + 4 * c[1].q) * 256 + 12) / 24;

    for (int s = 0; s < 2; s++) scale[s] = general_scale(c[s], c[1 - s]);
    for (int s = 0; s < 2; s++) scale[s] = pawn_rules(s, c[s], c[1 - s], scale[s]);

    if (c[0].n + c[0].r + c[0].q + c[1].n + c[1].r + c[1].q == 0 && c[0].b == 1 && c[1].b == 1 &&
        dark(one(WHITE, BISHOP)) != dark(one(BLACK, BISHOP)) && c[0].p - c[1].p <= 2 && c[1].p - c[0].p <= 2) {
        // Bishops on opposite colours halve a full factor; lower ones stay as they are.
        for (int s = 0; s < 2; s++)
            if (scale[s] == 16) scale[s] = 8;
    }

    int code = material_code(c[0], c[1]);
    int list[40];
    // -1 means no verdict; 0 or 1 replaces both factors at the end.
    int res = -1;
    switch (code) {
    case 1: case 8: case 11: case 14:
        res = 0;
        break;
    case 6: case 7: {
        int pc = code == 6 ? WHITE : BLACK;
        draw_init_list(list, pc);
        // King, pawn and defending king are at 0, 1 and 2, since the kinds between are absent.
        if (kpk_draw(list[1], list[0], list[2], side == pc ? 0 : 1)) res = 0;
        break;
    }
    case 17: case 18: {
        int pc = code == 17 ? WHITE : BLACK;
        draw_init_list(list, pc);  // king, bishop, pawn, defending king
        if (kbpk_draw(list[2], list[1], list[3])) res = 0;
        break;
    }
    case 9: case 10: {
        // pc is the pawn's colour: in code 9 White has the queen, so it is Black.
        int pc = code == 9 ? BLACK : WHITE;
        draw_init_list(list, pc);  // king, pawn, defending king, queen
        if (draw_kpkq(list, side == pc ? 0 : 1)) res = 1;
        break;
    }
    case 12: case 13: {
        int pc = code == 12 ? BLACK : WHITE;
        // The list is king, pawn, defending king, rook.
        draw_init_list(list, pc);
        if (draw_kpkr(list, side == pc ? 0 : 1)) res = 1;
        break;
    }
    case 15: case 16:
        if (guards_path(code == 15 ? BLACK : WHITE, BISHOP)) res = 1;
        break;
    case 20: case 21:
        if (guards_path(code == 20 ? BLACK : WHITE, KNIGHT)) res = 1;
        break;
    case 22: case 23: {
        int pc = code == 22 ? WHITE : BLACK;
        draw_init_list(list, pc);  // king, knight, pawn, defending king
        // 48 is a7: the defending king beside the corner holds against knight and pawn there.
        if (list[2] == 48 && kdist(list[3], 56) <= 1) res = 1;
        break;
    }
    case 24: case 25: {
        int pc = code == 24 ? WHITE : BLACK;
        draw_init_list(list, pc);
        if (krpkr_draw(list)) res = 1;
        break;
    }
    case 26: case 27: {
        int pc = code == 26 ? WHITE : BLACK;
        if (dark(one(WHITE, BISHOP)) != dark(one(BLACK, BISHOP)) && guards_path(pc, BISHOP)) res = 1;
        break;
    }
    }
    if (res >= 0) scale[0] = scale[1] = res;

    for (int s = 0; s < 2; s++)
        if (c[s].b >= 2) {
            mg[s] += 50;
            eg[s] += 50;
        }
    return code;
}

} // namespace sloam
