// Drawing: squares, pieces at two sizes, the mirror, marks, frames, colours,
// patterns, the size property and the redraw of changed squares.

#include "board_fixture.h"

#include <QWidget>

#include <functional>

namespace {

constexpr QRgb White = 0xFFFFFF, Silver = 0xC0C0C0, Black = 0x000000;

bool IsDark(int cell) {
    const int s = CellToSquare(cell);
    return (s % 8 + s / 8) % 2 == 0;
}

// Every square shows its colour at its corners; empty squares show nothing
// else, occupied ones show their piece, black pieces darker than white ones.
void ExpectStartPosition(const TBrett& board) {
    const int g = board.Groesse();
    ASSERT_EQ(board.Picture().Width(), 8 * g);
    ASSERT_EQ(board.Picture().Height(), 8 * g);
    const TRedudebrett b = board.GetStellung();
    for (int s = 0; s < 64; ++s) {
        const int cell = SquareToCell(s);
        const QImage img = SquareImage(board, cell);
        const QRgb colour = IsDark(cell) ? Silver : White;
        SCOPED_TRACE(SquareNames[s]);
        for (QPoint corner :
             {QPoint(0, 0), QPoint(g - 1, 0), QPoint(0, g - 1), QPoint(g - 1, g - 1)})
            EXPECT_EQ(img.pixel(corner) & 0xFFFFFF, colour);
        const int black = CountColor(img, Black);
        if (b[cell] == Empty) {
            EXPECT_EQ(CountColor(img, colour), g * g);
        } else {
            EXPECT_GT(black, g * g / 40);
            EXPECT_LT(black, g * g * 2 / 3);
        }
    }
    // Filled black pieces against outlined white ones of the same kind.
    for (const auto& [w, k] : {std::pair{"a1", "a8"}, {"e1", "e8"}, {"d1", "d8"}, {"b2", "b7"}})
        EXPECT_GT(CountColor(SquareImage(board, Cell(k)), Black),
                  CountColor(SquareImage(board, Cell(w)), Black))
            << w << " " << k;
}

}  // namespace

TEST_F(BoardTest, StartPositionAtTwoSizes) {
    ExpectStartPosition(*board);

    board->SetFiguren(WinboardF64);
    board->SetGroesse(65);
    ASSERT_EQ(board->Groesse(), 65);
    ExpectStartPosition(*board);
    EXPECT_EQ(board->width(), 8 * 65);
    EXPECT_TRUE(board->Picture().Image().save(TestOutputDir() + "/start65.png"));
}

TEST_F(BoardTest, SameKindOfPieceLooksAlikeOnEverySquareOfItsColour) {
    // a2, c2, b7 and d7 are all light squares.
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("a2")), SquareImage(*board, Cell("c2"))));
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("b7")), SquareImage(*board, Cell("d7"))));
    EXPECT_NE(SquareImage(*board, Cell("a2")), SquareImage(*board, Cell("b2")));
}

TEST_F(BoardTest, MirrorShowsA1TopRightWithItsMark) {
    const QImage a1 = SquareImage(*board, Cell("a1"));
    const TSquareRect& topRight = board->SquareRect(63);
    board->ToggleMirror();
    EXPECT_TRUE(board->Mirrored());
    EXPECT_TRUE(SameImage(
        board->Picture().Image().copy(topRight.ToQRect()).convertToFormat(QImage::Format_RGB32),
        a1));
    EXPECT_EQ(board->SquareAt(topRight.Left + 3, topRight.Top + 3), 0);  // a1

    // A mark on a1 shows in the top-right corner too: on an empty a1.
    board->SetSquare(Cell("a1"), Empty);
    board->MarkSquare(Cell("a1"));
    const QImage marked = board->Picture().Image().copy(topRight.ToQRect());
    const int g = board->Groesse();
    EXPECT_NE(marked.pixel(g / 2, g / 2) & 0xFFFFFF, Silver);
    EXPECT_EQ(marked.pixel(0, 0) & 0xFFFFFF, Silver);

    board->ToggleMirror();
    EXPECT_EQ(board->SquareAt(topRight.Left + 3, topRight.Top + 3), 63);  // h8
}

