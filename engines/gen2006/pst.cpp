// Piece-square tables, built once at start-up; Black's mirror White's by rank.
#include "pst.h"

#include <cstring>

#include "types.h"

namespace sloam {

// Builds the middle-game and end-game square values from small file and rank weights. init_pst
// must run before place, which adds these values to a position's sums.
PstEntry pst[2][8][64];

void init_pst()
{
    static const int C[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
    static const int N[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
    // Rewards advanced knights in the middle game only: b1 gets -10 - 20 - 10 = -40 there and -30
    // in the end game.
    static const int NR[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
    static const int R[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
    static const int KF[8] = {3, 4, 2, 0, 0, 2, 4, 3};
    static const int KR[8] = {1, 0, -2, -3, -4, -5, -6, -7};

    memset(pst, 0, sizeof pst);
    PstEntry (*w)[64] = pst[WHITE];
    for (int sq = 0; sq < 64; sq++) {
        int f = file_of(sq), r = rank_of(sq);
        w[PAWN][sq].mg = 5 * C[f];
        w[KNIGHT][sq].mg = 5 * N[f] + 5 * N[r] + 5 * NR[r];
        w[KNIGHT][sq].eg = 5 * N[f] + 5 * N[r];
        w[BISHOP][sq].mg = 2 * C[f] + 2 * C[r];
        w[BISHOP][sq].eg = 3 * C[f] + 3 * C[r];
        w[ROOK][sq].mg = 3 * R[f];
        w[QUEEN][sq].eg = 4 * C[f] + 4 * C[r];
        w[KING][sq].mg = 10 * KF[f] + 10 * KR[r];
        w[KING][sq].eg = 12 * C[f] + 12 * C[r];
    }
    // Centre pawns: d2/e2 blocked early, pushed ones rewarded.
    for (int f = 3; f <= 4; f++) {
        // With the file term of 5, d2 ends at -15 and d4 at 30.
        w[PAWN][8 + f].mg += -20;
        w[PAWN][16 + f].mg += 5;
        w[PAWN][24 + f].mg += 25;
        w[PAWN][32 + f].mg += 15;
    }
    for (int f = 0; f < 8; f++) {
        w[BISHOP][f].mg += -10;
        w[QUEEN][f].mg += -5;
    }
    for (int k = 0; k < 8; k++) {
        // Steps of 9 follow a1 to h8, and 56 - 7k runs from a8 to h1.
        w[BISHOP][k * 9].mg += 4;
        w[BISHOP][56 - k * 7].mg += 4;
    }
    // Must come last so that Black receives the adjustments above; e2, square 12, maps to e7,
    // square 52.
    for (int p = 0; p < 8; p++)
        for (int sq = 0; sq < 64; sq++)
            pst[BLACK][p][(7 - rank_of(sq)) * 8 + file_of(sq)] = w[p][sq];
}

} // namespace sloam
