/*
 * Builds the piece-square values from small file and rank tables. initPieceSquare computes two
 * values per square for White, adds corrections, mirrors them for Black and packs each pair into
 * psqPair with Black's sign turned. It has to run before a position is set up, since positions sum
 * psqPair as pieces are placed and moved.
 */
#include "psqt.h"

#include <cstring>

#include "types.h"

int32_t pieceSquare[2][8][64][2];
int64_t psqPair[2][8][64];

static const int pawnFile[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static const int knightLine[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
static const int knightRank[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
static const int bishopLine[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static const int rookFile[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
static const int queenLine[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static const int kingLine[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static const int kingFile[8] = {3, 4, 2, 0, 0, 2, 4, 3};
static const int kingRank[8] = {1, 0, -2, -3, -4, -5, -6, -7};

void initPieceSquare()
{
    std::memset(pieceSquare, 0, sizeof pieceSquare);
    for (int s = 0; s < 64; s++) {
        int f = fileOf(s), r = rankOf(s);
        int32_t (*w)[64][2] = pieceSquare[WHITE];
        w[PAWN][s][0] = 6 * pawnFile[f];
        w[PAWN][s][1] = -3 * pawnFile[f];
        // The rank counts twice, once for closeness to the centre and once for advance: a1 gives
        // 11 * (-4 - 4 - 2) = -110.
        w[KNIGHT][s][0] = 11 * knightLine[f] + 11 * knightLine[r] + 11 * knightRank[r];
        w[KNIGHT][s][1] = 5 * knightLine[f] + 5 * knightLine[r];
        w[BISHOP][s][0] = 5 * bishopLine[f] + 5 * bishopLine[r];
        w[BISHOP][s][1] = 2 * bishopLine[f] + 2 * bishopLine[r];
        w[ROOK][s][0] = 3 * rookFile[f];
        w[ROOK][s][1] = 0;
        w[QUEEN][s][0] = 3 * queenLine[f] + 3 * queenLine[r];
        w[QUEEN][s][1] = 3 * queenLine[f] + 3 * queenLine[r];
        w[KING][s][0] = 10 * kingFile[f] + 10 * kingRank[r];
        w[KING][s][1] = 12 * kingLine[f] + 12 * kingLine[r];
    }
    pieceSquare[WHITE][KNIGHT][56][0] -= 100; // a8
    pieceSquare[WHITE][KNIGHT][63][0] -= 100; // h8
    // Squares 0 to 7 are White's back rank, so pieces still at home score less.
    for (int f = 0; f < 8; f++) {
        pieceSquare[WHITE][BISHOP][f][0] -= 8;
        pieceSquare[WHITE][QUEEN][f][0] -= 6;
    }
    for (int i = 0; i < 8; i++) {
        // Steps of 9 go from a1 (0) to h8 (63); steps of 7 from h1 (7) reach a8 (56).
        pieceSquare[WHITE][BISHOP][i * 9][0] += 12;     // a1-h8
        pieceSquare[WHITE][BISHOP][7 + i * 7][0] += 12; // h1-a8
    }
    // Must follow all of White's corrections, or Black would miss them. s ^ 56 turns the rank over
    // and keeps the file: e2 (12) becomes e7 (52).
    for (int k = PAWN; k <= KING; k++)
        for (int s = 0; s < 64; s++)
            for (int p = 0; p < 2; p++)
                pieceSquare[BLACK][k][s][p] = pieceSquare[WHITE][k][s ^ 56][p];
    for (int k = 0; k < 8; k++)
        for (int s = 0; s < 64; s++) {
            psqPair[WHITE][k][s] = makePsqPair(pieceSquare[WHITE][k][s][0], pieceSquare[WHITE][k][s][1]);
            // Negated so that one running sum holds White less Black. Kinds 0 and 7 have no values
            // and stay zero.
            psqPair[BLACK][k][s] = makePsqPair(-pieceSquare[BLACK][k][s][0], -pieceSquare[BLACK][k][s][1]);
        }
}