TEST_F(BoardTest, MarkDotIsCentredAndClearedAgain) {
    const int e4 = Cell("e4");
    const QImage before = SquareImage(*board, e4);
    board->MarkSquare(e4);
    ASSERT_EQ(board->Marks(), std::vector<int>{CellToSquare(e4)});
    const QImage marked = SquareImage(*board, e4);
    const int g = board->Groesse();
    const QRgb centre = marked.pixel(g / 2, g / 2) & 0xFFFFFF;
    EXPECT_NE(centre, White);
    // The dot is centred: its mirror images across both axes match.
    int dotPixels = 0;
    for (int y = 0; y < g; ++y)
        for (int x = 0; x < g; ++x)
            if ((marked.pixel(x, y) & 0xFFFFFF) != White) {
                ++dotPixels;
                EXPECT_NE(marked.pixel(g - 1 - x, y) & 0xFFFFFF, White);
                EXPECT_NE(marked.pixel(x, g - 1 - y) & 0xFFFFFF, White);
            }
    EXPECT_GT(dotPixels, 20);
    EXPECT_LT(dotPixels, g * g / 4);

    board->ClearMarks();
    EXPECT_TRUE(board->Marks().empty());
    EXPECT_TRUE(SameImage(SquareImage(*board, e4), before));
}

TEST_F(BoardTest, ClickModeFramesStayOnTheLastMove) {
    board->FrameColor = 0x08DCF0;
    const QRgb frame = qRgb(0xF0, 0xDC, 0x08) & 0xFFFFFF;
    board->SetClickMode(true);
    Click(Cell("e2"));
    const QImage first = SquareImage(*board, Cell("e2"));
    const int g = board->Groesse();
    // Two pixels wide, all round, inside the square.
    for (QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(g - 1, g - 1), QPoint(g - 2, g - 2),
                     QPoint(g / 2, 0), QPoint(0, g / 2), QPoint(g / 2, g - 1)})
        EXPECT_EQ(first.pixel(p) & 0xFFFFFF, frame) << p.x() << "," << p.y();
    EXPECT_NE(first.pixel(2, 2) & 0xFFFFFF, frame);

    Click(Cell("e4"));
    ASSERT_EQ(tried, (std::vector<std::pair<int, int>>{{Cell("e2"), Cell("e4")}}));
    EXPECT_EQ(movesDone, 1);
    EXPECT_EQ(board->GetStellung()[Cell("e4")], Pawn);
    for (const char* sq : {"e2", "e4"}) {
        const QImage img = SquareImage(*board, Cell(sq));
        EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, frame) << sq;
        EXPECT_EQ(img.pixel(g - 1, g - 1) & 0xFFFFFF, frame) << sq;
    }
    // The moved pawn is on e4 and no longer on e2.
    EXPECT_GT(CountColor(SquareImage(*board, Cell("e4")), Black), 0);
    EXPECT_EQ(CountColor(SquareImage(*board, Cell("e2")), Black), 0);

    // Switching click mode off with a first cell set removes its frame.
    Click(Cell("d7"));  // Black to move now
    EXPECT_EQ(SquareImage(*board, Cell("d7")).pixel(0, 0) & 0xFFFFFF, frame);
    board->SetClickMode(false);
    EXPECT_NE(SquareImage(*board, Cell("d7")).pixel(0, 0) & 0xFFFFFF, frame);
}

