// The position set-up on a started main window (offscreen, 2D view): the
// positions OK refuses, the start record of a valid one with the castling
// rights its kings and rooks allow, the piece buttons (a right click
// deselects, a ninth pawn springs back) and the side buttons of a network
// game.
#include "app/panels/positionsetup.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "game/state.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using SetupTest = GameTest;

// A board of the given pieces ("Ke1", "ke8": upper case White).
TRedudebrett Board(std::initializer_list<const char*> pieces) {
    // The place of the letter in the string is the piece's value, the question mark filling 0 for
    // an empty square: P is 1, R 2, up to K 6. Thus "ke8" puts -6 on e8. The letter must be one of
    // these six, and the order must match the program's own piece values.
    TRedudebrett b = EmptyBoard;
    for (const char* p : pieces) {
        const int kind = int(std::string("?PRBNQK").find(char(std::toupper(p[0]))));
        b[std::size_t(Cell(p + 1))] = std::isupper(p[0]) ? kind : -kind;
    }
    return b;
}

// The helpers call the window's click handlers directly, so each first puts the button into the
// state a real click would give it.
class SetupWindowTest : public SetupTest {
public:
    void Enter() {
        // The answer is queued only when a running game makes the question come up; otherwise it
        // would be left over for some later question.
        if (game::GameActive) services.Answers.push_back(TAnswer::Yes);
        window->bSetPos->SetPressed(true);
        window->bSetPosClick();
        ASSERT_TRUE(window->pSetFigures->isVisible());
        ASSERT_TRUE(SetupActive);
    }
    // The whole board is replaced at once, past the piece buttons and their limits, so that
    // impossible positions can reach the OK check too.
    void Ok(const TRedudebrett& board, bool whiteToMove) {
        window->Brett2D().SetStellung(board);
        (whiteToMove ? window->btWeiss : window->btSchwarz)->SetDown(true);
        window->bSetPosOkClick();
    }
    // The handler may let the button spring back, so the tests read Down() after this call to see
    // whether the piece was accepted.
    void Choose(TSpeedButton* button) {
        button->SetDown(true);
        window->bSetFigureClick(button);
    }
};

TEST(SetupCastling, EachRightNeedsItsKingAndRookAtHome) {
    struct TRow {
        std::initializer_list<const char*> Pieces;
        std::uint8_t Rights;
    };
    // A right needs a king and a rook of the same colour on their home squares. With the king on
    // f1 both white rooks count for nothing, a black rook on h1 gives White no right, and neither
    // does a bishop or queen in the corner.
    const TRow rows[] = {
        {{"Ke1", "Rh1", "ke8"}, CastleWhiteShort},
        {{"Ke1", "Ra1", "Rh1", "ke8", "ra8", "rh8"}, CastleAll},
        {{"Kf1", "Ra1", "Rh1", "ke8", "rh8"}, CastleBlackShort},
        {{"Ke1", "Rg1", "ke8", "ra8"}, CastleBlackLong},
        {{"Ke1", "rh1", "ke8", "Ra8"}, 0},
        {{"Ke1", "Bh1", "Qa1", "ke7"}, 0},
    };
    for (const TRow& r : rows) EXPECT_EQ(SetupCastlingRights(Board(r.Pieces)), r.Rights);
}

TEST_F(SetupWindowTest, OkKeepsTheSetUpForPositionsThatCannotBe) {
    const std::initializer_list<const char*> rows[] = {
        {"Ke1", "Kd1", "ke8"},         // two white kings
        {"Ke1", "Qd1"},                // no black king
        {"Ke1", "ke8", "Qe7", "Rh1"},  // Black not to move, in check
    };
    for (const auto& pieces : rows) {
        // From the second row on, the set-up is still open from the refusal before, so this also
        // shows that it can be entered again.
        Enter();
        // Cleared after entering, so the one notice counted below comes from OK.
        services.Notices.clear();
        Ok(Board(pieces), true);
        ASSERT_EQ(services.Notices.size(), 1u);
        EXPECT_EQ(services.Notices[0],
                  "Situation not possible! Please check if there are two kings on the board and "
                  "the king of the side which does not move next is not checked!");
        EXPECT_TRUE(window->bSetPos->Pressed());
        EXPECT_TRUE(window->pSetFigures->isVisible());
        EXPECT_TRUE(window->Brett2D().SetupMode());
    }
}

