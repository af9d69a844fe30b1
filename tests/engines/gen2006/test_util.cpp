/*
 * Rebuilds the hash keys and the piece-value sums from the piece sets alone and compares them with
 * the current history record, so that an error in the engine's step-by-step updates shows up.
 */
#include "test_util.h"

#include "pst.h"

bool recordMatchesBoard(int side)
{
    using namespace sloam;
    BITBOARD hash = 0, pawnhash = 0;
    int mg[2] = {0, 0}, eg[2] = {0, 0};
    BITBOARD occ = 0;
    for (int s = 0; s < 2; s++) {
        BITBOARD all = 0;
        for (int p = 1; p <= 6; p++) {
            BITBOARD b = pieces[s][p];
            all |= b;
            while (b) {
                int q = fastlsb(b);
                b &= b - 1;
                hash ^= zobrist[s][p][q];
                if (p == PAWN) pawnhash ^= zobrist[s][p][q];
                mg[s] += pcval[p] + pst[s][p][q].mg;
                eg[s] += endpcval[p] + pst[s][p][q].eg;
            }
        }
        // Set 0 of a side must be exactly the union of its six piece sets.
        if (all != pieces[s][0]) return false;
        occ |= all;
    }
    // The empty squares are kept in four layouts, each with its own mask for square q, and all
    // four must agree with the piece sets.
    for (int q = 0; q < 64; q++) {
        bool e = !(occ & bitmask000[q]);
        if (bool(empty[R000] & bitmask000[q]) != e || bool(empty[R045] & bitmask045[q]) != e ||
            bool(empty[R090] & bitmask090[q]) != e || bool(empty[R135] & bitmask135[q]) != e)
            return false;
    }
    hash ^= zobcastle[status->castle];
    // The hash has no en-passant part when there is no such square, and -1 would index before the
    // table.
    if (status->epsq != -1) hash ^= zobepsq[status->epsq];
    if (side == BLACK) hash ^= zobcolor;
    return hash == status->hash && pawnhash == status->pawnhash && mg[0] == status->mg[0] &&
           mg[1] == status->mg[1] && eg[0] == status->eg[0] && eg[1] == status->eg[1];
}
