// The tables of the eleven piece sets per colour: 0..4 static X-model sets,
// 5..10 animated MD2 creature sets; 11 marks a figure without a set yet.
#pragma once

#include <cstdint>

namespace game {

// True for sets below 5 and for set 11.
bool IsStaticPieceSet(std::uint8_t set);

}  // namespace game
