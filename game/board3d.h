// The 3D figures kept in step with the game: squares and figures, travel of
// a move, take-back in the views, the 2D board's move, standing figures back
// on their squares, threat marks and the two rows of captured figures.
// Without a ready device the placement routines return at once.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chess/player.h"
#include "platform/base/d3dxmath.h"

namespace game {

struct TFigureMove;

struct TCapturedSlot {
    std::int16_t FigureIndex = -1;  // -1 (65535) free
    std::uint8_t Kind = 0;          // the kind the slot is meant for
};

// Row 0 for captured white figures, row 1 for black ones.
extern std::array<std::array<TCapturedSlot, 16>, 2> CapturedRows;
// Captured figures for which their row had no free slot, by row; they stand
// at the position of slot -1 and can come back like the others.
extern std::array<std::vector<std::int16_t>, 2> CapturedOverflow;
// Slots 0..7 pawns, 8..9 rooks, 10..11 knights, 12..13 bishops, 14 king,
// 15 queen; all free; no overflow.
void ResetCapturedRows();

// Board coordinates of a 10 x 12 cell: x = cell mod 10 - 1, y = 9 - cell div 10.
TBoardPos CellToBoardPos(int cell);

// Figure kinds 0 pawn .. 5 king, 6 none; piece codes 1..6, negative for Black.
std::uint8_t PieceCodeToKind(int code);
int KindToPieceCode(std::uint8_t kind, int colour);
void SetGameBoardCell(int code, int cell);

bool PutFigureOnCell(int cell, int code, bool pickUp);
void ChangeFigureKindAt(TBoardPos pos, std::uint8_t kind);
void SnapFiguresToSquares(bool all);
void MarkThreatenedPieces(int side);
void AnimateFigureMove(const TFigureMove& move, bool waitForArrival);
void MoveFigureOnBoards(const TFigureMove& move, bool flag);
void ApplyMoveToViews(int entry, bool update2D);
// Colour 1 for the white row; the foot point of Slot (pawns in the inner
// line, the others in the outer one).
void CapturedSlotPosition(int slot, int colour, std::uint8_t kind, D3DVECTOR& position);
// The figure's slot: the one it already holds, else the first free slot of
// its kind, else the first free pawn slot; -1 when its row is full. Reserve
// records the figure in that slot, or in the row's overflow list when full.
// Without a ready device the position stays unchanged.
int FindGraveyardSlot(int figure, bool reserve, D3DVECTOR& position);
void PlaceCapturedFigure(int figure);
int CaptureFigureAt(TBoardPos pos);
void ArrangeCapturedFigures();

}  // namespace game
