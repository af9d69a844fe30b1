/*
 * Moves the figures of the 3D scene, keeps the captured ones in rows beside the board and carries
 * moves over to the 2D board. Cells are numbered in rows of ten and converted to board positions;
 * figures are found by position or index. PlaceCapturedFigure reserves a place through
 * FindGraveyardSlot, and PutFigureOnCell or a move taken back in ApplyMoveToViews frees it.
 * Indices are looked up again after each wait in a move, since a wait runs window messages and the
 * figures may change. Work on the scene is skipped while the device is not ready.
 */
#include "game/board3d.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "chess/board2d/brett.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/terrain.h"
#include "game/clock.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/handlers.h"
#include "game/host/mainwindowport.h"
#include "game/input3d.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/physics.h"
#include "game/piecesets.h"
#include "game/state.h"
#include "platform/base/pascal.h"

namespace game {

// Row 0 is White's and row 1 Black's. A FigureIndex of -1 marks a free place; Kind says which
// piece the place is meant for and stays when it is freed.
std::array<std::array<TCapturedSlot, 16>, 2> CapturedRows;
// Figures that found no place in their row. Each belongs either here or in a row, not in both.
std::array<std::vector<std::int16_t>, 2> CapturedOverflow;

void ResetCapturedRows() {
    // Eight places for pawns, kind 0, then eight for the other kinds. CapturedSlotPosition relies
    // on this split when it subtracts 8.
    static constexpr std::uint8_t kinds[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 3, 3, 2, 2, 5, 4};
    for (auto& row : CapturedRows)
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = TCapturedSlot{-1, kinds[i]};
    for (auto& overflow : CapturedOverflow) overflow.clear();
}

std::uint8_t PieceCodeToKind(int code) {
    const int a = code < 0 ? -code : code;
    // The sign is dropped: -4 gives kind 3. Zero and codes beyond 6 give 6, which KindToPieceCode
    // turns back into 0, the empty square.
    return a >= 1 && a <= 6 ? std::uint8_t(a - 1) : 6;
}

int KindToPieceCode(std::uint8_t kind, int colour) {
    if (kind > 5) return 0;
    // Any colour other than 1 counts as Black, so kind 3 becomes 4 for White and -4 otherwise.
    return colour == 1 ? kind + 1 : -(kind + 1);
}

void SetGameBoardCell(int code, int cell) {
    CheckedAt(GamePlayer().GameBoard, cell) = code;
}

TBoardPos CellToBoardPos(int cell) {
    // Cell 21 gives X 0, Y 7 and cell 98 gives X 7, Y 0: the tens run against Y, and the border
    // column and rows fall outside 0 to 7.
    return TBoardPos{cell % 10 - 1, 9 - cell / 10};
}

namespace {

TFigur* FigureAt(int index) {
    // Gives null for -1, for an index past the end and for an empty place, so search results can
    // be passed in unchecked.
    if (index < 0 || std::size_t(index) >= Figures.size()) return nullptr;
    return Figures[std::size_t(index)].get();
}

int RowOf(int colour) {
    return colour == 1 ? 0 : 1;
}

// The last figure (index order) on Pos, other than Skip; -1 none.
int LastFigureOn(TBoardPos pos, int skip = -1) {
    // Skip lets a capture look past the moving figure, which may already stand on the same square
    // as its victim.
    int found = -1;
    for (std::size_t i = 0; i < Figures.size(); ++i)
        if (Figures[i] && int(i) != skip && Figures[i]->GetBoardPos() == pos) found = int(i);
    return found;
}

int FirstFigureOn(TBoardPos pos) {
    for (std::size_t i = 0; i < Figures.size(); ++i)
        if (Figures[i] && Figures[i]->GetBoardPos() == pos) return int(i);
    return -1;
}

bool HasCode(int figure, int code) {
    const TFigur* f = FigureAt(figure);
    return f && KindToPieceCode(f->GetKind(), f->GetColor()) == code;
}

// Frees the slot (or overflow entry) of the row whose figure has Code:
// places 15 down to 0 first, then the overflow. The figure, -1 none.
int TakeFromRow(int row, int code) {
    auto& places = CapturedRows[std::size_t(row)];
    for (int s = 15; s >= 0; --s) {
        TCapturedSlot& slot = places[std::size_t(s)];
        // The figure's present kind is compared and not the place's Kind, because a piece may have
        // been laid in a free pawn place.
        if (slot.FigureIndex >= 0 && HasCode(slot.FigureIndex, code)) {
            const int figure = slot.FigureIndex;
            slot.FigureIndex = -1;
            return figure;
        }
    }
    auto& overflow = CapturedOverflow[std::size_t(row)];
    for (auto it = overflow.begin(); it != overflow.end(); ++it)
        if (HasCode(*it, code)) {
            const int figure = *it;
            overflow.erase(it);
            return figure;
        }
    return -1;
}

// Every record of Figure in its row and overflow goes.
void ReleaseFromRow(int row, int figure) {
    for (TCapturedSlot& slot : CapturedRows[std::size_t(row)])
        if (slot.FigureIndex == figure) slot.FigureIndex = -1;
    auto& overflow = CapturedOverflow[std::size_t(row)];
    overflow.erase(std::remove(overflow.begin(), overflow.end(), std::int16_t(figure)),
                   overflow.end());
}

// The figure goes into the hand (off the board) or onto Pos.
void PlaceTakenFigure(TFigur& f, TBoardPos pos, bool pickUp) {
    f.SetModelVisible(true);
    // A figure in the hand keeps its old board position and is off the board; HeldFigure keeps
    // SnapFiguresToSquares away from it.
    if (pickUp) {
        f.SetOnBoard(false);
        HeldFigure = f.Index;
        SetPieceCursorMode(1);
        return;
    }
    f.SetBoardPos(pos);
    f.SetOnBoard(true);
}

// The surface's centre point of a grid cell.
TD3DVector GridCellCentre(TBoardPos grid, const TD3DVector& fallback) {
    const TD3DTerrain* board = BoardSurface();
    return board ? board->GetCellPoint(TPos{grid.X, grid.Y}, 1) : fallback;
}

// The figure's own model stays out of the ground query below its slot.
void SlotPositionOf(TFigur& f, int slot, int colour, D3DVECTOR& position) {
    TRenderobject* model = f.ModelObject();
    const bool visible = model && model->Visible;
    if (model) model->Visible = false;
    CapturedSlotPosition(slot, colour, f.GetKind(), position);
    // The earlier visibility is restored, not simply true, so a hidden model stays hidden.
    if (model) model->Visible = visible;
}

// Holds for one second on the game's clock: the system clock sleeps, a test
// clock is read until it has gone on.
void PauseOneSecond() {
    Clock& clock = GameClock();
    const std::int64_t start = clock.SteadyMilliseconds();
    for (;;) {
        const std::int64_t passed = clock.SteadyMilliseconds() - start;
        // A clock that has gone backwards ends the wait at once; the sleep below would otherwise
        // last longer than the second.
        if (passed >= 1000 || passed < 0) return;
        if (&clock == &SystemClock())
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 - passed));
    }
}

