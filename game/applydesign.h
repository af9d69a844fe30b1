// Board designs and piece sets applied to the scene and the 2D board.
#pragma once

#include <cstdint>

namespace game {

// Design 0..12, material 0..16.
void ApplyBoardDesign(std::int16_t design, std::int16_t material, std::uint8_t setWhite,
                      std::uint8_t setBlack, bool force);

}  // namespace game
