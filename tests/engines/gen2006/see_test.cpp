// Static exchange evaluation: defenders, x-rays, pins, kings and quiet moves.
#include <gtest/gtest.h>

#include "see.h"
#include "test_util.h"

using namespace sloam;

TEST(Exchange, Values)
{
    struct Case {
        const char *fen;
        const char *move;
        int value;
    } cases[] = {
        {"4k3/8/3p4/4n3/3P4/8/8/4K3 w - -", "d4e5", 310 - 80},   // knight's defender recaptures
        {"4k3/8/8/4n3/3P4/8/8/4K3 w - -", "d4e5", 310},           // undefended
        {"4k3/8/3p4/4p3/8/8/8/4RK2 w - -", "e1e5", 80 - 500},     // rook takes a pawn guarded by a pawn
        {"4k3/4r3/8/4p3/8/8/4R3/4Q1K1 w - -", "e2e5", 80},        // the queen behind the rook joins
        {"4k3/4r3/8/4p3/8/8/4R3/6K1 w - -", "e2e5", 80 - 500},    // without it the rook is lost
        {"5k2/8/3p4/4n3/3P4/Q7/8/4K3 w - -", "d4e5", 310},        // defender pinned along another line
        {"4k3/8/4r3/8/8/8/4R3/4K3 w - -", "e2e4", -500},          // pinned along the capture's line
        {"4k3/8/8/8/1p6/8/8/1N2K3 w - -", "b1c3", -310},          // quiet move onto a pawn-guarded square
        {"4k3/8/8/8/8/1p6/8/2K5 w - -", "c1c2", 0},               // the king counts 0
        {"4k3/8/8/8/8/8/3p4/4K3 w - -", "e1d2", 80},
        {"4k3/8/8/8/8/8/3p4/2B3K1 b - -", "d2c1q", 325},           // promotion taking a bishop
    };
    for (auto &c : cases) {
        int side = setup(c.fen);
        int m = findMove(side, c.move);
        ASSERT_NE(m, 0) << c.fen << " " << c.move;
        EXPECT_EQ(swap(m, side), c.value) << c.fen << " " << c.move;
    }
}
