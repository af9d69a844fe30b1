// Position set-up on the board: placing and removing the chosen piece within
// the limits, moving and removing pieces, the validity test and the owner's
// check boxes.

#include "board_fixture.h"

namespace {

class SetupTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        window = std::make_unique<QWidget>();
        board->setParent(window.get());
        validBox = new TSetupCheckBox(window.get());
        validBox->Tag = 1;
        shortBox = new TSetupCheckBox(window.get());
        shortBox->Tag = 5;
        plainBox = new QCheckBox(window.get());  // another class: never touched
        plainBox->setEnabled(true);
        board->SetSetupState(&setup);
        // Entering the set-up, as the main window does.
        setup.SetupActive = true;
        board->ClearPosition();
        board->SetSetupMode(true);
    }
    void TearDown() override {
        board->setParent(nullptr);
        window.reset();
        BoardTest::TearDown();
    }
    void Choose(int piece) {
        setup.SetupPiece = static_cast<std::int8_t>(piece);
        setup.SetupTouched = piece != 0;
        board->SetHeldPiece(static_cast<std::int8_t>(piece));
    }

    std::unique_ptr<QWidget> window;
    TBoardSetupState setup;
    TSetupCheckBox* validBox = nullptr;
    TSetupCheckBox* shortBox = nullptr;
    QCheckBox* plainBox = nullptr;
};

}  // namespace

TEST_F(SetupTest, EnteringClearsBoardAndCastlingState) {
    EXPECT_EQ(board->GetStellung(), EmptyBoard);
    EXPECT_EQ(board->GetZug().CastlingRights, 0);
    EXPECT_EQ(board->GetZug().EnPassantCell, 0);
}

TEST_F(SetupTest, PlacesPawnsUpToEightAndRemovesThemAgain) {
    Choose(Pawn);
    MoveTo(QPoint(100, 100), Qt::NoModifier, Qt::NoButton);
    EXPECT_FALSE(setup.SetupTouched);  // the board showed the piece
    EXPECT_EQ(board->PieceInHand(), Pawn);
    for (const char* sq : {"a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2"}) Click(Cell(sq));
    EXPECT_EQ(board->CountPieces(Pawn), 8);
    Click(Cell("a3"));  // no ninth pawn
    EXPECT_EQ(board->CountPieces(Pawn), 8);
    EXPECT_EQ(board->GetStellung()[Cell("a3")], Empty);

    // With eight pawns the choice can place none, so it cannot remove one either;
    // a pawn less, and clicking a pawn with the chosen pawn removes it.
    board->SetSquare(Cell("h2"), Empty);
    Click(Cell("a2"));
    EXPECT_EQ(board->GetStellung()[Cell("a2")], Empty);
    // Ctrl with the left button empties any square.
    Choose(Knight);
    Click(Cell("b2"), Qt::ControlModifier);
    EXPECT_EQ(board->GetStellung()[Cell("b2")], Empty);
    Click(Cell("b2"));
    EXPECT_EQ(board->GetStellung()[Cell("b2")], Knight);
    EXPECT_GT(CountColor(SquareImage(*board, Cell("b2")), 0), 0);
    EXPECT_EQ(tried.size(), 0u);
}

TEST_F(SetupTest, PlacementUpdatesTheOwnersCheckBoxes) {
    Choose(King);
    Click(Cell("e1"));
    Click(Cell("d1"));  // a second white king is refused
    EXPECT_EQ(board->CountPieces(King), 1);
    EXPECT_FALSE(validBox->isEnabled());  // no black king yet
    Choose(-King);
    Click(Cell("e8"));
    EXPECT_TRUE(validBox->isEnabled());
    EXPECT_FALSE(shortBox->isChecked());
    Choose(Rook);
    Click(Cell("h1"));
    EXPECT_TRUE(shortBox->isChecked());
    Choose(Pawn);
    Click(Cell("a8"));  // a pawn on the last rank makes the position invalid
    EXPECT_FALSE(validBox->isEnabled());
    Click(Cell("a8"));  // removed again
    EXPECT_TRUE(validBox->isEnabled());
    EXPECT_TRUE(plainBox->isEnabled());
    EXPECT_FALSE(plainBox->isChecked());

    // A non-zero Tag on the board counts every set-up as valid.
    board->Tag = 1;
    Click(Cell("a8"));
    EXPECT_TRUE(validBox->isEnabled());
}

TEST_F(SetupTest, PiecesMoveAndLeaveTheBoard) {
    board->SetSquare(Cell("e1"), King);
    board->SetSquare(Cell("c6"), -Knight);
    board->RedrawAll();
    const QImage knight = SquareImage(*board, Cell("c6"));  // c6 and e6 are light
    const QImage empty = SquareImage(*board, Cell("e6"));
    // Any piece can be picked up; the board itself moves it.
    Drag(Cell("c6"), Cell("e6"));
    EXPECT_EQ(board->GetStellung()[Cell("e6")], -Knight);
    EXPECT_EQ(board->GetStellung()[Cell("c6")], Empty);
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("e6")), knight));
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("c6")), empty));
    EXPECT_EQ(movesDone, 0);     // no OnMoveDone in set-up mode
    EXPECT_TRUE(tried.empty());  // nor a question to the owner

    // Released outside the board: the owner clears the held piece and the
    // board removes the piece from its square.
    board->OnMouseUp = [](TBrett* sender, TMouseButton, TShiftState, int x, int y) {
        if (x < 0 || y < 0 || x >= sender->width() || y >= sender->height())
            sender->SetHeldPiece(0);
    };
    const QPoint outside = Centre(Cell("e6")) + QPoint(400, 0);
    Press(Centre(Cell("e6")));
    MoveTo(outside);
    Release(outside);
    EXPECT_EQ(board->GetStellung()[Cell("e6")], Empty);
    EXPECT_TRUE(SameImage(SquareImage(*board, Cell("e6")), empty));

    // A press on an empty square removes nothing, not even a piece that now
    // stands where the last one was lifted.
    board->SetSquare(Cell("e6"), -Knight);
    board->RedrawAll();
    Click(Cell("d4"));
    EXPECT_EQ(board->GetStellung()[Cell("e6")], -Knight);
    EXPECT_EQ(board->GetStellung()[Cell("e1")], King);
}

