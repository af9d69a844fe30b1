// The 3D model object of a figure for a piece set: an X mesh object for the
// static sets, an MD2 object with its skin for the animated ones.
#pragma once

#include <cstdint>

namespace game {

// Rotations (pitch, yaw, roll) the models are made with.
constexpr float FigureYawPi = 3.1415927f;
constexpr float FigureYawHalfPi = 1.5707964f;

// Makes the model object at the figure's place, turned by its colour (1
// White, any other value Black), hands it to the figure and applies the
// set's settings. False, and nothing done, for an index beyond Figures. A
// model that does not load leaves the figure without one (one log line).
bool CreateFigureModel(int figureIndex, std::uint8_t set, std::uint8_t kind, int colour);

}  // namespace game