TEST_F(BoardTest, ColoursAndPatternsRedrawEverySquare) {
    board->SetBlackSquareColor(0x336699);  // $BBGGRR
    EXPECT_EQ(SquareColorAt(*board, Cell("a1")), qRgb(0x99, 0x66, 0x33) & 0xFFFFFF);
    board->SetWhiteSquareColor(0x00FF00);
    EXPECT_EQ(SquareColorAt(*board, Cell("b1")), qRgb(0, 0xFF, 0) & 0xFFFFFF);

    vcl::TBitmap pattern(4, 4);
    pattern.FillRect(QRect(0, 0, 4, 4), QColor(255, 0, 0));
    pattern.FillRect(QRect(0, 0, 2, 4), QColor(0, 0, 255));
    board->SetBlackSquarePattern(&pattern);
    const QImage a3 = SquareImage(*board, Cell("a3"));
    EXPECT_EQ(a3.pixel(0, 0) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF);
    EXPECT_EQ(a3.pixel(31, 31) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    board->SetBlackSquarePattern(nullptr);
    EXPECT_TRUE(board->BlackSquarePattern().Empty());
    EXPECT_EQ(SquareColorAt(*board, Cell("a3")), qRgb(0x99, 0x66, 0x33) & 0xFFFFFF);
}

TEST_F(BoardTest, SizeIsAcceptedOnlyBetween10And99) {
    struct Case {
        std::int8_t value;
        int expected;
    };
    for (const Case& c : {Case{-40, 40}, Case{9, 40}, Case{100, 40}, Case{40, 40}, Case{10, 10},
                          Case{99, 99}, Case{-128, 99}, Case{0, 99}}) {
        board->SetGroesse(c.value);
        EXPECT_EQ(board->Groesse(), c.expected) << int(c.value);
        EXPECT_EQ(board->Picture().Width(), 8 * c.expected);
        EXPECT_EQ(board->SquareRect(63).Right, 8 * c.expected);
    }
    // The board is redrawn at the new size.
    EXPECT_EQ(SquareColorAt(*board, Cell("h8")), Silver);
    EXPECT_GT(CountColor(SquareImage(*board, Cell("h8")), Black), 0);
}

TEST_F(BoardTest, SquareUnderAPointTakesTheLowerIndexOnEdges) {
    struct Case {
        int x, y, square;
    };
    for (const Case& c : {Case{0, 255, 0}, Case{32, 255, 0}, Case{33, 255, 1}, Case{0, 224, 0},
                          Case{0, 223, 8}, Case{256, 0, 63}, Case{257, 0, -1}, Case{-1, 10, -1}})
        EXPECT_EQ(board->SquareAt(c.x, c.y), c.square) << c.x << "," << c.y;
}

TEST_F(BoardTest, FirstRedrawDrawsEverySquareThenOnlyChangedOnes) {
    TBrett board2;
    // Grundstellung redraws the changed squares: on a new board that is all.
    int fired = 0;
    board2.OnNewPosition = [&](TBrett*, TRedudebrett& b, TZug& z, int n) {
        if (++fired > 1) return;
        EXPECT_EQ(b[Cell("e1")], King);
        EXPECT_EQ(z.CastlingRights, 31);
        EXPECT_EQ(z.SideToMove, 1);
        EXPECT_EQ(n, 1);
    };
    board2.SetGrundstellung(true);
    ASSERT_EQ(fired, 1);
    for (int s = 0; s < 64; ++s)
        EXPECT_EQ(SquareColorAt(board2, SquareToCell(s)), IsDark(SquareToCell(s)) ? Silver : White);

    board2.SetFiguren(F32);  // builds the sheet and redraws every square
    EXPECT_GT(CountColor(SquareImage(board2, Cell("e1")), Black), 0);
    // A position change draws nothing until a redraw.
    board2.SetSquare(Cell("e5"), Queen);
    EXPECT_EQ(CountColor(SquareImage(board2, Cell("e5")), Black), 0);
    board2.SetGrundstellung(false);  // empties every cell, redraws the changed ones
    EXPECT_EQ(board2.GetZug().CastlingRights, 31);
    for (int s = 0; s < 64; ++s) {
        const QImage img = SquareImage(board2, SquareToCell(s));
        EXPECT_EQ(CountColor(img, Black), 0) << SquareNames[s];
    }
    EXPECT_THROW(board2.SetSquare(120, 1), RangeError);
    EXPECT_THROW(board2.SetSquare(-1, 1), RangeError);
    board2.RedrawSquare(500);  // ignored
    board2.RedrawSquare(-3);
}

// A hidden board draws its picture only when it is needed (its complete
// redraws just record what they would draw): whatever happened meanwhile,
// the picture is the one a shown board drew with the same calls. One hidden
// board is looked at after every step, one only at the end; both against a
// shown one. The steps mix complete redraws, changed squares, marks, click
// frames, and changes no redraw followed (which the picture must not show).
TEST_F(BoardTest, HiddenBoardDrawsThePictureAShownOneDraws) {
    QWidget window;
    auto* shown = new TBrett(&window);
    window.show();
    ASSERT_TRUE(shown->isVisible());
    TBrett everyStep, atTheEnd;
    ASSERT_FALSE(everyStep.isVisible());
    TBoardSetupState setup;
    vcl::TBitmap pattern(4, 4);
    pattern.FillRect(QRect(0, 0, 4, 4), QColor(200, 10, 0));
    pattern.FillRect(QRect(0, 0, 2, 4), QColor(0, 90, 255));
    TRedudebrett moved = StartBoard;
    moved[Cell("e4")] = moved[Cell("e2")];
    moved[Cell("e2")] = Empty;

    // Each change that no redraw follows comes right after a complete redraw,
    // within one step: the picture looked at then is the recorded one.
    const std::vector<std::pair<const char*, std::function<void(TBrett&)>>> steps = {
        {"size and pieces", [&](TBrett& b) {
             b.SetSetupState(&setup);
             b.SetGroesse(40);
             b.SetFiguren(WinboardF37);
         }},
        {"colours and a pattern", [&](TBrett& b) {
             b.SetWhiteSquareColor(0x00DDEE);
             b.SetBlackSquarePattern(&pattern);
         }},
        {"marks", [](TBrett& b) { b.MarkSquare(Cell("e4")); b.MarkSquare(Cell("d5")); }},
        {"marks cleared, a position not drawn", [&](TBrett& b) {
             b.ClearMarks();
             b.SetStellung(moved);
         }},
        {"the changed squares", [](TBrett& b) { b.RedrawSquare(Cell("e4")); }},
        // b1's centre at square size 40.
        {"a click frame", [](TBrett& b) {
             b.SetClickMode(true);
             b.MouseDown(TMouseButton::mbLeft, ssLeft, 60, 300);
         }},
        {"colours redrawn, a frame colour not drawn", [](TBrett& b) {
             b.SetBlackSquareColor(0x101010);
             b.FrameColor = 0x0000FF;
         }},
        {"set-up open, colours redrawn, set-up closed", [&](TBrett& b) {
             setup.SetupActive = true;
             b.SetWhiteSquareColor(0x00EEDD);
             setup.SetupActive = false;
         }},
        {"marks redrawn, a mark and a square not drawn", [&](TBrett& b) {
             b.MarkSquare(Cell("c6"));
             b.RedrawAll();
             b.SetSquare(Cell("h8"), Empty);
             b.SetClickMode(false);
         }},
        {"turned, a pattern not drawn", [&](TBrett& b) {
             b.ToggleMirror();
             b.AssignPieceSheet(b.PieceSheet(), WinboardF37);
         }},
        {"the start position", [](TBrett& b) { b.SetGrundstellung(true); }},
        {"pattern gone, a new size", [](TBrett& b) {
             b.SetBlackSquarePattern(nullptr);
             b.SetGroesse(52);
         }},
        {"a move shown", [](TBrett& b) { b.ExecuteMove(Cell("g1"), Cell("f3"), -1, false); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        for (TBrett* b : {shown, &everyStep, &atTheEnd}) step(*b);
        EXPECT_TRUE(SameImage(everyStep.Picture().Image(), shown->Picture().Image()));
    }
    EXPECT_TRUE(SameImage(atTheEnd.Picture().Image(), shown->Picture().Image()));
    EXPECT_EQ(atTheEnd.Picture().Width(), 8 * 52);
}
