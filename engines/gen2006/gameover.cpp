// Mate, stalemate, fifty moves, repetition and insufficient material.
#include "gameover.h"

#include <cstdio>

#include "bitboard.h"
#include "board.h"
#include "movegen.h"

namespace sloam {

// Tries the ends of a game in a fixed order, prints one claim and returns 1 at the first that
// holds, so a mate on the hundredth half-move is still a mate. simplestalemate answers a narrower
// question from attack tests alone, without generating moves.
int isgameover(int side)
{
    // Ply 63's move list is scratch space here and gets overwritten.
    int n = genmoves(side, 63);
    bool legal = false;
    for (int i = 0; i < n && !legal; i++) {
        if (domove(M[63][i].move, side)) {
            undomove(side);
            legal = true;
        }
    }
    if (!legal) {
        if (!king_attacked(side)) printf("info string 1/2-1/2 {BrannicSloam claims stalemate}\n");
        else if (side == BLACK) printf("info string 1-0 {BrannicSloam claims Black is mated}\n");
        else printf("info string 0-1 {BrannicSloam claims White is mated}\n");
        return 1;
    }
    if (status->fifty > 99) {
        printf("info string 1/2-1/2 {BrannicSloam claims Draw by fifty move rule}\n");
        return 1;
    }
    int idx = hist_index(), count = 0;
    // Steps of two keep the same side to move; two earlier matches make this the third occurrence.
    for (int k = 4; k <= status->fifty && idx - k >= 0; k += 2)
        if (H[idx - k].hash == status->hash) count++;
    if (count >= 2) {
        printf("info string 1/2-1/2 {BrannicSloam claims Draw by three-fold repetition}\n");
        return 1;
    }
    bool heavy = false;
    for (int s = 0; s < 2; s++)
        if (pieces[s][PAWN] | pieces[s][ROOK] | pieces[s][QUEEN]) heavy = true;
    // pieces[c][0] includes the king, so each side has at most one minor piece here.
    if (!heavy && bitcnt(pieces[WHITE][0]) <= 2 && bitcnt(pieces[BLACK][0]) <= 2) {
        printf("info string 1/2-1/2 {BrannicSloam claims Draw by insufficient mating material}\n");
        return 1;
    }
    return 0;
}

int simplestalemate(int side)
{
    if (bitcnt(pieces[side][0]) > 1) return 0;
    int k = fastlsb(pieces[side][KING]);
    // Corner squares only: a1, h1, a8 and h8.
    if (k != 0 && k != 7 && k != 56 && k != 63) return 0;
    BITBOARD t = kingmoves[k];
    while (t) {
        int s = fastlsb(t);
        t &= t - 1;
        if (!isatt(1 - side, bitmask000[s])) return 0;
    }
    return 1;
}

} // namespace sloam
