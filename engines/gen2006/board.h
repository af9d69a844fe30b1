// Game history of position records, make and unmake move, repetition test.
#ifndef GEN2006_BOARD_H
#define GEN2006_BOARD_H

#include "types.h"

namespace sloam {

struct HistRec {
    int move;
    int castle;
    int epsq;
    int fifty;
    int mg[2];
    int eg[2];
    BITBOARD hash;
    BITBOARD pawnhash;
};

extern HistRec H[HISTORY_SIZE];
extern HistRec *status;

// Index of the current record in the history.
inline int hist_index() { return int(status - H); }
// True when the history has room for one more record.
inline bool hist_room() { return hist_index() < HISTORY_SIZE - 1; }

int domove(int move, int side);
void undomove(int side);
BITBOARD updateboards1(int side, int from, int to, int piece, int capt, int prom, BITBOARD *pawndelta);
void updateboards2(int side, int from, int to, int piece, int capt, int prom);
int islegalcastle(int from, int mid, int to, int side);
int reps(int n);
// True when the king of side is attacked.
bool king_attacked(int side);

} // namespace sloam

#endif
