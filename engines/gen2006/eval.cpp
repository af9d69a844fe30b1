// Static evaluation: material and piece-square sums kept by make and unmake.
#include "eval.h"

#include "board.h"

namespace sloam {

int eval(int side, int, int)
{
    int mg = status->mg[side] - status->mg[1 - side];
    int eg = status->eg[side] - status->eg[1 - side];
    return (mg + eg) / 2;
}

} // namespace sloam
