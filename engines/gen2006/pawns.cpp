// Pawn structure, passed pawns and king safety terms of the evaluation.
#include "pawns.h"

#include <cstdint>

#include "bitboard.h"
#include "board.h"
#include "see.h"

namespace sloam {

// Scores pawn structure, passed pawns and king safety from the bitboards. pawn_entry caches what
// depends on pawns alone: the structure terms as White minus Black, and one bitboard with the
// passed pawns of both colours. passed_pawns takes that entry and adds what changes with the other
// pieces, the kings and the side to move, so it has to run for each evaluation. king_safety joins
// the attacks on the squares around a king with its pawn shelter and the enemy pawn storm. Ranks
// are counted from the pawn's own side, and this table gives the share, in 256ths, of a bonus
// earned at each.
const int bonus[8] = {0, 0, 0, 26, 77, 154, 256, 0};
// Indexed by the rank distance to the nearest own pawn ahead. A pawn directly in front costs 0,
// and index 0 means that there is none.
const int sheltertable[7] = {36, 0, 11, 20, 27, 32, 35};
// Indexed by the number of attacked squares, in 256ths: a single square counts for nothing, two
// count half, ten or more count in full.
const int atkweight[16] = {0, 0, 128, 192, 224, 240, 248, 252, 254, 255, 256, 256, 256, 256, 256, 256};

// Moves from a to b as r rises, with + 128 for rounding: quad(5, 55, 3) is 5 + (50 * 26 + 128) /
// 256 = 10, and r = 6 gives exactly b.
int quad(int a, int b, int r) { return a + ((b - a) * bonus[r] + 128) / 256; }

namespace {

inline int relrank(int c, int sq) { return c == WHITE ? rank_of(sq) : 7 - rank_of(sq); }
inline int fwd(int c) { return c == WHITE ? 8 : -8; }
inline bool on_board(int sq) { return sq >= 0 && sq < 64; }
// An off-board square gives an empty set, so callers may pass a step beyond the last rank.
inline BITBOARD bit(int sq) { return on_board(sq) ? bitmask000[sq] : 0; }
inline BITBOARD anypawn() { return pieces[WHITE][PAWN] | pieces[BLACK][PAWN]; }

BITBOARD adjacent_files(int sq)
{
    BITBOARD m = 0;
    // Without the edge tests, sq - 1 from the a-file would name a square on the h-file.
    if (file_of(sq) > 0) m |= filemask[sq - 1];
    if (file_of(sq) < 7) m |= filemask[sq + 1];
    return m;
}

// Enemy pawn attacks a square, from the point of view of colour c.
inline bool enemy_pawn_attacks(int c, int sq) { return on_board(sq) && (pieces[1 - c][PAWN] & pawncaps[sq][c]); }

// Adds the structure terms of one pawn to its own colour's sums. A passed pawn is only recorded
// here, because its value depends on pieces that the pawn hash does not cover.
EVAL_CLONES void pawn_terms(int c, int s, int *mg, int *eg, BITBOARD *passed)
{
    int o = 1 - c;
    BITBOARD own = pieces[c][PAWN], enemy = pieces[o][PAWN];
    int r = relrank(c, s);
    BITBOARD ahead_file = passedpawnmask[c][s] & filemask[s];
    bool unopposed = !(enemy & ahead_file);
    bool is_passed = !(enemy & passedpawnmask[c][s]);
    if (is_passed) *passed |= bitmask000[s];
    bool candidate = false;
    if (unopposed && !is_passed)
        candidate = popcount64(own & pawncaps[s][o]) - popcount64(enemy & pawncaps[s][c]) >= 0;

    bool isolated = !(own & adjacent_files(s));
    if (isolated) {
        *mg -= unopposed ? 20 : 10;
        *eg -= 20;
    } else {
        // Own pawns on a neighbouring file, on this rank or behind.
        BITBOARD support = (passedpawnmask[o][s] & ~filemask[s]) | (adjacent_files(s) & rankmask[s]);
        if (!(own & support)) {
            int f1 = s + fwd(c), f2 = s + 2 * fwd(c), f3 = s + 3 * fwd(c);
            bool backward = true;
            bool diag_front = (own & pawncaps[s][c]) != 0;
            // One step brings the pawn beside a neighbour that stands diagonally in front, so it
            // is not backward if no pawn blocks that step and no enemy pawn covers the next two
            // squares.
            if (diag_front && r <= 4 && !(anypawn() & bit(f1)) && !enemy_pawn_attacks(c, f1) &&
                !enemy_pawn_attacks(c, f2))
                backward = false;
            // From its starting rank the pawn may catch up with neighbours two or three ranks
            // ahead. The test r == 1 also keeps f1 and f2 valid as indices into pawncaps.
            if (!diag_front && r == 1 && ((own & pawncaps[f1][c]) || (own & pawncaps[f2][c])) &&
                !(anypawn() & (bit(f1) | bit(f2))) && !enemy_pawn_attacks(c, f1) && !enemy_pawn_attacks(c, f2) &&
                !enemy_pawn_attacks(c, f3))
                backward = false;
            if (backward) {
                *mg -= unopposed ? 16 : 8;
                *eg -= 10;
            }
        }
    }
    // The rear pawn pays, so two pawns on a file are charged once and three are charged twice.
    if (own & ahead_file) {
        *mg -= 10;
        *eg -= 20;
    }
    if (candidate) {
        *mg += quad(5, 55, r);
        *eg += quad(10, 110, r);
    }
}

// The first piece behind a square on its file, looking away from the promotion square.
int first_behind(int c, int sq)
{
    BITBOARD behind = fileslide(sq) & passedpawnmask[1 - c][sq] & filemask[sq] & ~empty[R000];
    if (!behind) return -1;
    // White's rear squares have lower numbers, so the nearest piece is the highest bit; for Black
    // it is the lowest.
    if (c == WHITE) {
        int s = -1;
        while (behind) {
            s = fastlsb(behind);
            behind &= behind - 1;
        }
        return s;
    }
    return fastlsb(behind);
}

// Rank distance from a square on rank r to the nearest pawn ahead of it for
// colour c on its file, looking at the second to seventh ranks only (0 when
// there is none), for each set of the file's pawns as a byte (bit k: rank k).
struct NearestAhead {
    // Indexed by colour, king-side rank and file byte. For White on rank 0 with bits 1 and 3 set
    // the entry is 1; no entry exceeds 6, which fits sheltertable.
    uint8_t d[2][8][256];
    NearestAhead()
    {
        for (int c = 0; c < 2; c++)
            for (int r = 0; r < 8; r++)
                for (int occ = 0; occ < 256; occ++) {
                    int best = 0;
                    for (int k = 1; k <= 6; k++) {
                        bool ahead = c == WHITE ? k > r : k < r;
                        if (!(occ & (1 << k)) || !ahead) continue;
                        int dist = k > r ? k - r : r - k;
                        if (!best || dist < best) best = dist;
                    }
                    d[c][r][occ] = uint8_t(best);
                }
    }
};
// Filled during static initialisation, so shelter and storm must not be called from another file's
// static initialiser, which might run first.
const NearestAhead nearest;

// The pawns of the set on square's file as a byte, rank k to bit k.
inline int file_byte(BITBOARD pawns, int square)
{
    // The product moves bit 8k to bit 56 + k, and no two partial products meet, so no carry
    // disturbs the result. A pawn on rank 2, bit 16, is multiplied by bit 42 and lands on bit 58.
    return int((((pawns >> file_of(square)) & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56);
}

int nearest_ahead(int square, int colour, BITBOARD pawns)
{
    return nearest.d[colour][rank_of(square)][file_byte(pawns, square)];
}

} // namespace

int shelter(int square, int colour)
{
    int d = nearest_ahead(square, colour, pieces[colour][PAWN]);
    return d ? sheltertable[d] : 36;
}

int storm(int square, int colour)
{
    int d = nearest_ahead(square, colour, pieces[1 - colour][PAWN]);
    // A pawn one rank away scores 0 like a missing one; the danger peaks at distance two.
    return d == 2 ? 60 : d == 3 ? 30 : d == 4 ? 10 : 0;
}

const PawnEntry *pawn_entry()
{
    uint32_t key = uint32_t(status->pawnhash);
    PawnEntry *e = &pt.table[key & pt.mask];
    // Key 0, which a board without pawns has, is recomputed each time, so a lock of 0 never counts
    // as a hit. The returned entry stays valid only until another pawn structure takes its slot.
    if (e->lock == key && key != 0) return e;
    int mg[2] = {0, 0}, eg[2] = {0, 0};
    BITBOARD passed = 0;
    for (int c = 0; c < 2; c++) {
        BITBOARD b = pieces[c][PAWN];
        while (b) {
            int s = fastlsb(b);
            b &= b - 1;
            pawn_terms(c, s, &mg[c], &eg[c], &passed);
        }
    }
    e->passed = passed;
    e->lock = key;
    e->mg = int16_t(mg[WHITE] - mg[BLACK]);
    e->eg = int16_t(eg[WHITE] - eg[BLACK]);
    return e;
}

void passed_pawns(const PawnEntry *e, int mg[2], int eg[2], int side)
{
    BITBOARD passed = e->passed;
    while (passed) {
        int s = fastlsb(passed);
        passed &= passed - 1;
        int c = (pieces[WHITE][PAWN] & bitmask000[s]) ? WHITE : BLACK, o = 1 - c;
        int r = relrank(c, s), f = file_of(s);
        // On rank 5 base is 10 + 36 = 46. One unhindered supporter raises score to 69, and the end
        // game then gets 20 + 138 = 158.
        int base = quad(10, 70, r);
        int score = base;
        int front = s + fwd(c);
        BITBOARD blockers = pieces[o][KING] | pieces[o][BISHOP] | pieces[o][KNIGHT];

        // Supporting pawns: diagonally behind and beside, each with the square it would take.
        struct Support {
            int sq, target;
        } sup[4] = {
            {f > 0 ? s - fwd(c) - 1 : -1, s - 1},
            {f < 7 ? s - fwd(c) + 1 : -1, s + 1},
            {f > 0 ? s - 1 : -1, front - 1},
            {f < 7 ? s + 1 : -1, front + 1},
        };
        for (auto &u : sup) {
            if (!on_board(u.sq) || !(pieces[c][PAWN] & bitmask000[u.sq])) continue;
            bool hindered = (blockers & bit(front)) || (blockers & bit(u.target));
            score += hindered ? base / 4 : base / 2;
        }
        if (pieces[o][KING] & passedpawnmask[c][s]) score -= base / 2;
        int b = first_behind(c, s);
        if (b >= 0) {
            if (pieces[c][ROOK] & bitmask000[b]) score += base / 4;
            else if (pieces[o][ROOK] & bitmask000[b]) score -= base / 4;
        }
        mg[c] += score;
        eg[c] += 20 + 2 * score;

        if (!on_board(front)) continue;
        int oking = fastlsb(pieces[o][KING]), king = fastlsb(pieces[c][KING]);
        // With the enemy king five steps from the front square and the own king one, E is 120 +
        // 100 - 5 = 215.
        int E = 120 + 20 * kdist(oking, front) - 5 * kdist(king, front);
        int promo = c == WHITE ? 56 + f : f;
        bool enemy_pieces = (pieces[o][KNIGHT] | pieces[o][BISHOP] | pieces[o][ROOK] | pieces[o][QUEEN]) != 0;
        bool free_passage = true;
        if (!enemy_pieces) {
            bool fly = false;
            BITBOARD ahead = passedpawnmask[c][s] & filemask[s];
            if (!(ahead & ~empty[R000])) {
                // The pawn runs home if the enemy king needs more moves than it does, with one
                // extra for that king when it is to move. A pawn on rank 4 needs three moves, so
                // with the enemy to move the king must be at least five steps away.
                int dist = 7 - r - (r == 1 ? 1 : 0);
                if (kdist(oking, promo) > dist + (side == o ? 1 : 0)) fly = true;
            }
            if (fly) {
                E += 800;
                free_passage = false;
            } else if (kdist(king, promo) <= 1 && kdist(king, s) <= 1 &&
                       !((f == 0 || f == 7) && file_of(king) == f)) {
                E += 800;
                free_passage = false;
            }
        }
        // Skipped once E holds the 800 bonus; otherwise the step earns 60 if the square is empty
        // and swap finds no loss there.
        if (free_passage && (empty[R000] & bitmask000[front])) {
            int prom = rank_of(front) == (c == WHITE ? 7 : 0) ? QUEEN : 0;
            if (swap(mkmove(s, front, PAWN, 0, prom), c) >= 0) E += 60;
        }
        // bonus is 0 up to rank 2, so E matters only from rank 3 on; 215 on rank 5 adds 129.
        if (E > 0) eg[c] += (E * bonus[r] + 128) / 256;
    }
}

// A square reached by two pieces counts twice, and a queen reaching three zone squares adds 3 to
// count and 27 to weight.
EVAL_CLONES void king_safety(const int attacking[2], int mg[2])
{
    int count[2] = {0, 0}, weight[2] = {0, 0};
    for (int o = 0; o < 2; o++) {
        if (!attacking[o]) continue;
        // Attacks on the squares next to the king, summed over the attacking
        // pieces: a piece reaches a square exactly when the square's lines
        // (or knight steps) reach the piece.
        BITBOARD zone = kingmoves[fastlsb(pieces[1 - o][KING])];
        const BITBOARD *op = pieces[o];
        for (BITBOARD b = op[QUEEN]; b; b &= b - 1) {
            int s = fastlsb(b);
            int n = popcount64((rookslide(s) | bishopslide(s)) & zone);
            count[o] += n;
            weight[o] += 9 * n;
        }
        for (BITBOARD b = op[ROOK]; b; b &= b - 1) {
            int n = popcount64(rookslide(fastlsb(b)) & zone);
            count[o] += n;
            weight[o] += 5 * n;
        }
        for (BITBOARD b = op[BISHOP]; b; b &= b - 1) {
            int n = popcount64(bishopslide(fastlsb(b)) & zone);
            count[o] += n;
            weight[o] += 3 * n;
        }
        for (BITBOARD b = op[KNIGHT]; b; b &= b - 1) {
            int n = popcount64(knightmoves[fastlsb(b)] & zone);
            count[o] += n;
            weight[o] += 3 * n;
        }
    }
    king_safety(attacking, mg, count, weight);
}

EVAL_CLONES void king_safety(const int attacking[2], int mg[2], const int piece_count[2], const int piece_weight[2])
{
    for (int k = 0; k < 2; k++) {
        int o = 1 - k;
        if (!attacking[o]) continue;
        int ksq = fastlsb(pieces[k][KING]);
        BITBOARD zone = kingmoves[ksq];
        const BITBOARD *op = pieces[o];
        int count = piece_count[o], weight = piece_weight[o];
        // Each pawn's two capture squares, as the pawns shifted left and right.
        const BITBOARD file_a = 0x0101010101010101ULL, file_h = file_a << 7;
        BITBOARD p = op[PAWN];
        // Pawns raise the weight but not the count, so without piece attacks they cost the king
        // nothing. The file masks stop a shift from wrapping round the board edge.
        if (o == WHITE)
            weight += popcount64(((p & ~file_a) << 7) & zone) + popcount64(((p & ~file_h) << 9) & zone);
        else
            weight += popcount64(((p & ~file_h) >> 7) & zone) + popcount64(((p & ~file_a) >> 9) & zone);
        // Three squares hit by a queen alone cost 27 * 192 * 10 / 256 = 202.
        mg[k] -= weight * atkweight[count > 15 ? 15 : count] * 10 / 256;

        int f = file_of(ksq);
        // The king's own file counts double, and a file beyond the board edge adds nothing.
        int s0 = 2 * shelter(ksq, k) + (f < 7 ? shelter(ksq + 1, k) : 0) + (f > 0 ? shelter(ksq - 1, k) : 0);
        if (s0 == 0) s0 = 11;
        int best = s0;
        int base = k == WHITE ? 0 : 56;
        int qside = k == WHITE ? 2 : 8, kside = k == WHITE ? 1 : 4;
        // The shelter after castling counts while the right remains. A king on e1 with no d- and
        // e-pawns but f2, g2 and h2 at home has s0 = 108 and a king-side value of 11, so it pays
        // (108 + 11) / 2 = 59.
        if (status->castle & qside) {
            int s = shelter(base, k) + 2 * shelter(base + 1, k) + shelter(base + 2, k);
            if (s == 0) s = 11;
            if (s < best) best = s;
        }
        if (status->castle & kside) {
            int s = shelter(base + 5, k) + 2 * shelter(base + 6, k) + shelter(base + 7, k);
            if (s == 0) s = 11;
            if (s < best) best = s;
        }
        mg[k] -= (s0 + best) / 2;

        int oksq = fastlsb(pieces[o][KING]);
        int of = file_of(oksq);
        // Storming pawns count only when the kings stand on opposite wings, three files wide each.
        if ((f <= 2 && of >= 5) || (f >= 5 && of <= 2))
            mg[k] -= storm(ksq, k) + (f < 7 ? storm(ksq + 1, k) : 0) + (f > 0 ? storm(ksq - 1, k) : 0);
    }
}

} // namespace sloam
