// Static evaluation of the current position for the side to move.
#ifndef GEN2006_EVAL_H
#define GEN2006_EVAL_H

namespace sloam {

int eval(int side, int alpha = 0, int beta = 0);

} // namespace sloam

#endif
