// Moves by mouse: drags offered to the owner, the move record the board
// fills, the side effects it draws (castling rook, pawn taken en passant),
// refused moves, suggestions, and the animation.

#include "board_fixture.h"

using Tried = std::vector<std::pair<int, int>>;

// Both pictures are taken before the drag. e2 and e4 are both light, so afterwards e4 must equal
// the old e2 and e2 the old e4, pixel for pixel; squares of different shade could not be compared
// this way.
TEST_F(BoardTest, DragE2E4IsOfferedAndRecorded) {
    const QImage pawn = SquareImage(*board, Cell("e2"));
    const QImage emptyLight = SquareImage(*board, Cell("e4"));
    Drag(Cell("e2"), Cell("e4"));
    EXPECT_EQ(tried, (Tried{{Cell("e2"), Cell("e4")}}));
    EXPECT_EQ(movesDone, 1);
    const TZug z = board->GetZug();
    EXPECT_EQ(z.From, Cell("e2"));
    EXPECT_EQ(z.To, Cell("e4"));
    // A double step stores the square passed over, even though no black pawn stands where it could
    // take there.
    EXPECT_EQ(z.EnPassantCell, Cell("e3"));
    EXPECT_EQ(z.SideToMove, -1);
    EXPECT_EQ(z.CastlingRights, CastleAll);
    EXPECT_EQ(z.Captured, 0);
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("e4")), pawn));
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("e2")), emptyLight));
    EXPECT_EQ(board->PieceInHand(), 0);
    EXPECT_EQ(board->HeldPiece(), 0);
}

TEST_F(BoardTest, RefusedMovesPutThePieceBack) {
    const QImage before = board->Picture().Image();
    const TZug zug = board->GetZug();
    acceptMoves = false;
    Drag(Cell("e2"), Cell("e5"));  // the owner says no
    Drag(Cell("d1"), Cell("e1"));  // onto an own piece
    Drag(Cell("g1"), Cell("g1"));  // onto its own square
    Press(Centre(Cell("b1")));     // off the board
    // Eight squares of 32 pixels make 256, so 300 pixels down is outside the board whatever rank
    // the drag starts on.
    MoveTo(Centre(Cell("b1")) + QPoint(0, 300));
    Release(Centre(Cell("b1")) + QPoint(0, 300));
    // Only e2-e5 reached the owner. The board itself turns down a drop on an own piece, on the
    // starting square or outside, without calling OnMoveTry.
    EXPECT_EQ(tried, (Tried{{Cell("e2"), Cell("e5")}}));
    EXPECT_EQ(movesDone, 0);
    EXPECT_EQ(board->GetZug(), zug);
    EXPECT_EQ(board->GetStellung(), StartBoard);
    EXPECT_TRUE(SameImage(board->Picture().Image(), before));

    // Without an OnMoveTry handler every move is refused.
    acceptMoves = true;
    // acceptMoves is true again, so the missing handler is the only thing left that can refuse
    // e2-e4.
    board->OnMoveTry = nullptr;
    Drag(Cell("e2"), Cell("e4"));
    EXPECT_EQ(movesDone, 0);
    EXPECT_TRUE(SameImage(board->Picture().Image(), before));
}

// White is to move, so a press on a black pawn takes nothing in hand and the following move and
// release have nothing to act on.
TEST_F(BoardTest, PiecesOfTheSideNotToMoveStay) {
    const QImage before = board->Picture().Image();
    Press(Centre(Cell("e7")));
    EXPECT_EQ(board->PieceInHand(), 0);
    MoveTo(Centre(Cell("e5")));
    Release(Centre(Cell("e5")));
    EXPECT_TRUE(tried.empty());
    EXPECT_TRUE(SameImage(board->Picture().Image(), before));

    // With this switched off even the side to move cannot drag: e2-e4, a move accepted elsewhere,
    // is not offered to the owner.
    board->SetZiehenmoeglich(false);
    Drag(Cell("e2"), Cell("e4"));
    EXPECT_TRUE(tried.empty());
    EXPECT_TRUE(SameImage(board->Picture().Image(), before));
}

