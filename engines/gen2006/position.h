// Position set-up from FEN, board display and perft counters.
#ifndef GEN2006_POSITION_H
#define GEN2006_POSITION_H

#include <cstdint>

#include "types.h"

namespace sloam {

extern uint64_t nodesx[MAXPLY];
extern char str[16];
extern const char promstr[8];

// Returns 1 when the position was set up; on failure the previous position stays.
int set_position(const char *fen, int *side);
const char *displaymove(int move);
void displaybs2();
void displaybs(int side);
void perft(int ply, int lastply, int side);
void perft2(int ply, int lastply, int side);

} // namespace sloam

#endif
