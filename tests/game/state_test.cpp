// The game state's reset, the hand-over of the turn and the record of a move
// in the notation.
#include "chess/board2d/brett.h"
#include "chess/fen.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "game/board3d.h"
#include "game/host/fakemainwindow.h"
#include "game/moves.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"
#include "game_fixture.h"

using namespace game;

// Tests the state that surrounds a game: what a reset restores, how a turn is handed over, which
// sides are played locally, which castling rights a recorded move carries, and when the game
// objects count as ready. A hand-over has two steps: NextPlayer flips SideIndex and leaves
// SideSwitched set, and the following frame changes the player's side to move and clears the flag.
// Tests that play several moves therefore need both calls between moves. Many values are globals,
// so the tests spoil or clear them before the call they check.
TEST_F(GameTest, ResetGameStateOwnPart) {
    ASSERT_TRUE(Play({"e2e4", "e7e5"}));
    for (auto& row : CapturedRows)
        for (auto& slot : row) slot = TCapturedSlot{7, 9};
    WhiteTimeUsed = BlackTimeUsed = 0.01;
    ClockRunning = true;
    window->SetButtonDown(TButton::SetPos, true);
    window->SetButtonVisible(TButton::Stop, true);
    window->SetupPanelVisible = true;
    window->Brett2D().SetHeldPiece(-3);
    window->Brett2D().SetSetupMode(true);
    window->EngineLogExists = true;
    const int clears = window->SetupChoiceClears;
    // Leaves a hand-over pending with no frame after it, so that the reset has one to discard.
    NextPlayer();

    ResetGameState();

    // A row's 16 slots in order: eight pawns, two rooks, two knights, two bishops, the king and
    // the queen. Knights are kind 3 and bishops kind 2, so the numbers don't simply rise.
    const std::uint8_t kinds[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 3, 3, 2, 2, 5, 4};
    for (const auto& row : CapturedRows)
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(row[std::size_t(i)].Kind, kinds[i]) << i;
            // An index of -1 marks a slot with no captured figure in it.
            EXPECT_EQ(row[std::size_t(i)].FigureIndex, -1) << i;
        }
    EXPECT_EQ(window->ClockTexts[0], "00:00:00");
    EXPECT_EQ(window->ClockTexts[1], "00:00:00");
    EXPECT_FALSE(ClockRunning);
    EXPECT_EQ(WhiteTimeUsed, 0.0);
    EXPECT_EQ(window->SetupChoiceClears, clears + 1);
    EXPECT_EQ(window->Brett2D().HeldPiece(), 0);
    EXPECT_FALSE(window->Brett2D().SetupMode());
    EXPECT_FALSE(window->ButtonDown(TButton::SetPos));
    EXPECT_FALSE(window->ButtonVisible(TButton::Stop));
    EXPECT_FALSE(window->SetupPanelVisible);
    EXPECT_EQ(window->EngineLogClears, 1);
    EXPECT_EQ(GamePlayer().GameBoard, StartBoard);
    EXPECT_EQ(SideIndex, 0);
    EXPECT_FALSE(SideSwitched);  // a pending hand-over belongs to the old game
    EXPECT_EQ(GamePlayer().SideToMove, 1);
}

TEST_F(GameTest, NextPlayerTwiceBeforeAFrameFlipsOnce) {
    EXPECT_EQ(SideIndex, 0);
    NextPlayer();
    // While the first hand-over is pending, the second call has no effect. If it flipped again,
    // SideIndex would be back at 0 and the move would pass to nobody.
    NextPlayer();
    EXPECT_EQ(SideIndex, 1);
    Frame();
    EXPECT_EQ(GamePlayer().SideToMove, -1);
    EXPECT_FALSE(SideSwitched);
    NextPlayer();
    EXPECT_EQ(SideIndex, 0);
}

TEST_F(GameTest, LocalHumanSide) {
    Players[1].IsRemote = true;
    Players[0].IsComputer = false;
    EXPECT_TRUE(IsLocalHumanSide(1));
    EXPECT_FALSE(IsLocalHumanSide(-1));
    // Side 1 is looked up in Players[0] and side -1 in Players[1]; 0 is neither side and has to
    // give false.
    EXPECT_FALSE(IsLocalHumanSide(0));
    Players[0].IsComputer = true;
    EXPECT_FALSE(IsLocalHumanSide(1));
}