// Only the king is dragged; the board recognises e1-g1 as castling and moves the rook in the
// position and in the picture. The black reply depends on this first move, which passes SideToMove
// to -1 and so lets the h8 rook be picked up.
TEST_F(BoardTest, CastlingByTheKingMovesTheRook) {
    SetPosition({{"e1", King}, {"h1", Rook}, {"a1", Rook}, {"e8", -King}, {"h8", -Rook}}, 1,
                CastleAll);
    const QImage rook = SquareImage(*board, Cell("h1"));  // h1 and f1 are light
    Drag(Cell("e1"), Cell("g1"));
    TZug z = board->GetZug();
    EXPECT_EQ(z.Castling, 1);
    // The king's move costs White both rights, not just the short one it used.
    EXPECT_EQ(z.CastlingRights, CastleBlackShort | CastleBlackLong);
    const TRedudebrett b = board->GetStellung();
    EXPECT_EQ(b[Cell("f1")], Rook);
    EXPECT_EQ(b[Cell("h1")], Empty);
    EXPECT_EQ(b[Cell("g1")], King);
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("f1")), rook));
    // A bare square has no black pixel, so a count of zero for colour 0 shows that nothing of the
    // rook is left on h1.
    EXPECT_EQ(CountColor(SquareImage(*board, Cell("h1")), 0), 0);

    // Black answers by moving the h8 rook: its short right goes.
    Drag(Cell("h8"), Cell("h5"));
    z = board->GetZug();
    EXPECT_EQ(z.Castling, 0);
    EXPECT_EQ(z.CastlingRights, CastleBlackLong);
    EXPECT_EQ(z.SideToMove, 1);
}

TEST_F(BoardTest, BlackTakesEnPassant) {
    SetPosition({{"e1", King}, {"e8", -King}, {"e4", Pawn}, {"d4", -Pawn}}, -1);
    TZug z = board->GetZug();
    // The piece placement cannot tell that White has just played e2-e4, so the passed square e3 is
    // put into the move record: read it, change one field, write it back.
    z.EnPassantCell = static_cast<std::int8_t>(Cell("e3"));
    board->SetZug(z);
    // e4 is occupied from the start, so its bare picture has to come from a second, empty board.
    const QImage emptyE4 = [&] {
        TBrett other;
        other.SetStellung(EmptyBoard);
        other.RedrawAll();
        return SquareImage(other, Cell("e4"));
    }();
    Drag(Cell("d4"), Cell("e3"));
    z = board->GetZug();
    EXPECT_EQ(z.EnPassantTaken, Cell("e4"));
    // Captured describes the target square, and e3 was empty. The pawn taken is reported by its
    // cell in EnPassantTaken instead.
    EXPECT_EQ(z.Captured, 0);
    EXPECT_EQ(z.EnPassantCell, 0);
    EXPECT_EQ(z.SideToMove, 1);
    EXPECT_EQ(board->GetStellung()[Cell("e4")], Empty);
    EXPECT_EQ(board->GetStellung()[Cell("e3")], -Pawn);
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("e4")), emptyE4));
}

TEST_F(BoardTest, PromotionPieceIsStoredByTheOwnerAfterTheMove) {
    SetPosition({{"e1", King}, {"a8", -King}, {"e7", Pawn}, {"d1", Queen}}, 1);
    const QImage queen = SquareImage(*board, Cell("d1"));  // d1 and e8 are light
    // This handler replaces the fixture's, so it has to count movesDone itself. It runs when the
    // position already has the pawn on its target, which is why it can look up z.To there.
    board->OnMoveDone = [this](TBrett* sender) {
        ++movesDone;
        const TZug z = sender->GetZug();
        if (sender->GetStellung()[z.To] == Pawn && RankOfCell(z.To) == 8) {
            sender->SetSquare(z.To, Queen);
            sender->RedrawSquare(z.To);
        }
    };
    Drag(Cell("e7"), Cell("e8"));
    EXPECT_EQ(movesDone, 1);
    EXPECT_EQ(board->GetZug().Promotion, 0);  // the board leaves it to the owner
    EXPECT_EQ(board->GetStellung()[Cell("e8")], Queen);
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("e8")), queen));
}

