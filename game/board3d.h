// The 3D figures kept in step with the game: squares and figures, travel of
// a move, take-back in the views, the 2D board's move, standing figures back
// on their squares, threat marks and the two rows of captured figures.
// Without a ready device the placement routines return at once.
#pragma once

#include <array>
#include <cstdint>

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
// Slots 0..7 pawns, 8..9 rooks, 10..11 knights, 12..13 bishops, 14 king,
// 15 queen; all free.
void ResetCapturedRows();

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
// The figure's slot in its colour's row (taken with Reserve) and its place.
void FindGraveyardSlot(int figure, bool reserve, D3DVECTOR& position);
void PlaceCapturedFigure(int figure);
int CaptureFigureAt(TBoardPos pos);
void ArrangeCapturedFigures();

}  // namespace game