bool LiftedTravel() {
    return IsStaticPieceSet(GameOptions.SetFigW) || !MainWindow().ButtonDown(TButton::AnimMD2);
}

}  // namespace

bool PutFigureOnCell(int cell, int code, bool pickUp) {
    if (!DeviceReady()) return false;
    const TBoardPos pos = CellToBoardPos(cell);
    const int row = code > 0 ? 0 : 1;
    const int colour = code > 0 ? 1 : -1;

    // A captured figure of the wanted code is used first; only when there is none does a pawn
    // change its model.
    const int found = TakeFromRow(row, code);
    if (TFigur* f = FigureAt(found)) {
        PlaceTakenFigure(*f, pos, pickUp);
        return true;
    }
    const std::uint8_t kind = PieceCodeToKind(code);
    // Kinds 1 to 4 can be made from a pawn. A pawn, kind 5 or an invalid code gives false when the
    // row holds no such figure.
    if (kind == 0 || kind >= 5) return false;
    // A promoted piece is a pawn with another model.
    TFigur* pawn = FigureAt(TakeFromRow(row, KindToPieceCode(0, colour)));
    if (!pawn) return false;
    // PlaceTakenFigure does not set the position when the figure is picked up, so in that case it
    // is set here alone.
    pawn->SetBoardPos(pos);
    pawn->LoadKindModel(kind, true);
    PlaceTakenFigure(*pawn, pos, pickUp);
    return true;
}

