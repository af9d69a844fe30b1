// Static evaluation: tapered middle-game and end-game sums, patterns, mobility,
// pawns and king safety, scaled by the material's draw factors; cached per position.
#include "eval.h"

#include <initializer_list>

#include "bitboard.h"
#include "board.h"
#include "evalcache.h"
#include "material.h"
#include "pawns.h"
#include "pst.h"
#include "see.h"

namespace sloam {

namespace {

// Square of colour c seen from White's side: the same square for White, mirrored for Black.
inline int rel(int c, int sq) { return c == WHITE ? sq : (7 - rank_of(sq)) * 8 + file_of(sq); }
inline bool has(int c, int piece, int sq) { return (pieces[c][piece] & bitmask000[sq]) != 0; }
inline bool occupied(int sq) { return !(empty[R000] & bitmask000[sq]); }

// Capture of the piece on target by the bishop of c on from, judged by the exchange.
bool bishop_capture_loses(int c, int from, int target)
{
    int capt = getpiece(bitmask000[target], 1 - c);
    return swap(mkmove(from, target, BISHOP, capt, 0), c) < 0;
}

} // namespace

void eval_patterns(int c, int mg[2], int eg[2])
{
    int o = 1 - c;
    auto R = [c](int sq) { return rel(c, sq); };
    const int a1 = 0, b1 = 1, c1 = 2, d1 = 3, f1 = 5, g1 = 6, h1 = 7, a2 = 8, h2 = 15, d2 = 11, e2 = 12;
    const int d3 = 19, e3 = 20, a6 = 40, b6 = 41, c6 = 42, f6 = 45, g6 = 46, h6 = 47;
    const int a7 = 48, b7 = 49, c7 = 50, f7 = 53, g7 = 54, h7 = 55, a8 = 56, h8 = 63, b5 = 33, g5 = 38;

    // Rooks shut in by their own king.
    int k = fastlsb(pieces[c][KING]);
    if (k == R(b1) || k == R(c1))
        for (int s : {a1, a2, b1})
            if (has(c, ROOK, R(s))) mg[c] -= 50;
    if (k == R(f1) || k == R(g1))
        for (int s : {h1, h2, g1})
            if (has(c, ROOK, R(s))) mg[c] -= 50;

    // Bishops trapped behind enemy pawns.
    struct Trap {
        int bishop, pawn, guard, value;
    } traps[] = {{h7, g6, f7, 100}, {a7, b6, c7, 100}, {a6, b5, -1, 50}, {h6, g5, -1, 50}};
    // Most positions have no bishop on those squares, nor a knight on the
    // corner squares below: one test each passes them by.
    auto S = [c](int sq) { return bitmask000[rel(c, sq)]; };
    if (pieces[c][BISHOP] & (S(h7) | S(a7) | S(a6) | S(h6)))
        for (auto &t : traps) {
            if (!has(c, BISHOP, R(t.bishop)) || !has(o, PAWN, R(t.pawn))) continue;
            bool guarded = t.guard >= 0 && has(o, PAWN, R(t.guard));
            if (guarded || bishop_capture_loses(c, R(t.bishop), R(t.pawn))) {
                mg[c] -= t.value;
                eg[c] -= t.value;
            }
        }

    // Centre pawns blocked on their start squares.
    if (has(c, PAWN, R(d2)) && occupied(R(d3))) {
        mg[c] -= 50;
        eg[c] -= 50;
    }
    if (has(c, PAWN, R(e2)) && occupied(R(e3))) {
        mg[c] -= 50;
        eg[c] -= 50;
    }

    // Knights trapped in the enemy corner.
    if (pieces[c][KNIGHT] & (S(a8) | S(h8) | S(a7) | S(h7))) {
        if ((has(c, KNIGHT, R(a8)) && has(o, PAWN, R(a7))) || (has(c, KNIGHT, R(h8)) && has(o, PAWN, R(h7))))
            mg[c] -= 100;
        if (has(c, KNIGHT, R(a7)) && has(o, PAWN, R(b7)) && (has(o, PAWN, R(a6)) || has(o, PAWN, R(c6))))
            mg[c] -= 50;
        if (has(c, KNIGHT, R(h7)) && has(o, PAWN, R(g7)) && (has(o, PAWN, R(h6)) || has(o, PAWN, R(f6))))
            mg[c] -= 50;
    }

    // The queen out before the minor pieces.
    if (!has(c, QUEEN, R(d1)) && (has(c, BISHOP, R(c1)) || has(c, BISHOP, R(f1)) || has(c, KNIGHT, R(b1)) ||
                                  has(c, KNIGHT, R(g1))))
        mg[c] -= 25;
}

namespace {

// Mobility and placement of colour c's pieces; where c is attacking, their
// attacks on the squares next to the other king are summed into count and
// weight from the same sets.
template <int c>
__attribute__((always_inline)) inline void pieces_terms(const int attacking[2], int mg[2], int eg[2], int *count,
                                                        int *weight)
{
    const int o = 1 - c;
    BITBOARD own = pieces[c][0];
    int oking = fastlsb(pieces[o][KING]);
    BITBOARD zone = attacking[c] ? kingmoves[oking] : 0;
    int zc = 0, zw = 0;
    BITBOARD seventh = rankmask[c == WHITE ? 48 : 8];
    BITBOARD eighth = rankmask[c == WHITE ? 56 : 0];
    bool seventh_target = (pieces[o][PAWN] & seventh) || (pieces[o][KING] & eighth);
    BITBOARD allpawns = pieces[WHITE][PAWN] | pieces[BLACK][PAWN];

    BITBOARD b = pieces[c][ROOK];
    while (b) {
        int s = fastlsb(b);
        b &= b - 1;
        BITBOARD a = rookslide(s);
        int z = popcount64(a & zone);
        zc += z;
        zw += 5 * z;
        int m = popcount64(a & ~own);
        mg[c] += 2 * m - 14;
        eg[c] += 2 * (2 * m - 14);
        if (!(pieces[c][PAWN] & filemask[s])) {
            int v = (allpawns & filemask[s]) ? 10 : 20;
            mg[c] += v;
            eg[c] += 2 * v;
            if (attacking[c]) {
                int df = file_of(oking) - file_of(s);
                if (df == 0) mg[o] -= 20;
                else if (df == 1 || df == -1) mg[o] -= 10;
            }
        }
        if ((bitmask000[s] & seventh) && seventh_target) {
            mg[c] += 20;
            eg[c] += 40;
        }
    }

    b = pieces[c][BISHOP];
    while (b) {
        int s = fastlsb(b);
        b &= b - 1;
        BITBOARD a = bishopslide(s);
        int z = popcount64(a & zone);
        zc += z;
        zw += 3 * z;
        int m = popcount64(a & ~own);
        mg[c] += 5 * m - 30;
        eg[c] += 5 * m - 30;
    }

    b = pieces[c][KNIGHT];
    while (b) {
        int s = fastlsb(b);
        b &= b - 1;
        int z = popcount64(knightmoves[s] & zone);
        zc += z;
        zw += 3 * z;
        int m = popcount64(knightmoves[s] & ~own);
        mg[c] += 4 * m - 16;
        eg[c] += 4 * m - 16;
        if (!(pieces[o][PAWN] & passedpawnmask[c][s] & ~filemask[s])) {
            int bonus = pst[c][KNIGHT][s].mg / 2;
            int times = popcount64(pieces[c][PAWN] & pawncaps[s][o]);
            int front = c == WHITE ? s + 8 : s - 8;
            int r = c == WHITE ? rank_of(s) : 7 - rank_of(s);
            if (r <= 5 && (pieces[o][PAWN] & bitmask000[front])) times++;
            mg[c] += bonus * times;
        }
    }

    b = pieces[c][QUEEN];
    while (b) {
        int s = fastlsb(b);
        b &= b - 1;
        if ((bitmask000[s] & seventh) && seventh_target) {
            mg[c] += 10;
            eg[c] += 20;
        }
        int d = kdist(s, oking);
        mg[c] += 10 - d;
        eg[c] += 2 * (10 - d);
        if (zone) {
            int z = popcount64((rookslide(s) | bishopslide(s)) & zone);
            zc += z;
            zw += 9 * z;
        }
    }
    *count = zc;
    *weight = zw;
}

} // namespace

// Compiled twice (EVAL_CLONES) with the mobility terms inline, once for each
// colour: the colour's tests are made at compile time.
EVAL_CLONES int eval(int side, int, int)
{
    int score;
    if (cache_probe(&ct, status->hash, &score)) return score;

    int mg[2] = {0, 0}, eg[2] = {0, 0}, scale[2] = {16, 16}, phase = 0;
    material_comp_info(scale, mg, eg, &phase, side);
    if (scale[0] == 0 && scale[1] == 0) {
        cache_store(&ct, status->hash, 0);
        return 0;
    }

    int attacking[2];
    for (int c = 0; c < 2; c++) {
        BITBOARD officers = pieces[c][KNIGHT] | pieces[c][BISHOP] | pieces[c][ROOK] | pieces[c][QUEEN];
        attacking[c] = pieces[c][QUEEN] && (officers & (officers - 1)) != 0;
    }

    for (int c = 0; c < 2; c++) eval_patterns(c, mg, eg);
    mg[side] += 20;
    eg[side] += 10;

    const PawnEntry *pe = pawn_entry();
    passed_pawns(pe, mg, eg, side);
    int count[2], weight[2];
    pieces_terms<WHITE>(attacking, mg, eg, &count[WHITE], &weight[WHITE]);
    pieces_terms<BLACK>(attacking, mg, eg, &count[BLACK], &weight[BLACK]);
    king_safety(attacking, mg, count, weight);

    int o = 1 - side;
    int sign = side == WHITE ? 1 : -1;
    int MG = mg[side] - mg[o] + status->mg[side] - status->mg[o] + sign * pe->mg;
    int EG = eg[side] - eg[o] + status->eg[side] - status->eg[o] + sign * pe->eg;
    score = ((256 - phase) * EG + phase * MG) / 256;
    if (score > 0) score = score * scale[side] / 16;
    else if (score < 0) score = score * scale[o] / 16;
    cache_store(&ct, status->hash, score);
    return score;
}

} // namespace sloam