TEST_F(BoardTest, SuggestionCompletesAPlainClickButNotACtrlClick) {
    board->SetZugVorschlagen(true);
    // FrameColor has red in its low byte, while QImage pixels have it in the high one, so the
    // frame is read back as 0xFF0000 once the mask has removed alpha.
    board->FrameColor = 0x0000FF;  // red
    std::vector<int> asked;
    // The handler answers through the reference and leaves it alone for other cells. g1 and f3
    // suggest each other, so a click on either end can complete the same move.
    board->OnMovePart = [&](TBrett*, std::uint8_t cell, std::uint8_t& suggestion) {
        asked.push_back(cell);
        if (cell == Cell("g1")) suggestion = static_cast<std::uint8_t>(Cell("f3"));
        if (cell == Cell("f3")) suggestion = static_cast<std::uint8_t>(Cell("g1"));
    };
    // Ctrl click on the knight: the suggestion is framed, nothing is played.
    Press(Centre(Cell("g1")), Qt::ControlModifier);
    EXPECT_EQ(SquareImage(*board, Cell("f3")).pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    Release(Centre(Cell("g1")), Qt::ControlModifier);
    EXPECT_TRUE(tried.empty());
    // Releasing the button also takes the frame off f3 again.
    EXPECT_NE(SquareImage(*board, Cell("f3")).pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(board->GetStellung()[Cell("g1")], Knight);

    // A plain click on the knight plays g1-f3.
    Click(Cell("g1"));
    EXPECT_EQ(tried, (Tried{{Cell("g1"), Cell("f3")}}));
    EXPECT_EQ(board->GetStellung()[Cell("f3")], Knight);

    // A plain click on an empty target plays the suggested piece there.
    tried.clear();
    // SetStellung restores the pieces but not the turn. The knight move left Black to move, so
    // SideToMove is set back, or the next click would find the wrong side to play.
    board->SetStellung(StartBoard);
    TZug z = board->GetZug();
    z.SideToMove = 1;
    board->SetZug(z);
    board->RedrawAll();
    Click(Cell("f3"));
    // The pair still runs from g1 to f3 although f3 was clicked: the suggested cell becomes the
    // origin because the piece stands there.
    EXPECT_EQ(tried, (Tried{{Cell("g1"), Cell("f3")}}));
    EXPECT_EQ(asked.front(), Cell("g1"));
}

// The move record of moves the game shows on the board (the board's position
// still holds the position before the move).
TEST_F(BoardTest, ExecuteMoveFillsTheMoveRecord) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> pieces;
        int side;
        const char *from, *to;
        // Expected values: castling is 1 for short and 2 for long, enPassant is the square passed
        // over, taken is the cell of a pawn captured en passant, and captured is the piece on the
        // target.
        int castling, rights, enPassant, taken, captured;
    };
    // Rights start at 30: 2 and 4 for White short and long, 8 and 16 for Black. A white king move
    // leaves 24, the a1 rook's move 26, and h1xh8 clears both 2 and 8, leaving 20. They follow the
    // move alone; rows without kings or rooks keep 30.
    const Case cases[] = {
        {"white short", {{"e1", King}, {"h1", Rook}}, 1, "e1", "g1", 1, 24, 0, 0, 0},
        {"white long", {{"e1", King}, {"a1", Rook}}, 1, "e1", "c1", 2, 24, 0, 0, 0},
        {"black short", {{"e8", -King}, {"h8", -Rook}}, -1, "e8", "g8", 1, 6, 0, 0, 0},
        {"black long", {{"e8", -King}, {"a8", -Rook}}, -1, "e8", "c8", 2, 6, 0, 0, 0},
        {"king step", {{"e1", King}}, 1, "e1", "f2", 0, 24, 0, 0, 0},
        {"rook a1", {{"a1", Rook}}, 1, "a1", "a5", 0, 26, 0, 0, 0},
        {"rook h8 taken", {{"h1", Rook}, {"h8", -Rook}}, 1, "h1", "h8", 0, 20, 0, 0, -Rook},
        {"black pawn double", {{"c7", -Pawn}}, -1, "c7", "c5", 0, 30, Cell("c6"), 0, 0},
        {"white pawn en passant",
         {{"d5", Pawn}, {"e5", -Pawn}},
         1,
         "d5",
         "e6",
         0,
         30,
         0,
         Cell("e5"),
         0},
        {"white pawn capture",
         {{"d5", Pawn}, {"e6", -Knight}},
         1,
         "d5",
         "e6",
         0,
         30,
         0,
         0,
         -Knight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One board serves every row, so position, side and rights are set anew before each move.
        SetPosition(c.pieces, c.side, CastleAll);
        board->ExecuteMove(Cell(c.from), Cell(c.to), 0, false);
        const TZug z = board->GetZug();
        EXPECT_EQ(z.From, Cell(c.from));
        EXPECT_EQ(z.To, Cell(c.to));
        EXPECT_EQ(z.Castling, c.castling);
        EXPECT_EQ(z.CastlingRights, c.rights);
        EXPECT_EQ(z.EnPassantCell, c.enPassant);
        EXPECT_EQ(z.EnPassantTaken, c.taken);
        EXPECT_EQ(z.Captured, c.captured);
        EXPECT_EQ(z.SideToMove, -c.side);
    }
    EXPECT_EQ(movesDone, 0);  // only moves by mouse report OnMoveDone
}

// The longer axis moves 4 pixels a step and is limited by its distance. A shorter axis gets a
// proportional step and a limit one above its distance, so it cannot finish first: for 64 by 32
// pixels, 16 steps of 4 reach 64 while 16 steps of 2 reach 32, still below 33. On a diagonal both
// axes are equal and neither gets the extra pixel.
TEST(AnimationSteps, FollowTheLongerDistance) {
    struct Case {
        int dx, dy;
        TAnimationSteps expected;
    };
    const int g = 32;
    const Case cases[] = {
        {2 * g, 0, {4, 0, 64, 1}},    {-3 * g, 0, {-4, 0, 96, 1}},  {0, -g, {0, -4, 1, 32}},
        {g, g, {4, 4, 32, 32}},       {-2 * g, g, {-4, 2, 64, 33}},  // knight: two files, one rank
        {g, -2 * g, {2, -4, 33, 64}},                                // knight: one file, two ranks
    };
    for (const Case& c : cases) {
        const TAnimationSteps s = AnimationStepsFor(c.dx, c.dy);
        EXPECT_EQ(s.XStep, c.expected.XStep) << c.dx << "," << c.dy;
        EXPECT_EQ(s.YStep, c.expected.YStep) << c.dx << "," << c.dy;
        EXPECT_EQ(s.LimitX, c.expected.LimitX) << c.dx << "," << c.dy;
        EXPECT_EQ(s.LimitY, c.expected.LimitY) << c.dx << "," << c.dy;
    }
}

TEST_F(BoardTest, AnimatedMoveEndsWithThePieceOnItsTarget) {
    // The moving knight starts on dark g1 and ends on light f3, so its own picture is no use for
    // comparison; b1 shows the same piece on the right shade.
    const QImage knight = SquareImage(*board, Cell("b1"));     // b1 and f3 are light
    const QImage emptyDark = SquareImage(*board, Cell("d4"));  // as g1 and g3
    board->SetAnimation(1);
    // The position is changed through the pointer first, so ExecuteMove starts with the knight
    // already stored on f3 and g1 already empty.
    TRedudebrett& b = *board->StellungPtr();
    b[Cell("f3")] = Knight;
    b[Cell("g1")] = Empty;
    board->ExecuteMove(Cell("g1"), Cell("f3"), 0, false);
    // The checks follow the call directly, so the animation must have run to its end inside
    // ExecuteMove and left the board enabled.
    EXPECT_TRUE(board->isEnabled());
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("f3")), knight));
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("g1")), emptyDark));
    // Nothing is left behind on the squares the piece passed.
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("g3")), emptyDark));
    // f2 still holds its pawn, so only a corner pixel is checked, where the dark square's colour
    // shows.
    EXPECT_EQ(SquareImage(*board, Cell("f2")).pixel(0, 0) & 0xFFFFFF, 0xC0C0C0u);
}