void ChangeFigureKindAt(TBoardPos pos, std::uint8_t kind) {
    if (!DeviceReady()) return;
    if (TFigur* f = FigureAt(LastFigureOn(pos))) f->LoadKindModel(kind, true);
}

void SnapFiguresToSquares(bool all) {
    if (!DeviceReady()) return;
    const TD3DTerrain* board = BoardSurface();
    if (!board) return;
    for (auto& fp : Figures) {
        // Figures off the board or in the hand have no square to be straightened on.
        if (!fp || !fp->GetOnBoard() || fp->Index == HeldFigure) continue;
        TFigur& f = *fp;
        const TBoardPos cell = f.GetBoardPos();
        TBoundingBox b = board->GetCellBox(
            TPos{cell.X + BoardLayout.CellOffset.X, cell.Y + BoardLayout.CellOffset.Y});
        // The box shrinks to the middle third of the square and grows by the same width up and
        // down. A cell from 0 to 3 in X gives w 1 and leaves 1 to 2. A figure inside it just has
        // its rotation reset; one outside is stood up anew, as are all of them when the caller
        // asks.
        const float w = (b.MaxX - b.MinX) / 3, d = (b.MaxZ - b.MinZ) / 3;
        b.MinX += w;
        b.MaxX -= w;
        b.MinZ += d;
        b.MaxZ -= d;
        b.MinY -= w;
        b.MaxY += w;
        if (all || !PointInBox(f.GetPosition(), b))
            f.Restand(true);
        else
            f.ResetRotation();
    }
}

void MarkThreatenedPieces(int side) {
    if (!DeviceReady()) return;
    const TComputerPlayer& p = GamePlayer();
    for (auto& f : Figures) {
        if (!f) continue;
        // The mark is written for each figure, also when it stays false, so old marks vanish when
        // the learning mode ends or the side changes.
        bool mark = false;
        const TBoardPos pos = f->GetBoardPos();
        if (GameOptions.Lernmodus && f->GetColor() == side && IsLocalHumanSide(side) &&
            f->GetOnBoard() && pos.X >= 0 && pos.Y >= 0)
            mark = p.IsCellAttacked(BoardPosToCell(pos.X, pos.Y), -side);
        f->SetThreatMark(mark);
    }
}

