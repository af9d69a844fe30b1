// The 2D board's layout as a pure function of the view and panel sizes: the
// square size steps down by 4 from 65 until the board and 150 pixels fit the
// smaller side, the borders are 40/65 of a square, the board is centred.
#include <gtest/gtest.h>

#include "app/layout2d.h"

namespace {

// Feeds fixed sizes through ComputeBoard2DLayout and compares every field of the result, so no
// window is needed. The view size decides how large a square is, while the panel size decides
// where the board lies. Views too small for any fitting size still get squares of 13, and the
// board then reaches past the panel with negative coordinates.
TEST(Layout2D, SquareSizesAndBordersAsOneTable) {
    struct TRow {
        const char* Name;
        int ViewW, ViewH, PanelW, PanelH;
        bool ShowKO;
        int Square, Border;
        // The four borders cover each corner once without overlapping. Left takes both left
        // corners (520 + 2 * 40 = 600 high), Upper the top right one and Right the bottom right
        // one (520 + 40 = 560), which leaves Lower just the board's width.
        QRect Board, Left, Right, Upper, Lower;
    };
    // For a smaller side of 600: 8 * 57 + 150 = 606 is too much, 8 * 53 + 150 = 574 fits, so the
    // square is 53 and the border 53 * 40 / 65 = 32.6, rounded to 33. With a panel width of 600
    // the board starts at 300 - 4 * 53 = 88.
    const TRow rows[] = {
        {"700 x 700 keeps 65", 700, 700, 700, 700, true, 65, 40, QRect(90, 90, 520, 520),
         QRect(50, 50, 40, 600), QRect(610, 90, 40, 560), QRect(90, 50, 560, 40),
         QRect(90, 610, 520, 40)},
        {"670 wide is just enough for 65", 670, 700, 670, 700, true, 65, 40,
         QRect(75, 90, 520, 520), QRect(35, 50, 40, 600), QRect(595, 90, 40, 560),
         QRect(75, 50, 560, 40), QRect(75, 610, 520, 40)},
        {"700 high, 600 wide: the width decides", 600, 700, 600, 700, true, 53, 33,
         QRect(88, 138, 424, 424), QRect(55, 105, 33, 490), QRect(512, 138, 33, 457),
         QRect(88, 105, 457, 33), QRect(88, 562, 424, 33)},
        {"400 gives 29", 400, 400, 400, 400, true, 29, 18, QRect(84, 84, 232, 232),
         QRect(66, 66, 18, 268), QRect(316, 84, 18, 250), QRect(84, 66, 250, 18),
         QRect(84, 316, 232, 18)},
        {"the view sets the size, the panel the place", 400, 400, 1000, 800, true, 29, 18,
         QRect(384, 284, 232, 232), QRect(366, 266, 18, 268), QRect(616, 284, 18, 250),
         QRect(384, 266, 250, 18), QRect(384, 516, 232, 18)},
        {"coordinates off: same places, borders hidden", 700, 700, 700, 700, false, 65, 40,
         QRect(90, 90, 520, 520), QRect(50, 50, 40, 600), QRect(610, 90, 40, 560),
         QRect(90, 50, 560, 40), QRect(90, 610, 520, 40)},
        {"tiny", 20, 20, 20, 20, true, 13, 8, QRect(-42, -42, 104, 104), QRect(-50, -50, 8, 120),
         QRect(62, -42, 8, 112), QRect(-42, -50, 112, 8), QRect(-42, 62, 104, 8)},
        {"zero", 0, 0, 0, 0, true, 13, 8, QRect(-52, -52, 104, 104), QRect(-60, -60, 8, 120),
         QRect(52, -52, 8, 112), QRect(-52, -60, 112, 8), QRect(-52, 52, 104, 8)},
        {"negative", -5, 300, -5, 300, true, 13, 8, QRect(-54, 98, 104, 104),
         QRect(-62, 90, 8, 120), QRect(50, 98, 8, 112), QRect(-54, 90, 112, 8),
         QRect(-54, 202, 104, 8)},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        const TBoard2DLayout l =
            ComputeBoard2DLayout(r.ViewW, r.ViewH, r.PanelW, r.PanelH, r.ShowKO);
        EXPECT_EQ(l.SquareSize, r.Square);
        EXPECT_GE(l.SquareSize, 1);
        EXPECT_EQ(l.Border, r.Border);
        EXPECT_EQ(l.Board, r.Board);
        EXPECT_EQ(l.Left, r.Left);
        EXPECT_EQ(l.Right, r.Right);
        EXPECT_EQ(l.Upper, r.Upper);
        EXPECT_EQ(l.Lower, r.Lower);
        // Switching the coordinates off changes only this flag; the rectangles stay as they were,
        // so the board does not move.
        EXPECT_EQ(l.BordersVisible, r.ShowKO);
    }
}

}  // namespace
