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

// The new figure's index, -1 without a ready device.
int AddFigure(std::uint8_t kind, int colour, TBoardPos home);
// False when nothing was to do.
bool ChangePieceSet(std::uint8_t set, int colour, bool force);
// The last figure (index order) on the square wins.
TFigureInfo FindFigureAt(TBoardPos pos);
void PlayGameSound(std::int32_t sound, bool restart, bool loop);
void PlayMoveSound();
void PlayRandomMoveSound();
void UpdateHover(const D3DXVECTOR3& rayStart, const D3DXVECTOR3& rayEnd);

}  // namespace game
