// The figures on the board's squares on the null-device engine: placing a
// position, the travel styles, take-back in both views and the captured rows.
#include "board3d_fixture.h"
#include "game_fixture.h"

#include "chess/board2d/brett.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/sprites.h"
#include "engine3d/objects/terrain.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/handlers.h"
#include "game/input3d.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/physics.h"
#include "game/piecesets.h"
#include "game/state.h"

using namespace game;

namespace {

float Distance(const D3DVECTOR& a, const D3DVECTOR& b) {
    const TD3DVector d = TD3DVector(a) - TD3DVector(b);
    return D3DXVec3Length(&d);
}

int Cell(const char* square) {
    return (square[1] - '1') * 10 + 21 + (square[0] - 'a');
}

}  // namespace

// The cell and board coordinates convert both ways over the whole board.
TEST_F(Board3DTest, CellsAndBoardCoordinatesConvert) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int cell = BoardPosToCell(x, y);
            EXPECT_EQ(CellToBoardPos(cell), (TBoardPos{x, y}));
        }
    EXPECT_EQ(CellToBoardPos(Cell("a8")), (TBoardPos{0, 0}));
    EXPECT_EQ(CellToBoardPos(Cell("h1")), (TBoardPos{7, 7}));
}

// A position with three white queens takes the queen and two pawns from the
// row; the pawns get queen models. A king or pawn more than the row holds,
// and a queen once no pawn is left, stay off the board.
TEST_F(Board3DTest, PutFigureOnCellTakesPromotedPawnsForExtraQueens) {
    CaptureAll();
    for (const char* sq : {"d1", "a3", "h3"})
        ASSERT_TRUE(PutFigureOnCell(Cell(sq), 5, false)) << sq;
    const std::int32_t queenModel = FindKindModelResource(1, 4);
    ASSERT_GE(queenModel, 0);
    int queens = 0, pawns = 0;
    for (const char* sq : {"d1", "a3", "h3"}) {
        const TFigureInfo info = FindFigureAt(CellToBoardPos(Cell(sq)));
        ASSERT_GE(info.Index, 0) << sq;
        const TFigur& f = *Figures[std::size_t(info.Index)];
        EXPECT_TRUE(f.GetOnBoard());
        EXPECT_EQ(f.GetKind(), 4) << sq;
        EXPECT_EQ(f.MeshObject()->GetModelIndex(), queenModel) << sq;
        EXPECT_LT(Distance(f.GetPosition(),
                           SquareCentre(CellToBoardPos(Cell(sq)).X, CellToBoardPos(Cell(sq)).Y)),
                  1e-4f);
        (f.StartKind == 4 ? queens : pawns) += 1;
    }
    EXPECT_EQ(queens, 1);
    EXPECT_EQ(pawns, 2);

    ASSERT_TRUE(PutFigureOnCell(Cell("e1"), 6, false));
    EXPECT_FALSE(PutFigureOnCell(Cell("e2"), 6, false));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(PutFigureOnCell(Cell("a4") + i, 1, false));
    EXPECT_FALSE(PutFigureOnCell(Cell("a5"), 1, false));
    EXPECT_FALSE(PutFigureOnCell(Cell("b5"), 5, false));
    EXPECT_TRUE(PutFigureOnCell(Cell("b5"), -5, false));
}

// With PickUp the figure goes into the hand, off the board.
TEST_F(Board3DTest, PutFigureOnCellPicksUp) {
    CaptureAll();
    ASSERT_TRUE(PutFigureOnCell(Cell("e4"), -4, true));
    ASSERT_GE(HeldFigure, 0);
    const TFigur& f = *Figures[std::size_t(HeldFigure)];
    EXPECT_EQ(f.GetKind(), 3);
    EXPECT_EQ(f.GetColor(), -1);
    EXPECT_FALSE(f.GetOnBoard());
}

