// The mouse input of the 3D view: the pick result, picking a piece up and
// dropping it (a move, or a placement in the set-up mode).
#pragma once

#include <cstdint>

#include "engine3d/core/engine.h"

namespace game {

extern std::uint8_t PieceCursorMode;  // 0 idle, 1 a figure is held
extern int HeldFigure;                // -1 none

bool OnPickResult(const TArrCollisionInfo& hits);
// Does nothing while the device is not ready.
void SetPieceCursorMode(std::uint8_t mode);

}  // namespace game