TEST(SetupLimits, CanPlacePiece) {
    EnsureApplication();
    struct Case {
        int piece, onBoard;
        bool expected;
    };
    const Case cases[] = {{Pawn, 7, true},    {Pawn, 8, false},   {-Pawn, 8, false},
                          {King, 0, true},    {King, 1, false},   {-King, 1, false},
                          {Queen, 9, true},   {Queen, 10, false}, {-Knight, 9, true},
                          {Bishop, 10, false}};
    for (const Case& c : cases) {
        TBrett board;
        TRedudebrett b = EmptyBoard;
        for (int i = 0; i < c.onBoard; ++i) b[SquareToCell(16 + i)] = c.piece;
        board.SetStellung(b);
        EXPECT_EQ(board.CountPieces(c.piece), c.onBoard);
        EXPECT_EQ(board.CanPlacePiece(c.piece), c.expected) << c.piece << " with " << c.onBoard;
    }
}

TEST(SetupLimits, IsSetupValid) {
    EnsureApplication();
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> pieces;
        int side;
        bool expected;
    };
    const Case cases[] = {
        {"two kings", {{"e1", King}, {"e8", -King}}, 1, true},
        {"no black king", {{"e1", King}}, 1, false},
        {"two black kings", {{"e1", King}, {"e8", -King}, {"a8", -King}}, 1, false},
        {"white pawn on a8", {{"e1", King}, {"e8", -King}, {"a8", Pawn}}, 1, false},
        {"black pawn on h1", {{"e1", King}, {"e8", -King}, {"h1", -Pawn}}, 1, false},
        {"side not to move in check by a rook",
         {{"e1", King}, {"e8", -King}, {"e4", Rook}},
         1,
         false},
        {"side to move in check is fine", {{"e1", King}, {"e8", -King}, {"e4", Rook}}, -1, true},
        {"rook check blocked", {{"e1", King}, {"e8", -King}, {"e4", Rook}, {"e6", -Pawn}}, 1, true},
        {"bishop check", {{"e1", King}, {"e8", -King}, {"b5", Bishop}}, 1, false},
        {"knight check", {{"e1", King}, {"e8", -King}, {"f6", Knight}}, 1, false},
        {"white pawn checks black king", {{"e1", King}, {"e8", -King}, {"d7", Pawn}}, 1, false},
        {"white pawn straight ahead", {{"e1", King}, {"e8", -King}, {"e7", Pawn}}, 1, true},
        {"black pawn checks white king", {{"e1", King}, {"e8", -King}, {"f2", -Pawn}}, -1, false},
        {"kings side by side", {{"e4", King}, {"e5", -King}}, 1, false},
        {"queen check from afar", {{"a1", King}, {"h8", -King}, {"b2", Queen}}, 1, false},
    };
    for (const Case& c : cases) {
        TBrett board;
        TRedudebrett b = EmptyBoard;
        for (const auto& [sq, piece] : c.pieces) b[Cell(sq)] = piece;
        board.SetStellung(b);
        TZug z;
        z.SideToMove = static_cast<std::int8_t>(c.side);
        board.SetZug(z);
        EXPECT_EQ(board.IsSetupValid(), c.expected) << c.name;
    }
}

TEST(SetupLimits, PieceCountsPerSide) {
    EnsureApplication();
    // White's pieces besides the king on a1; Black (to move) has its king on h8.
    auto valid = [](std::vector<std::pair<int, int>> pieces) {
        TBrett board;
        TRedudebrett b = EmptyBoard;
        b[Cell("a1")] = King;
        b[Cell("h8")] = -King;
        int s = 8;
        for (const auto& [piece, n] : pieces)
            for (int i = 0; i < n; ++i, ++s) b[SquareToCell(s)] = piece;
        board.SetStellung(b);
        TZug z;
        z.SideToMove = -1;
        board.SetZug(z);
        return board.IsSetupValid();
    };
    struct Case {
        int pawns, queens, rooks, bishops, knights;
        bool expected;
    };
    const Case cases[] = {
        {8, 1, 2, 2, 2, true},                            // sixteen pieces
        {7, 2, 3, 3, 3, false},                           // nineteen, every kind within its limit
        {0, 9, 0, 0, 0, true},  {0, 10, 0, 0, 0, false},  // queens + pawns <= 9
        {8, 2, 0, 0, 0, false}, {2, 0, 8, 0, 0, true},   {3, 0, 8, 0, 0, false},
        {0, 0, 0, 10, 0, true}, {0, 0, 0, 11, 0, false}, {0, 0, 0, 0, 11, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valid({{Pawn, c.pawns},
                         {Queen, c.queens},
                         {Rook, c.rooks},
                         {Bishop, c.bishops},
                         {Knight, c.knights}}),
                  c.expected)
            << c.pawns << " " << c.queens << " " << c.rooks << " " << c.bishops << " " << c.knights;
}
