// The 3D move input with synthetic hit lists on the null-device engine:
// which hit counts, picking up and dropping (moves, refusals, captures),
// the set-up placement and the gating of clicks.
#include <initializer_list>
#include <string>

#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "engine3d/objects/sprites.h"
#include "engine3d/objects/terrain.h"
#include "figure_fixture.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/frame.h"
#include "game/input3d.h"
#include "game/messages.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/vcl/vclcontrols.h"

using namespace game;

namespace {

class Input3DTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        // A surface two cells wider than the board, the board at grid cell
        // (1, 1): hits carry grid cells, the input reads squares.
        engine->RemoveObject(9, BoardTerrain);
        BoardTerrain = engine->AddTerrain("", D3DVECTOR{-2.7f, 0, -2.7f}, 10, 10, 0.54f, 0.54f, 1,
                                          1, false, 5);
        ASSERT_GE(BoardTerrain, 0);
        BoardLayout.CellOffset = TPos{1, 1};
        BoardLayout.SquareRect = BoardSurface()->GetCellRect(TPos{1, 1});
        WriteStaticModels();
        AddAllFigures();
        ASSERT_TRUE(ChangePieceSet(0, 1, true));
        ASSERT_TRUE(ChangePieceSet(0, -1, true));
        GameOptions.SetFigW = GameOptions.SetFigS = 0;
        GameOptions.UseOpenLib = false;
        Players[0] = TPlayerInfo{"White"};
        Players[1] = TPlayerInfo{"Black"};
        ResetGameState();
        MouseState = TMouseState{};
        MouseState.LeftDown = true;
        vcl::SetMessageBeepHandler([this] { ++beeps; });
    }
    void TearDown() override {
        vcl::SetMessageBeepHandler(nullptr);
        MouseState = TMouseState{};
        FigureTest::TearDown();
    }

    static TCollisionInfo BoardHit(int x, int y, float distance) {
        TCollisionInfo h;
        h.Info.Kind = 9;
        h.Info.Index = BoardTerrain;
        h.CellU = float(x + BoardLayout.CellOffset.X);
        h.CellV = float(y + BoardLayout.CellOffset.Y);
        h.Distance = distance;
        return h;
    }
    static TCollisionInfo FigureHit(const TFigur& f, float distance) {
        TCollisionInfo h;
        std::uint8_t kind = 0;
        h.Info.Index = f.GetModel(kind);
        h.Info.Kind = kind;
        h.Distance = distance;
        return h;
    }
    // A click on the board square alone.
    static void ClickSquare(int x, int y) { OnPickResult({BoardHit(x, y, 10.0f)}); }
    TFigur& At(int x, int y) {
        const int i = FindFigureAt({x, y}).Index;
        EXPECT_GE(i, 0) << x << "," << y;
        return *Figures.at(std::size_t(i));
    }
    int Cell(const char* square) { return TComputerPlayer::SquareNameToCell(square); }
    int NotationMoves() {
        int n = 0;
        const TVariante* line = window->Notation().RootLine();
        for (const TBaum* node = line ? line->first : nullptr; node; node = node->next) ++n;
        return n;
    }
    std::string CenterMessage() {
        if (!TEngine::IsValidSlot(&engine->Sprites, CenterMessageId)) return "";
        auto* text = dynamic_cast<TScreenText*>(engine->Sprites[std::size_t(CenterMessageId)]);
        return text ? text->TextInfo.Text : "";
    }

    int beeps = 0;
};

}  // namespace

