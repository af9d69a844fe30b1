// Whole games in the 2D view through the 2D board's move handler and the
// per-frame update: mate, stalemate, castling, en passant and promotion.
#include <functional>

#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "game/host/fakemainwindow.h"
#include "game/messages.h"
#include "game/moves.h"
#include "game/state.h"
#include "game_fixture.h"

using namespace game;

namespace {

// Plays complete games from move lists and checks what each leaves behind. Each entry pairs its
// moves and prepared promotion answers with a check that looks at the player's board, the
// notation, the window and two recording kings. The first test feeds the moves through the 2D
// board and runs a frame after each, since the frame update completes the turn. The other tests
// call PlayMove directly, to separate a trial move from a real one and to show that a refused move
// leaves the state alone.
struct TScriptedGame {
    const char* Name;
    std::vector<const char*> Moves;
    std::vector<int> PromotionAnswers;
    std::function<void(GameTest&, FakeMainWindow&, const TRecordingFigur& whiteKing,
                       const TRecordingFigur& blackKing)>
        Check;
};

// The record is zeroed first, so if the notation has no current move the test fails but the caller
// still reads defined values.
TZug LastZug(FakeMainWindow& w) {
    TZug z{};
    EXPECT_TRUE(w.Notation().GetCurrentZug(z));
    return z;
}

const std::vector<TScriptedGame>& ScriptedGames() {
    // Built once, on the first call, and kept for the rest of the run, so the returned reference
    // stays valid.
    static const std::vector<TScriptedGame> games = {
        {"FoolsMate",
         {"f2f3", "e7e5", "g2g4", "d8h4"},
         {},
         [](GameTest&, FakeMainWindow& w, const TRecordingFigur& wk, const TRecordingFigur& bk) {
             EXPECT_TRUE(GamePlayer().MatedFlag);
             EXPECT_TRUE(w.MessageLabelVisible(TMessageLabelId::Message));
             EXPECT_EQ(w.Labels[TMessageLabelId::Message].Last.Caption, "White is checkmate!");
             // Comparing the whole vector also proves that each king was animated exactly once:
             // the mated white king with 4, the black king with 7.
             EXPECT_EQ(wk.Animations, std::vector<int>{4});
             EXPECT_EQ(bk.Animations, std::vector<int>{7});
         }},
        {"Stalemate",
         {"e2e3", "a7a5", "d1h5", "a8a6", "h5a5", "h7h5", "h2h4", "a6h6", "a5c7", "f7f6", "c7d7",
          "e8f7", "d7b7", "d8d3", "b7b8", "d3h7", "b8c8", "f7g6", "c8e6"},
         {},
         [](GameTest&, FakeMainWindow& w, const TRecordingFigur& wk, const TRecordingFigur& bk) {
             // The flag is set for a draw as well as for mate, so only the caption and the kings'
             // missing animations tell the two apart.
             EXPECT_TRUE(GamePlayer().MatedFlag);
             EXPECT_EQ(w.Labels[TMessageLabelId::Message].Last.Caption, "The game is a draw!");
             EXPECT_TRUE(wk.Animations.empty());
             EXPECT_TRUE(bk.Animations.empty());
         }},
        {"ShortCastling",
         {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1"},
         {},
         [](GameTest&, FakeMainWindow& w, const TRecordingFigur&, const TRecordingFigur&) {
             const TRedudebrett& b = GamePlayer().GameBoard;
             EXPECT_EQ(b[26], Rook);
             EXPECT_EQ(b[27], King);
             EXPECT_EQ(b[28], Empty);
             const TZug z = LastZug(w);
             EXPECT_EQ(z.Castling, 1);
             // Castling takes both of White's rights away in the record of that very move; Black's
             // stay.
             EXPECT_EQ(z.CastlingRights, CastleBlackShort | CastleBlackLong);
             EXPECT_EQ(w.Brett2D().GetStellung()[26], Rook);
         }},
        {"EnPassant",
         {"e2e4", "a7a6", "e4e5", "d7d5", "e5d6"},
         {},
         [](GameTest&, FakeMainWindow& w, const TRecordingFigur&, const TRecordingFigur&) {
             const TRedudebrett& b = GamePlayer().GameBoard;
             EXPECT_EQ(b[64], Empty);  // d5
             EXPECT_EQ(b[74], Pawn);   // d6
             EXPECT_EQ(w.Brett2D().GetStellung()[64], Empty);
             const TZug z = LastZug(w);
             // The taken pawn's cell differs from the target cell: the capturing pawn lands on 74
             // while the pawn it takes stood on 64.
             EXPECT_EQ(z.EnPassantTaken, 64);
             EXPECT_EQ(z.EnPassantCell, 0);  // a capture passes no cell
             EXPECT_EQ(z.Captured, -Pawn);
         }},
        {"PromotionToKnight",
         {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "c8b7", "a6b7", "b8c6", "b7a8"},
         {4},
         [](GameTest&, FakeMainWindow& w, const TRecordingFigur&, const TRecordingFigur&) {
             EXPECT_EQ(GamePlayer().GameBoard[91], Knight);
             EXPECT_EQ(CurrentMove.Promotion, Knight);
             EXPECT_EQ(LastZug(w).Promotion, Knight);
             EXPECT_EQ(w.PromotionDialogs, 1);
         }},
        {"PromotionDialogClosed",
         {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "c8b7", "a6b7", "b8c6", "b7a8"},
         {0},
         [](GameTest&, FakeMainWindow& w, const TRecordingFigur&, const TRecordingFigur&) {
             // The answer 0 stands for a dialog closed without a choice, and the pawn then becomes
             // a queen.
             EXPECT_EQ(GamePlayer().GameBoard[91], Queen);
             // The queen that is played is the queen that is recorded.
             EXPECT_EQ(CurrentMove.Promotion, Queen);
             EXPECT_EQ(LastZug(w).Promotion, Queen);
         }},
    };
    return games;
}

}  // namespace

TEST_F(GameTest, ScriptedGames) {
    for (const TScriptedGame& g : ScriptedGames()) {
        SCOPED_TRACE(g.Name);
        NewGame();
        // Two recording kings replace the scene's figures, both on the e file: row 7 is White's
        // home rank and row 0 Black's.
        Figures.clear();
        auto white = std::make_unique<TRecordingFigur>(TBoardPos{4, 7}, 5, 1);
        auto black = std::make_unique<TRecordingFigur>(TBoardPos{4, 0}, 5, -1);
        // Taken before ownership moves into Figures. Moving a unique_ptr leaves the object where
        // it is, so these references hold until Figures is cleared, which is why the check runs
        // before that.
        const TRecordingFigur& wk = *white;
        const TRecordingFigur& bk = *black;
        Figures.push_back(std::move(white));
        Figures.push_back(std::move(black));
        window->PromotionAnswers.assign(g.PromotionAnswers.begin(), g.PromotionAnswers.end());
        // The window is shared by the games in this loop, so the dialog count has to start again
        // for each.
        window->PromotionDialogs = 0;
        for (const char* move : g.Moves) {
            ASSERT_TRUE(window->Board2DMoveTry(move)) << move;
            Frame();
        }
        g.Check(*this, *window, wk, bk);
        EXPECT_EQ(NotationMoves(), int(g.Moves.size()));
        Figures.clear();
    }
}

TEST_F(GameTest, PromotionDialogOpensForTheRealCallOnly) {
    ASSERT_TRUE(Play({"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "c8b7", "a6b7", "b8c6"}));
    window->PromotionAnswers = {3};
    // With the third argument true the move is only tried: it is reported as legal, but no dialog
    // opens and the prepared answer 3 is still there for the real call.
    EXPECT_TRUE(PlayMove(82, 91, true, AskPromotion));
    EXPECT_EQ(window->PromotionDialogs, 0);
    EXPECT_EQ(GamePlayer().GameBoard[82], Pawn);  // the test left the position
    EXPECT_TRUE(PlayMove(82, 91, false, AskPromotion));
    EXPECT_EQ(window->PromotionDialogs, 1);
    EXPECT_EQ(GamePlayer().GameBoard[91], Bishop);
}

TEST_F(GameTest, IllegalMovesChangeNothing) {
    const TRedudebrett before = GamePlayer().GameBoard;
    // Cells are numbered by tens, with a1 at 21 and h8 at 98. This is a pawn move of three ranks;
    // the next two calls use -1 and 120, which lie outside the board.
    EXPECT_FALSE(PlayMove(35, 65, false, AskPromotion));  // e2e5
    EXPECT_FALSE(PlayMove(-1, 35, false, AskPromotion));
    EXPECT_FALSE(PlayMove(35, 120, false, AskPromotion));
    EXPECT_EQ(GamePlayer().GameBoard, before);
    EXPECT_EQ(NotationMoves(), 0);
    EXPECT_FALSE(SideSwitched);
}
