// Small services around the 3D figures: the figure factory, the change of a
// colour's piece set, the figure on a square, the hover display of a held
// figure, and the game's front to the engine's sounds.
#pragma once

#include <cstdint>

#include "chess/player.h"
#include "platform/base/d3dxmath.h"

namespace game {

struct TFigureInfo {
    std::uint8_t Kind = 6;  // 6 none
    int Index = -1;
    int Colour = 0;  // 1 White, -1 Black, 0 none
};

// The new figure's index, -1 without a ready device. Its notices go to the
// game's arrival and near-target handlers.
int AddFigure(std::uint8_t kind, int colour, TBoardPos home);
// False when nothing was to do. With a ready device the colour's figures
// get the set's models; without one only the set is recorded.
bool ChangePieceSet(std::uint8_t set, int colour, bool force);
// The last figure (index order) on the square wins.
TFigureInfo FindFigureAt(TBoardPos pos);
void PlayGameSound(std::int32_t sound, bool restart, bool loop);
void PlayMoveSound();
// Random x 100 rounded (halves to even): below 34 move 1, below 67 move 2,
// else move 3; nothing unless White's set is static.
void PlayRandomMoveSound();
// The move sound of a rounded draw R (0..100).
std::int32_t RandomMoveSound(std::int64_t r);
// The held figure follows the mouse ray over the board, on top of its own
// figures; an enemy under it is lifted (without physics) and put back.
void UpdateHover(const D3DXVECTOR3& rayStart, const D3DXVECTOR3& rayEnd);

}  // namespace game