// A board hit on e2 picks the pawn up; a board hit on e4 plays the move: the
// position, the notation, the turn and the figure on e4. The terrain hit's
// grid cell is read in board coordinates after the surface's offset.
TEST_F(Input3DTest, PickAndDropPlaysTheMove) {
    TFigur& pawn = At(4, 6);
    ClickSquare(4, 6);
    EXPECT_EQ(HeldFigure, pawn.Index);
    EXPECT_EQ(PieceCursorMode, 1);
    EXPECT_EQ(window->ScreenCursor, CursorHand2);

    ClickSquare(4, 4);
    const TComputerPlayer& p = GamePlayer();
    EXPECT_EQ(p.GameBoard[std::size_t(Cell("E4"))], Pawn);
    EXPECT_EQ(p.GameBoard[std::size_t(Cell("E2"))], Empty);
    EXPECT_EQ(NotationMoves(), 1);
    EXPECT_TRUE(SideSwitched);
    EXPECT_EQ(SideIndex, 1);
    EXPECT_EQ(pawn.GetBoardPos(), (TBoardPos{4, 4}));
    EXPECT_EQ(FindFigureAt({4, 4}).Index, pawn.Index);
    EXPECT_EQ(PieceCursorMode, 0);
    EXPECT_EQ(HeldFigure, -1);
    EXPECT_EQ(window->ScreenCursor, CursorHand1);
    EXPECT_EQ(beeps, 0);
}

// The move is tried first and played second: only the real move asks for
// the promotion piece, and the piece asked for stands on the last rank.
TEST_F(Input3DTest, PromotionIsAskedOnceByTheRealMove) {
    TComputerPlayer& p = GamePlayer();
    // White's b-pawn on b7, Black's b-pawn and knight beside the board.
    for (const TBoardPos sq : {TBoardPos{1, 1}, TBoardPos{1, 0}}) {
        TFigur& f = At(sq.X, sq.Y);
        f.SetBoardPos({-1, -1});
        f.SetOnBoard(false);
    }
    At(1, 6).SetBoardPos({1, 1});
    p.GameBoard[std::size_t(Cell("B2"))] = Empty;
    p.GameBoard[std::size_t(Cell("B8"))] = Empty;
    p.GameBoard[std::size_t(Cell("B7"))] = Pawn;
    window->PromotionAnswers = {Knight};
    ClickSquare(1, 1);
    ClickSquare(1, 0);
    EXPECT_EQ(window->PromotionDialogs, 1);
    EXPECT_EQ(p.GameBoard[std::size_t(Cell("B8"))], Knight);
    EXPECT_EQ(SideIndex, 1);
}

