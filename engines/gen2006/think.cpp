// Answer to "go": for now the first legal move.
#include "think.h"

#include "board.h"
#include "movegen.h"
#include "searchinfo.h"

namespace sloam {

SearchInfo rsi;
int result[MAXPLY + 2];

void think(int, int, int, int, int, int, int, int, int, int, int *res, int side)
{
    res[0] = res[1] = 0;
    int n = genmoves(side, 0);
    for (int i = 0; i < n; i++) {
        if (domove(M[0][i].move, side)) {
            undomove(side);
            res[0] = M[0][i].move;
            break;
        }
    }
    rsi.state = STATE_STOPPED;
}

} // namespace sloam
