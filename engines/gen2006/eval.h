// Static evaluation of the current position for the side to move.
#ifndef GEN2006_EVAL_H
#define GEN2006_EVAL_H

namespace sloam {

int eval(int side, int alpha = 0, int beta = 0);
// Trapped and undeveloped pieces of colour c, added to its middle-game and end-game sums.
void eval_patterns(int c, int mg[2], int eg[2]);

} // namespace sloam

#endif