// The slot positions: pawns in the inner line, the others 0.6 further out,
// the white row beside file a and the black one beside file h, from the far
// edge of row 0 one square a step; a wider board model and the margin push
// them out.
TEST_F(Board3DTest, CapturedSlotPositions) {
    const TRect2D& r = BoardLayout.SquareRect;
    const float w = r.MaxX - r.MinX;
    struct Case {
        int Slot, Colour;
        std::uint8_t Kind;
        float X, Z;
    };
    const float left = r.MinX - 0.3f, right = r.MaxX + 7 * w + 0.3f;
    const Case cases[] = {
        {0, 1, 0, left, r.MaxY},
        {7, 1, 0, left, r.MaxY - 7 * w},
        {7, 0, 0, right, r.MaxY - 7 * w},
        {8, 1, 1, left - 0.6f, r.MaxY},
        {15, 0, 4, right + 0.6f, r.MaxY - 7 * w},
        {-1, 1, 0, left, r.MaxY + w},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 p;
        CapturedSlotPosition(c.Slot, c.Colour, c.Kind, p);
        EXPECT_NEAR(p.x, c.X, 1e-4f) << c.Slot << " " << c.Colour;
        EXPECT_NEAR(p.z, c.Z, 1e-4f) << c.Slot << " " << c.Colour;
        // Nothing under the rows: the floor.
        EXPECT_FLOAT_EQ(p.y, GroundLevel);
    }

    CapturedRowMargin = 0.5f;
    FigureScaleFactor = 2.0f;
    D3DXVECTOR3 p;
    CapturedSlotPosition(9, 0, 3, p);
    EXPECT_NEAR(p.x, right + 0.5f + 1.2f, 1e-4f);
    EXPECT_NEAR(p.z, r.MaxY - w, 1e-4f);

    // A table under the rows gives their height.
    CapturedRowMargin = 0;
    ASSERT_GE(engine->AddTerrain("", D3DVECTOR{-6, -1, -6}, 4, 4, 3, 3, 1, 1, false, 5), 0);
    CapturedSlotPosition(0, 1, 0, p);
    EXPECT_NEAR(p.y, -1.0f, 1e-3f);
}