TEST_F(GameTest, CastlingRightsOfTheRecordedMove) {
    struct TRow {
        const char* Name;
        std::vector<std::pair<int, int>> Moves;  // the rights after the last one
        std::uint8_t Rights;
    };
    // Kings and rooks at home, a pawn each, a white bishop on b2.
    const char* fen = "r3k2r/p7/8/8/8/8/PB6/R3K2R w KQkq - 0 1";
    // Moves are pairs of cells, a1 being 21 and h8 98. In the fourth row the bishop goes from b2
    // (32) to h8 (98) and takes the rook there, so Black loses the short right without having
    // moved.
    const TRow rows[] = {
        {"a quiet first move keeps the start rights", {{31, 41}}, CastleAll},
        {"a king's first move clears both", {{25, 26}}, CastleBlackShort | CastleBlackLong},
        {"the rook leaving a1", {{21, 22}}, CastleWhiteShort | CastleBlackShort | CastleBlackLong},
        {"a rook taken on h8", {{32, 98}}, CastleWhiteShort | CastleWhiteLong | CastleBlackLong},
        {"a king's move after a move", {{31, 41}, {95, 96}}, CastleWhiteShort | CastleWhiteLong},
        {"the rook leaving h8 after a move",
         {{21, 22}, {98, 97}},
         CastleWhiteShort | CastleBlackLong},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        NewGame();
        TRedudebrett board;
        TZug state;
        std::uint16_t number = 1;
        ASSERT_TRUE(FENToBoard(fen, board, state, number));
        // The position goes to two places: the player, which plays the moves, and the notation,
        // whose record is read at the end.
        GamePlayer().SetPositionFromBoard(board, state);
        window->Notation().SetStartPosition(board, state, 1);
        for (auto [from, to] : row.Moves) {
            ASSERT_TRUE(PlayMove(from, to, false, AskPromotion)) << from << "-" << to;
            // PlayMove doesn't pass the turn. Without the hand-over and the frame, the second move
            // of a row, which is Black's, would come while White is still to move.
            NextPlayer();
            Frame();
        }
        TZug z{};
        ASSERT_TRUE(window->Notation().GetCurrentZug(z));
        EXPECT_EQ(z.CastlingRights, row.Rights);
    }
}

TEST_F(GameTest, GameObjectsWithoutADevice) {
    struct TRow {
        std::uint8_t SetW, SetS;
        bool AnimMD2Down, UseStatic, UseAnim, PhysicsOn;
    };
    // Physics follows the switch for the kind of figures in use. Sets 6 and 7 are both animated,
    // so UseODEStatic alone isn't enough in the third row; in the fifth row AnimMD2 is up and the
    // same switch is.
    const TRow rows[] = {
        {0, 0, true, true, false, true},  // static sets: either switch
        {0, 6, true, false, true, true},
        {6, 7, true, true, false, false},  // animated: UseODEAnim
        {6, 7, true, false, true, true},
        {6, 7, false, true, false, true},  // animations off
        {11, 7, true, false, false, false},
    };
    for (const TRow& r : rows) {
        GameOptions.SetFigW = r.SetW;
        GameOptions.SetFigS = r.SetS;
        GameOptions.UseODEStatic = r.UseStatic;
        GameOptions.UseODEAnim = r.UseAnim;
        GameOptions.Environment = 3;
        window->SetButtonDown(TButton::AnimMD2, r.AnimMD2Down);
        // Cleared in each row, so that a true value afterwards comes from this call and not from
        // the row before.
        GameObjectsReady = false;
        ASSERT_TRUE(CreateGameObjects());
        EXPECT_TRUE(GameObjectsReady);
        EXPECT_EQ(GameOptions.PhysicsOn, r.PhysicsOn) << int(r.SetW) << "/" << int(r.SetS);
        EXPECT_EQ(window->SceneChooserIndex, 3);
        EXPECT_TRUE(Figures.empty());
    }
    // A failing step: a message box, and the objects are not ready.
    GameOptions.TexBrett = 13;
    GameObjectsReady = false;
    EXPECT_FALSE(CreateGameObjects());
    EXPECT_FALSE(GameObjectsReady);
    EXPECT_EQ(window->Messages.back(), "Error in CreateGameObjects");
    // The options are global, so the value that made the step fail is put back.
    GameOptions.TexBrett = 0;
}