void AnimateFigureMove(const TFigureMove& move, bool waitForArrival) {
    if (!DeviceReady()) return;
    const int side = GamePlayer().SideToMove;
    const TBoardPos from = CellToBoardPos(move.From);
    int found = -1;
    for (std::size_t i = 0; i < Figures.size(); ++i) {
        TFigur* f = Figures[i].get();
        if (!f || f->GetColor() != side) continue;
        // Physics goes off for all figures of the moving side, not just the mover, and comes back
        // for them at the end.
        if (GameOptions.PhysicsOn) f->SetPhysics(false);
        if (f->GetBoardPos() == from) found = int(i);
    }
    TFigur* f = FigureAt(found);
    if (!f) return;
    const TBoardPos target = CellToBoardPos(move.To);
    const TBoardPos grid{target.X + BoardLayout.CellOffset.X, target.Y + BoardLayout.CellOffset.Y};

    if (!GameOptions.GrafikMode) {
        // In this mode nothing travels: the figure takes its new position at once and the victim
        // goes to its row. The mover then shares the target with the victim, hence the skip.
        f->SetBoardPos(target);
        const TBoardPos taken =
            move.EnPassant != 0 && move.Captured != 0 ? CellToBoardPos(move.EnPassant) : target;
        const int victim = LastFigureOn(taken, found);
        if (victim >= 0) PlaceCapturedFigure(victim);
        return;
    }

    if (GameOptions.PhysicsOn) f->SetPhysics(false);
    std::uint8_t style = move.Style;
    // Style 4 leaves the choice to the settings. Kind 3 takes style 2 if the height is above zero,
    // the others style 1 if it is not zero; without lifted travel or height it is 0, straight to
    // the cell.
    if (style == 4) {
        const bool lifted = LiftedTravel();
        const int height = MainWindow().MoveHeight();
        if (f->GetKind() == 3)
            style = height > 0 && lifted ? 2 : 0;
        else
            style = height != 0 && lifted ? 1 : 0;
    }

    if (style >= 1 && style <= 3) {
        const TD3DVector start = f->GetPosition();
        const TD3DVector end = GridCellCentre(grid, start);
        // The path has two legs, to a point above the middle of the way and from there to the
        // cell. With a height setting of 20, style 2 rises by 3 times the scale and style 1 by 2
        // units without it; style 3 ignores the setting.
        TD3DVector apex = start + (end - start) * 0.5f;
        const float moveHeight = float(MainWindow().MoveHeight());
        if (style == 3)
            apex.y = start.y + 2.5f * GameOptions.Scale;
        else if (style == 2)
            apex.y = start.y + (moveHeight / 10 + 1) * GameOptions.Scale;
        else
            apex.y = start.y + moveHeight / 10;
        f->MoveToPoint(apex, -1);
        if (GameOptions.PhysicsOn) f->SetPhysics(false);
        AnimatedFigure = std::int8_t(found);
        AnimatedModelKind = f->GetModelKind();
        RenderDelay(20);
        // The wait runs the window messages: the figures may be gone.
        f = FigureAt(found);
        if (!f) return;
        f->MoveToCell(grid, false, -1);
    } else {
        f->MoveToCell(grid, true, -1);
    }

    if (waitForArrival) {
        AnimatedFigure = std::int8_t(found);
        AnimatedModelKind = f->GetModelKind();
        RenderDelay(20);
        // The pointer from before the wait may be stale, so the index is resolved again before
        // physics is switched back on.
        f = FigureAt(found);
        if (!f) return;
    }

    if (GameOptions.PhysicsOn) {
        f->SetPhysics(true);
        for (auto& other : Figures)
            if (other && other->GetColor() == f->GetColor()) other->SetPhysics(true);
    }
}

void MoveFigureOnBoards(const TFigureMove& move, bool flag) {
    // The 2D board executes the move without its animation (its position
    // already holds the result); Flag True leaves the animation off.
    if (HasMainWindow()) {
        TBrett& board = MainWindow().Brett2D();
        const std::uint8_t animation = board.Animation();
        board.SetAnimation(0);
        board.ExecuteMove(move.From, move.To, -1, false);
        // The saved animation setting comes back unless Flag is set; then it stays at 0 for the
        // caller.
        if (!flag) board.SetAnimation(animation);
        if (!GameOptions.GrafikMode) PauseOneSecond();
        // A promotion only on the last rank, in the colour of the piece the
        // move left there on the game's board (the code's sign may be wrong).
        const int mover = CheckedAt(GamePlayer().GameBoard, move.To);
        // Cells 91 to 98 are the last rank for a positive piece and 21 to 28 for a negative one. A
        // white piece on 95 takes its promotion; on 85 the code is ignored.
        const bool lastRank = (mover > 0 && move.To >= 91) || (mover < 0 && move.To <= 28);
        if (move.Promotion != 0 && lastRank) {
            const int kind = std::abs(move.Promotion);
            board.SetSquare(move.To, mover > 0 ? kind : -kind);
            board.RedrawSquare(move.To);
        }
    }
    Board2DOverlayDirty = true;
}