// The travel styles as one table: where the figure starts, the top of its
// arc and where it ends. Style 4 chooses by the piece and the move height.
TEST_F(Board3DTest, TravelStyles) {
    GameOptions.Scale = 1.4f;
    struct Case {
        const char* Name;
        const char* From;
        const char* To;
        std::uint8_t Style;
        int MoveHeight;
        float ApexAbove;  // -1: one leg, no apex
    };
    const Case cases[] = {
        {"glide", "b1", "b3", 0, 10, -1},
        {"lifted arc", "b1", "b3", 1, 5, 0.5f},
        {"knight's jump", "b1", "c3", 2, 10, 2.8f},
        {"physics arc", "b1", "c3", 3, 0, 2.5f * 1.4f},
        {"knight, height 10", "b1", "c3", 4, 10, 2.8f},
        {"knight, height 0", "b1", "c3", 4, 0, -1},
        {"pawn, height 10", "a2", "a4", 4, 10, 1.0f},
        {"pawn, height 0", "a2", "a4", 4, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetFigures();
        window->Zughoehe = c.MoveHeight;
        const TBoardPos from = CellToBoardPos(Cell(c.From));
        const TBoardPos to = CellToBoardPos(Cell(c.To));
        TFigur& f = *Figures[std::size_t(FindFigureAt(from).Index)];
        const TD3DVector start = f.GetPosition();
        ASSERT_LT(Distance(start, SquareCentre(from.X, from.Y)), 1e-4f);
        // The first wait shows the first leg's target; the figures step in
        // every pass of the wait.
        std::vector<TD3DVector> targets;
        window->OnProcessMessages = [&] {
            if (targets.empty() || Distance(targets.back(), f.MoveRecord.TargetPos) > 1e-5f)
                targets.push_back(f.MoveRecord.TargetPos);
            Step(1, 0.05);
        };
        TFigureMove m{};
        m.From = std::int16_t(Cell(c.From));
        m.To = std::int16_t(Cell(c.To));
        m.Style = c.Style;
        AnimateFigureMove(m, true);
        window->OnProcessMessages = nullptr;
        const TD3DVector end = SquareCentre(to.X, to.Y);
        EXPECT_LT(Distance(f.GetPosition(), end), 1e-4f);
        EXPECT_EQ(f.GetBoardPos(), to);
        EXPECT_FALSE(f.IsMoving());
        if (c.ApexAbove < 0) {
            ASSERT_EQ(targets.size(), 1u);
        } else {
            ASSERT_EQ(targets.size(), 2u);
            const TD3DVector apex = targets[0];
            EXPECT_NEAR(apex.y - start.y, c.ApexAbove, 1e-4f);
            EXPECT_NEAR(apex.x, (start.x + end.x) / 2, 1e-4f);
            EXPECT_NEAR(apex.z, (start.z + end.z) / 2, 1e-4f);
        }
        EXPECT_LT(Distance(targets.back(), end), 1e-4f);
    }
}

// With the 3D view off the mover stands on its target at once and only the
// captured figure (en passant: the passed pawn) goes to the row.
TEST_F(Board3DTest, MoveWithoutThe3DViewPlacesAtOnce) {
    GameOptions.GrafikMode = false;
    TFigur& pawn = At("e2");
    pawn.SetBoardPos(CellToBoardPos(Cell("e5")));
    TFigur& victim = At("d7");
    victim.SetBoardPos(CellToBoardPos(Cell("d5")));
    TFigureMove m{};
    m.From = std::int16_t(Cell("e5"));
    m.To = std::int16_t(Cell("d6"));
    m.Captured = 1;
    m.EnPassant = Cell("d5");
    AnimateFigureMove(m, false);
    EXPECT_EQ(pawn.GetBoardPos(), CellToBoardPos(Cell("d6")));
    EXPECT_TRUE(pawn.GetOnBoard());
    EXPECT_FALSE(victim.GetOnBoard());
    EXPECT_EQ(victim.GetBoardPos(), (TBoardPos{-1, -1}));
    EXPECT_EQ(CapturedRows[1][0].FigureIndex, victim.Index);
}

// Taking back O-O and an en-passant capture restores the figures and the
// captured rows; the 2D board gets the rook and the taken pawn back (its
// mover follows when the caller shows GameBoard again).
TEST_F(Board3DTest, TakeBackOfCastlingAndEnPassant) {
    struct Case {
        const char* Name;
        const char* Fen;
        const char* Move;
        const char* Restored[2];  // squares of the 2D board as before the move
    };
    const Case cases[] = {
        {"O-O", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", {"h1", "f1"}},
        {"e.p.", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", {"d5", nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUpPosition(c.Fen);
        const TRedudebrett before = GamePlayer().GameBoard;
        std::vector<std::pair<int, TBoardPos>> standing;
        for (auto& f : Figures)
            if (f->GetOnBoard()) standing.emplace_back(f->Index, f->GetBoardPos());
        const int entry = PlayMove(c.Move);
        ASSERT_GE(entry, 0);
        int offBoard = 0;
        for (auto& f : Figures) offBoard += f->GetOnBoard() ? 0 : 1;

        ApplyMoveToViews(entry, true);
        GamePlayer().EngineUnmakeMove(entry);
        EXPECT_EQ(GamePlayer().GameBoard, before);
        for (const auto& [index, pos] : standing) {
            const TFigur& f = *Figures[std::size_t(index)];
            EXPECT_TRUE(f.GetOnBoard()) << index;
            EXPECT_EQ(f.GetBoardPos(), pos) << index;
            EXPECT_LT(Distance(f.GetPosition(), SquareCentre(pos.X, pos.Y)), 1e-4f) << index;
        }
        int held = 0;
        for (const auto& row : CapturedRows)
            for (const auto& slot : row)
                if (slot.FigureIndex >= 0) {
                    ++held;
                    EXPECT_FALSE(Figures[std::size_t(slot.FigureIndex)]->GetOnBoard());
                }
        EXPECT_EQ(held, int(Figures.size() - standing.size()));
        EXPECT_GE(offBoard, held);
        const TRedudebrett shown = window->Brett2D().GetStellung();
        for (const char* sq : c.Restored)
            if (sq) { EXPECT_EQ(shown[std::size_t(Cell(sq))], before[std::size_t(Cell(sq))]) << sq; }
    }
}

// A figure placed twice holds one slot; a full row keeps the rest in its
// overflow, and every captured figure can come back.
TEST_F(Board3DTest, CapturedFiguresHoldOneSlotAndAllReturn) {
    TFigur& knight = At("b1");
    PlaceCapturedFigure(knight.Index);
    PlaceCapturedFigure(knight.Index);
    int held = 0;
    for (const auto& slot : CapturedRows[0]) held += slot.FigureIndex == knight.Index;
    EXPECT_EQ(held, 1);
    EXPECT_EQ(CapturedRows[0][10].FigureIndex, knight.Index);

    // Sixteen white figures fill the row; three promoted pawns more (as
    // the position builder meets them) go to the overflow.
    CaptureAll();
    std::vector<int> white;
    for (auto& f : Figures)
        if (f->GetColor() == 1) white.push_back(f->Index);
    for (const auto& slot : CapturedRows[0]) EXPECT_GE(slot.FigureIndex, 0);
    EXPECT_TRUE(CapturedOverflow[0].empty());

    // Every white figure comes back by its code, then none is left.
    const int codes[16] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 4, 4, 3, 3, 5, 6};
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(PutFigureOnCell(21 + i % 8 + (i / 8) * 10, codes[i], false)) << i;
    for (const auto& slot : CapturedRows[0]) EXPECT_EQ(slot.FigureIndex, -1);
    for (const int i : white) EXPECT_TRUE(Figures[std::size_t(i)]->GetOnBoard()) << i;
    EXPECT_FALSE(PutFigureOnCell(Cell("a5"), 1, false));
}

// A row with no free slot for a figure keeps it in the overflow at the
// position of slot -1; PutFigureOnCell and the take-back find it there.
TEST_F(Board3DTest, FullRowKeepsTheFigureInItsOverflow) {
    for (auto& row : CapturedRows)
        for (auto& slot : row) slot.FigureIndex = 99;  // taken by no figure
    TFigur& rook = At("a1");
    PlaceCapturedFigure(rook.Index);
    ASSERT_EQ(CapturedOverflow[0].size(), 1u);
    EXPECT_EQ(CapturedOverflow[0][0], rook.Index);
    D3DXVECTOR3 expected;
    CapturedSlotPosition(-1, 1, 1, expected);
    EXPECT_LT(Distance(rook.GetPosition(), expected), 1e-4f);
    PlaceCapturedFigure(rook.Index);
    EXPECT_EQ(CapturedOverflow[0].size(), 1u);

    ASSERT_TRUE(PutFigureOnCell(Cell("d4"), 2, false));
    EXPECT_TRUE(CapturedOverflow[0].empty());
    EXPECT_EQ(rook.GetBoardPos(), CellToBoardPos(Cell("d4")));
    EXPECT_TRUE(rook.GetOnBoard());

    ArrangeCapturedFigures();
}

// Pushed within the middle third of its square a figure is only turned
// upright; further out it goes back to the centre; All puts every one back.
TEST_F(Board3DTest, SnapFiguresToSquares) {
    const TRect2D& r = BoardLayout.SquareRect;
    const float w = r.MaxX - r.MinX;
    struct Case {
        float Dx;
        bool All;
        bool BackOnCentre;
    };
    const Case cases[] = {
        {0.1f * w, false, false}, {0.3f * w, false, true}, {0.1f * w, true, true}};
    for (const Case& c : cases) {
        TFigur& f = At("e2");
        f.SetBoardPos(CellToBoardPos(Cell("e2")));
        const TD3DVector centre = f.GetPosition();
        f.SetRotation(TD3DVector(0.5f, 0, 0));
        f.SetPosition(centre + TD3DVector(c.Dx, 0, 0));
        SnapFiguresToSquares(c.All);
        EXPECT_NEAR(f.Rotation.x, f.RestRotation.x, 1e-6f) << c.Dx;
        EXPECT_EQ(Distance(f.GetPosition(), centre) < 1e-4f, c.BackOnCentre) << c.Dx;
    }
}

// In the learning mode the side's figures that the other side attacks are
// marked, and only for a local human.
TEST_F(Board3DTest, ThreatMarksInTheLearningMode) {
    SetUpPosition("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    Players[0].IsComputer = false;
    GameOptions.Lernmodus = true;
    MarkThreatenedPieces(1);
    EXPECT_TRUE(At("e4").Threatened);
    EXPECT_FALSE(At("e1").Threatened);
    GameOptions.Lernmodus = false;
    MarkThreatenedPieces(1);
    EXPECT_FALSE(At("e4").Threatened);
}

// In the 2D view the 2D board's move is followed by a second's pause on the
// game's clock (the test clock runs a millisecond a reading).
TEST_F(GameTest, MoveOnThe2DBoardPausesASecond) {
    struct Case {
        bool GrafikMode;
        bool Pauses;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        GameOptions.GrafikMode = c.GrafikMode;
        TFigureMove m{};
        m.From = std::int16_t(Cell("e2"));
        m.To = std::int16_t(Cell("e4"));
        const std::int64_t before = clock.Ms;
        MoveFigureOnBoards(m, false);
        EXPECT_EQ(clock.Ms - before >= 1000, c.Pauses) << c.GrafikMode;
        EXPECT_LT(clock.Ms - before, 1100);
        EXPECT_TRUE(Board2DOverlayDirty);
    }
}

// The 2D-board overlay of the 3D view follows the game: after 1.e4 c5 its
// picture differs from the start position's on exactly the four squares the
// pawns left and reached, the flag is cleared, and the sprite shows the
// whole frame.
TEST_F(Board3DTest, TheOverlayPictureFollowsTheMoves) {
    CreateFontBitmap();
    Board2DOverlayId = engine->AddSprite(&Board2DOverlayBitmap.Image(), D3DXVECTOR2(0, 0),
                                         D3DXVECTOR2(0.4f, 0.4f), 5, 0xB3FFFFFF);
    ASSERT_GE(Board2DOverlayId, 0);
    const std::int8_t boardSize = window->Brett2D().Groesse();
    Board2DOverlayDirty = true;
    RefreshBoard2DOverlay();
    EXPECT_FALSE(Board2DOverlayDirty);
    const QImage start = Board2DOverlayBitmap.Image().copy();
    ASSERT_GE(PlayMove("e2e4"), 0);
    ASSERT_GE(PlayMove("c7c5"), 0);
    Board2DOverlayDirty = true;
    RefreshBoard2DOverlay();
    EXPECT_FALSE(Board2DOverlayDirty);
    const QImage after = Board2DOverlayBitmap.Image();
    auto square = [](const QImage& image, int file, int rank) {
        return image.copy(15 + file * 60, 15 + (8 - rank) * 60, 60, 60);
    };
    for (int file = 0; file < 8; ++file)
        for (int rank = 1; rank <= 8; ++rank) {
            const bool moved = (file == 4 && (rank == 2 || rank == 4)) || (file == 2 && (rank == 7 || rank == 5));
            EXPECT_EQ(square(start, file, rank) != square(after, file, rank), moved)
                << char('a' + file) << rank;
        }
    // The board keeps its own size, and the sprite's cell holds the frame whole.
    EXPECT_EQ(window->Brett2D().Groesse(), boardSize);
    const TD3DSprite& sprite = *engine->Sprites[std::size_t(Board2DOverlayId)];
    EXPECT_GE(sprite.CellWidth, 510);
    EXPECT_GE(sprite.CellHeight, 510);
    engine->RemoveObject(3, Board2DOverlayId);
    Board2DOverlayId = -1;
    Board2DOverlayBitmap.Clear();
}