TEST_F(SetupWindowTest, AValidPositionStartsAGameWithTheRightsItsPiecesAllow) {
    // After this move Black is to move, so the White to move found later must come from the set-up
    // and not from the old game.
    PlayLine({"e2e4"});
    Enter();  // ends the running game
    ASSERT_EQ(services.Questions.size(), 1u);
    EXPECT_EQ(services.Questions[0], "End active game?");
    EXPECT_EQ(window->Brett2D().GetStellung(), EmptyBoard);
    // The rook on a2 is off its home square, which leaves White only the short right. Black has
    // its king and the h8 rook, so the record must read "Kk".
    const TRedudebrett board = Board({"Ke1", "Rh1", "Ra2", "ke8", "rh8", "pd7"});
    Ok(board, true);
    EXPECT_TRUE(services.Notices.empty());
    EXPECT_TRUE(window->pSetFigures->isHidden());
    EXPECT_FALSE(window->bSetPos->Pressed());
    EXPECT_FALSE(SetupActive);
    TComputerPlayer& p = GamePlayer();
    EXPECT_EQ(p.GameBoard, board);
    EXPECT_EQ(p.SideToMove, 1);
    EXPECT_EQ(game::SideIndex, 0);
    EXPECT_EQ(p.WhiteKingCell, Cell("e1"));
    EXPECT_EQ(p.MoveCounters[std::size_t(Cell("e1"))], 0);
    EXPECT_EQ(p.MoveCounters[std::size_t(Cell("h1"))], 0);
    // The counters carry the castling rights: 0 on e1 and h1 lets king and rook castle, while a
    // value on a1 rules out the long side, though that square is empty here.
    EXPECT_NE(p.MoveCounters[std::size_t(Cell("a1"))], 0);
    EXPECT_TRUE(game::SendGameStateNext);
    QString pgn;
    window->Notation().GetPGNText(pgn);
    EXPECT_NE(pgn.indexOf("4k2r/3p4/8/8/8/8/R7/4K2R w Kk - 0 1"), -1) << pgn.toStdString();
    EXPECT_EQ(Plies(*window), 0);
    // King e1 and rook h1 castle short.
    EXPECT_TRUE(Play("e1", "g1"));
    EXPECT_EQ(p.GameBoard[std::size_t(Cell("f1"))], Rook);
}

TEST_F(SetupWindowTest, PieceButtonsChooseARightClickDeselectsAndANinthPawnSpringsBack) {
    Enter();
    Choose(window->bSetWD);
    EXPECT_EQ(SetupPiece, Queen);
    EXPECT_TRUE(SetupTouched);
    EXPECT_EQ(window->Brett2D().HeldPiece(), Queen);
    // With the queen still held, the right button must drop the choice: no piece is held
    // afterwards and every piece button is up.
    window->Brett2DMouseDown(int(TMouseButton::mbRight), 10, 10);
    EXPECT_EQ(SetupPiece, 0);
    EXPECT_EQ(window->Brett2D().HeldPiece(), 0);
    for (TSpeedButton* b : SetUpButtons) EXPECT_FALSE(b->Down()) << b->objectName().toStdString();

    TRedudebrett eight = Board({"Ke1", "ke8"});
    // The loop relies on the squares of a rank having consecutive numbers, so a2 to h2 gives
    // exactly eight pawns, the most a side may have.
    for (int c = Cell("a2"); c <= Cell("h2"); ++c) eight[std::size_t(c)] = Pawn;
    window->Brett2D().SetStellung(eight);
    Choose(window->bSetWB);
    EXPECT_FALSE(window->bSetWB->Down());
    EXPECT_EQ(SetupPiece, 0);
    // The limit is counted for each colour, so White's eight pawns do not stop a black one.
    Choose(window->bSetSB);  // Black has none yet
    EXPECT_TRUE(window->bSetSB->Down());
    EXPECT_EQ(SetupPiece, -Pawn);
    Choose(window->bSetWK);  // a second white king neither
    EXPECT_FALSE(window->bSetWK->Down());

    // Cancel: a normal new game.
    window->bSetPosCancelClick();
    EXPECT_TRUE(window->pSetFigures->isHidden());
    EXPECT_FALSE(SetupActive);
    EXPECT_EQ(SetupPiece, 0);
    EXPECT_EQ(GamePlayer().GameBoard, StartBoard);
}

TEST_F(SetupWindowTest, InANetworkGameTheSideToMoveIsFixed) {
    game::NetworkGame = true;
    for (int side : {1, -1}) {
        SCOPED_TRACE(side);
        GamePlayer().SideToMove = std::int16_t(side);
        // SideIndex and SideToMove have to name the same side: 1 goes with index 0, -1 with index
        // 1.
        game::SideIndex = side == 1 ? 0 : 1;
        Enter();
        TSpeedButton* mine = side == 1 ? window->btWeiss : window->btSchwarz;
        TSpeedButton* other = side == 1 ? window->btSchwarz : window->btWeiss;
        EXPECT_TRUE(mine->Down());
        EXPECT_TRUE(mine->isEnabled());
        EXPECT_FALSE(other->isEnabled());
        window->bSetPosCancelClick();
    }
    // The peer to move: set-up is refused.
    game::Players[0].IsRemote = true;
    game::SideIndex = 0;
    window->bSetPos->SetPressed(true);
    // Enter() can't be used here, since it expects the panel to open. The refusal shows in the
    // button springing back.
    window->bSetPosClick();
    EXPECT_FALSE(window->bSetPos->Pressed());
    // The flag belongs to the game's global state and not to the window, so the test sets it back
    // itself.
    game::NetworkGame = false;
}

}  // namespace