// With a figure held, an enemy model in front of a square that the held
// figure can reach lets the board square win; in front of another square
// the enemy's own square wins (a capture). A figure hit behind the nearest
// hit is no figure hit.
TEST_F(Input3DTest, EnemyModelInFrontOfTheBoard) {
    struct Case {
        TBoardPos behind;  // the board square hit behind the enemy model
        const char* to;
        bool capture;
        const char* why;
    };
    const Case cases[] = {
        {{4, 3}, "E5", false, "e5 is a target of the e4 pawn: the board wins"},
        {{5, 2}, "D5", true, "f6 is no target: the enemy's square d5 wins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ResetGameState();
        window->Notation().NewGame();
        for (auto& f : Figures) {
            f->SetBoardPos(f->HomeCell);
            f->SetOnBoard(true);
        }
        // 1. e4 d5 through the input, each followed by the turn start.
        ClickSquare(4, 6);
        ClickSquare(4, 4);
        UpdateGameFrame();
        ClickSquare(3, 1);
        ClickSquare(3, 3);
        UpdateGameFrame();
        ASSERT_EQ(SideIndex, 0);
        ASSERT_EQ(GamePlayer().SideToMove, 1);
        TFigur& pawn = At(4, 4);
        TFigur& enemy = At(3, 3);
        ClickSquare(4, 4);
        ASSERT_EQ(HeldFigure, pawn.Index);
        // The held pawn's own model nearest is skipped; the enemy is level
        // with the nearest hit.
        OnPickResult({FigureHit(enemy, 5.0f), FigureHit(pawn, 5.0f),
                      BoardHit(c.behind.X, c.behind.Y, 6.0f)});
        const TComputerPlayer& p = GamePlayer();
        EXPECT_EQ(p.GameBoard[std::size_t(Cell(c.to))], Pawn);
        EXPECT_EQ(p.GameBoard[std::size_t(Cell("E4"))], Empty);
        EXPECT_EQ(NotationMoves(), 3);
        // The captured pawn goes to its row, the mover stands on d5.
        EXPECT_EQ(enemy.GetOnBoard(), !c.capture);
        EXPECT_EQ(enemy.GetBoardPos(), (c.capture ? TBoardPos{-1, -1} : TBoardPos{3, 3}));
        EXPECT_EQ(FindFigureAt({3, 3}).Index, c.capture ? pawn.Index : enemy.Index);
    }
}

// Drops that play nothing: the figure goes back to its square; an illegal
// square and a click beside the board say "Invalid move" with a beep, the
// figure's own square is silent.
TEST_F(Input3DTest, RefusedDropsPutThePieceBack) {
    struct Case {
        std::vector<TCollisionInfo> hits;
        bool message;
        const char* why;
    };
    const TCollisionInfo nothing{};  // a hit of no figure and no board
    const Case cases[] = {
        {{BoardHit(4, 3, 10)}, true, "e5 is no legal target"},
        {{nothing}, true, "no square"},
        {{BoardHit(4, 6, 10)}, false, "its own square"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        beeps = 0;
        CenterMessageId = -1;
        const TRedudebrett before = GamePlayer().GameBoard;
        TFigur& pawn = At(4, 6);
        ClickSquare(4, 6);
        ASSERT_EQ(HeldFigure, pawn.Index);
        OnPickResult(c.hits);
        EXPECT_EQ(GamePlayer().GameBoard, before);
        EXPECT_EQ(pawn.GetBoardPos(), (TBoardPos{4, 6}));
        EXPECT_EQ(SideIndex, 0);
        EXPECT_EQ(PieceCursorMode, 0);
        EXPECT_EQ(beeps, c.message ? 1 : 0);
        EXPECT_EQ(CenterMessage(), c.message ? "Invalid move" : "");
    }
}

// Nothing is picked up while the computer or the opponent moves, the game
// waits, a suggestion is shown, a computer calculates, or with the right
// button (the camera's).
TEST_F(Input3DTest, ClicksAreRefusedWhileOthersDecide) {
    struct Case {
        void (*arrange)(FakeMainWindow&);
        const char* why;
    };
    const Case cases[] = {
        {[](FakeMainWindow&) { Players[0].IsComputer = true; }, "a computer plays White"},
        {[](FakeMainWindow&) { Players[0].IsRemote = true; }, "the network opponent plays White"},
        {[](FakeMainWindow&) { WaitingState = true; }, "the game waits"},
        {[](FakeMainWindow& w) { w.Buttons[TButton::Suggest].Down = true; }, "a suggestion"},
        {[](FakeMainWindow& w) {
             Players[0].EngineIndex = 0;
             w.Engines.resize(1);
             w.Engines[0].Running = w.Engines[0].Thinking = true;
         },
         "an outside engine calculates"},
        {[](FakeMainWindow&) { MouseState.RightDown = true; }, "the right button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Players[0] = TPlayerInfo{"White"};
        WaitingState = false;
        window->Buttons[TButton::Suggest].Down = false;
        window->Engines.clear();
        MouseState.RightDown = false;
        c.arrange(*window);
        ClickSquare(4, 6);
        EXPECT_EQ(HeldFigure, -1);
        EXPECT_EQ(PieceCursorMode, 0);
    }
    WaitingState = false;
    Players[0] = TPlayerInfo{"White"};
}

// Set-up placement and removal keep GameBoard, the king cells and ply 0's
// material exactly as the same position rebuilt has them; an occupied
// square leaves the piece in the hand.
TEST_F(Input3DTest, SetupPlacementKeepsTheBoardCounted) {
    window->Buttons[TButton::SetPos].Down = true;
    TComputerPlayer& p = GamePlayer();
    window->Brett2D().SetStellung(p.GameBoard);
    auto expectCounted = [&](const char* step) {
        SCOPED_TRACE(step);
        TComputerPlayer rebuilt;
        rebuilt.ResetGameState();
        TZug state{};
        state.SideToMove = std::int8_t(p.EngineSide);
        rebuilt.SetPositionFromBoard(p.GameBoard, state);
        EXPECT_EQ(p.PieceMaterial[0], rebuilt.PieceMaterial[0]);
        EXPECT_EQ(p.MaterialBalance[0], rebuilt.MaterialBalance[0]);
        EXPECT_EQ(p.WhiteKingCell, rebuilt.WhiteKingCell);
        EXPECT_EQ(p.BlackKingCell, rebuilt.BlackKingCell);
        for (const char* square : {"E2", "E5", "E1", "E3", "D8", "D4"})
            EXPECT_EQ(window->Brett2D().GetStellung()[std::size_t(Cell(square))],
                      p.GameBoard[std::size_t(Cell(square))])
                << square;
    };
    // A pawn from e2 to e5: the pawn's button shows while it is held.
    ClickSquare(4, 6);
    EXPECT_TRUE(window->SetupButtonsDown[0]);
    EXPECT_EQ(p.GameBoard[std::size_t(Cell("E2"))], Empty);
    expectCounted("e2 picked up");
    ClickSquare(4, 3);
    EXPECT_EQ(p.GameBoard[std::size_t(Cell("E5"))], Pawn);
    EXPECT_FALSE(window->SetupButtonsDown[0]);
    expectCounted("pawn on e5");

    // The white king onto an occupied square stays in the hand, then goes to e3.
    TFigur& king = At(4, 7);
    ClickSquare(4, 7);
    EXPECT_TRUE(window->SetupButtonsDown[5]);
    ClickSquare(3, 6);
    EXPECT_EQ(HeldFigure, king.Index);
    EXPECT_EQ(p.GameBoard[std::size_t(Cell("D2"))], Pawn);
    ClickSquare(4, 5);
    EXPECT_EQ(HeldFigure, -1);
    EXPECT_EQ(p.WhiteKingCell, Cell("E3"));
    expectCounted("king on e3");

    // Black's queen off the board with the middle button.
    ClickSquare(3, 0);
    MouseState.LeftDown = false;
    MouseState.MiddleDown = true;
    ClickSquare(3, 0);
    EXPECT_EQ(p.GameBoard[std::size_t(Cell("D8"))], Empty);
    expectCounted("black queen removed");
    EXPECT_EQ(HeldFigure, -1);
    EXPECT_FALSE(window->SetupButtonsDown[10]);
    TFigur& queen = *Figures.at(std::size_t(FindFigureAt({-1, -1}).Index));
    EXPECT_EQ(queen.GetKind(), 4);
    EXPECT_FALSE(queen.GetOnBoard());

    // Taken from its row and dropped beside the board again: the board stays.
    const TRedudebrett before = p.GameBoard;
    TCollisionInfo row{};
    std::uint8_t kind = 0;
    row.Info.Index = queen.GetModel(kind);
    row.Info.Kind = kind;
    OnPickResult({row});
    EXPECT_EQ(HeldFigure, queen.Index);
    OnPickResult({row});
    EXPECT_EQ(HeldFigure, -1);
    EXPECT_EQ(p.GameBoard, before);
    expectCounted("black queen back in its row");

    // Placed from the row on d4.
    OnPickResult({row});
    MouseState.LeftDown = true;
    MouseState.MiddleDown = false;
    ClickSquare(3, 4);
    EXPECT_EQ(p.GameBoard[std::size_t(Cell("D4"))], -Queen);
    EXPECT_TRUE(queen.GetOnBoard());
    expectCounted("black queen on d4");
}