void ApplyMoveToViews(int entry, bool update2D) {
    if (!DeviceReady()) return;
    TComputerPlayer& p = GamePlayer();
    // A copy of the record, so changes to the stack while the waits run messages do not reach it.
    // The function then plays this move backwards, from To to From.
    const TMoveRecord m = CheckedAt(p.MoveStack, entry);
    TBrett* board = update2D && HasMainWindow() ? &MainWindow().Brett2D() : nullptr;

    TFigureMove r{};
    r.Style = 4;
    // Looked up before anything moves, because afterwards the figure no longer stands on To.
    const int mover = FirstFigureOn(CellToBoardPos(m.To));

    if (m.Castling == 1 || m.Castling == 2) {
        // The king stands on To and the rook beside it. Castling 1 with To 27 sends the rook from
        // 26 back to 28; castling 2 with To 23 sends it from 24 to 21.
        r.From = std::int16_t(m.Castling == 1 ? m.To - 1 : m.To + 1);
        r.To = std::int16_t(m.Castling == 1 ? m.To + 1 : m.To - 2);
        AnimateFigureMove(r, true);
        if (board) {
            // AnimateFigureMove does not touch the 2D board, so the rook is copied over here; its
            // old square must be read before it is emptied.
            board->SetSquare(r.To, CheckedAt(*board->StellungPtr(), r.From));
            board->SetSquare(r.From, 0);
            board->RedrawSquare(r.From);
            board->RedrawSquare(r.To);
        }
    }

    r.From = m.To;
    r.To = m.From;
    AnimateFigureMove(r, true);
    if (board) MoveFigureOnBoards(r, false);

    if (m.Captured != 0) {
        if (board) {
            const int at = m.EnPassantCell != 0 ? m.EnPassantCell : m.To;
            board->SetSquare(at, m.Captured * p.EngineSide);
            board->RedrawSquare(at);
        }
        // The record counts figures from 1, so 0 becomes -1 and finds none.
        if (TFigur* v = FigureAt(m.Figure - 1)) {
            // Position (-1,-1) is what PlaceCapturedFigure leaves behind. The place in the row is
            // freed in either case.
            if (v->GetBoardPos() == TBoardPos{-1, -1}) {
                v->SetOnBoard(true);
                v->Restand(false);
            }
            ReleaseFromRow(RowOf(v->GetColor()), v->Index);
        }
    }

    if (m.Promotion != 0) {
        if (TFigur* f = FigureAt(mover)) f->ReloadModel();
        if (board) {
            // The pawn is code 1 with the sign opposite to EngineSide, while the captured piece
            // above takes the sign of EngineSide.
            board->SetSquare(m.From, -p.EngineSide);
            board->RedrawSquare(m.From);
        }
    }
}

void CapturedSlotPosition(int slot, int colour, std::uint8_t kind, D3DVECTOR& position) {
    const TRect2D& r = BoardLayout.SquareRect;
    const float w = r.MaxX - r.MinX, d = r.MaxY - r.MinY;
    // SquareRect is a single square, so the far edge is seven widths further on: a square from 0
    // to 1 ends the board at 8, and the row begins at 8.3. If the board model's box reaches
    // further out than the squares, its edge counts instead, before the margin is added.
    float left = r.MinX - 0.3f, right = r.MaxX + 7 * w + 0.3f;
    if (GameEngine && TEngine::IsValidSlot(&GameEngine->D3DObjects, BoardModel)) {
        const TBoundingBox& box = GameEngine->D3DObjects[std::size_t(BoardModel)]->WorldBox;
        left = std::min(r.MinX, box.MinX) - 0.3f;
        right = std::max(r.MaxX + 7 * w, box.MaxX) + 0.3f;
    }
    left -= CapturedRowMargin;
    right += CapturedRowMargin;
    float x = 0, z = 0;
    // Pawns stand in the inner line by slot 0 to 7, the others 0.6 of the figure scale further
    // out, counted from slot 8. Slot -1 from the overflow lands beyond the first place: a pawn at
    // MaxY plus one depth, other kinds at MaxY plus nine.
    if (kind == 0) {
        x = colour == 1 ? left : right;
        z = r.MaxY - float(slot) * d;
    } else {
        x = colour == 1 ? left - 0.6f * FigureScaleFactor : right + 0.6f * FigureScaleFactor;
        z = r.MaxY - float(slot - 8) * d;
    }
    float y = GroundLevel;
    // A failed query may have changed y, so the ground level is set again.
    if (GameEngine && !GameEngine->GetGroundHeight(y, (1u << 1) | (1u << 9), x, z, 0, 0))
        y = GroundLevel;
    position = D3DXVECTOR3(x, y, z);
}

