// Static exchange evaluation with x-ray attackers and pins, no move made.
#include "see.h"

#include "bitboard.h"
#include "types.h"

namespace sloam {

// Works out the net material gain for side of a move and the recaptures on its target square, both
// sides answering in turn with the lowest piece type able to capture, while the board stays
// untouched.
int swap(int move, int side)
{
    int f = mv_from(move), t = mv_to(move), p = mv_piece(move), c = mv_capt(move), q = mv_prom(move);
    int gain[40];
    int n = 1;
    gain[0] = pcval[c];
    int onsq = q ? pcval[q] - 80 : pcval[p];

    BITBOARD att = attackbit(t) & ~bitmask000[f];
    // Removing the mover may open a line for a piece behind it.
    if (p != KING && direction[t][f] != 0) att |= behindfigure(f, direction[t][f]);

    int stc = 1 - side;
    for (;;) {
        BITBOARD own = att & pieces[stc][0];
        int sq = -1, type = 0;
        for (int k = PAWN; k <= KING && sq < 0; k++) {
            BITBOARD b = own & pieces[stc][k];
            if (b) {
                sq = fastlsb(b);
                type = k;
            }
        }
        if (sq < 0) break;
        int ksq = fastlsb(pieces[stc][KING]);
        // A pinned piece may capture only along the line to its own king.
        if (type != KING && is_bound(sq, ksq, stc) && direction[ksq][t] != direction[ksq][sq]) {
            att &= ~bitmask000[sq];
            continue;
        }
        if (n >= 40) break;
        gain[n] = onsq - gain[n - 1];
        n++;
        bool lastrank = type == PAWN && (stc == WHITE ? rank_of(t) == 7 : rank_of(t) == 0);
        onsq = lastrank ? 895 : pcval[type];
        att &= ~bitmask000[sq];
        if (type != KING && direction[t][sq] != 0) att |= behindfigure(sq, direction[t][sq]);
        stc = 1 - stc;
    }
    // Backs up from the end, since either side may decline to capture. Gains of 100 then 400 give
    // -400 for the move.
    for (int k = n - 1; k >= 1; k--)
        if (gain[k] > -gain[k - 1]) gain[k - 1] = -gain[k];
    return gain[0];
}

} // namespace sloam