int FindGraveyardSlot(int figure, bool reserve, D3DVECTOR& position) {
    if (!DeviceReady()) return -1;
    const TFigur* f = FigureAt(figure);
    if (!f) return -1;
    const int row = RowOf(f->GetColor());
    auto& places = CapturedRows[std::size_t(row)];
    auto& overflow = CapturedOverflow[std::size_t(row)];
    int slot = -1;
    // Three searches in order: the place the figure already has, a free one of its kind, then a
    // free pawn place. The first makes repeated calls give the same place.
    for (int s = 0; s < 16 && slot < 0; ++s)
        if (places[std::size_t(s)].FigureIndex == figure) slot = s;
    for (int s = 0; s < 16 && slot < 0; ++s)
        if (places[std::size_t(s)].FigureIndex < 0 && places[std::size_t(s)].Kind == f->GetKind())
            slot = s;
    for (int s = 0; s < 16 && slot < 0; ++s)
        if (places[std::size_t(s)].FigureIndex < 0 && places[std::size_t(s)].Kind == 0) slot = s;
    if (reserve) {
        // Removed first, so that a figure is not listed twice and leaves the overflow when a place
        // has become free.
        overflow.erase(std::remove(overflow.begin(), overflow.end(), std::int16_t(figure)),
                       overflow.end());
        if (slot >= 0)
            places[std::size_t(slot)].FigureIndex = std::int16_t(figure);
        else
            overflow.push_back(std::int16_t(figure));
    }
    // A result of -1 can mean overflow, and then the position is still filled in; with no device
    // or figure it returns earlier and leaves the position as it was.
    SlotPositionOf(*Figures[std::size_t(figure)], slot, f->GetColor(), position);
    return slot;
}

void PlaceCapturedFigure(int figure) {
    if (!DeviceReady()) return;
    TFigur* f = FigureAt(figure);
    if (!f) return;
    f->ReloadModel();
    // Starts from the figure's present position, which stays if no place can be worked out.
    // ReloadModel has run by now, so the place is chosen by the kind the figure has after it.
    D3DXVECTOR3 p(f->GetPosition());
    FindGraveyardSlot(figure, true, p);
    f->SetModelVisible(true);
    f->SetBoardPos(TBoardPos{-1, -1});
    f->SetPosition(p);
    f->SetOnBoard(false);
    f->Restand(false);
    f->SetThreatMark(false);
}

int CaptureFigureAt(TBoardPos pos) {
    // Captured figures all carry (-1,-1), so without this test the search would find one of them
    // and place it again.
    if (pos.X == -1 && pos.Y == -1) return -1;
    if (!DeviceReady()) return -1;
    const int figure = LastFigureOn(pos);
    if (figure >= 0) PlaceCapturedFigure(figure);
    return figure;
}

void ArrangeCapturedFigures() {
    if (!DeviceReady()) return;
    for (int row = 0; row < 2; ++row) {
        // Black is passed as 0 here; CapturedSlotPosition just asks whether the colour is 1, so 0
        // works like -1.
        const int colour = row == 0 ? 1 : 0;
        // Places stay with their figures; just the coordinates are worked out again from the
        // current board layout and margin.
        for (int s = 0; s < 16; ++s)
            if (TFigur* f = FigureAt(CapturedRows[std::size_t(row)][std::size_t(s)].FigureIndex)) {
                D3DXVECTOR3 p;
                SlotPositionOf(*f, s, colour, p);
                f->SetPosition(p);
            }
        for (const std::int16_t figure : CapturedOverflow[std::size_t(row)])
            if (TFigur* f = FigureAt(figure)) {
                D3DXVECTOR3 p;
                SlotPositionOf(*f, -1, colour, p);
                f->SetPosition(p);
            }
    }
}

}  // namespace game
