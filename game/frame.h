// The game's step of every frame: the turn start (side to move, clocks, the
// computer's move request, the hand-over of the local move to the network,
// the autosave), the clocks, the buttons and the notation's enabled state,
// the scene effects, edge scrolling and the 2D-board overlay. The engine
// calls it at the end of each frame in the 3D view; the game loop calls it
// itself in the 2D view.
#pragma once

#include <cstdint>

namespace game {

extern double EdgeScrollTime;        // seconds the mouse has rested in the edge band
extern std::uint8_t EdgeScrollCode;  // 0 none, 3 left, 4 right, 5 top, 6 bottom
// An autosave failed in this run: no further autosave until the program
// starts again (the setting itself stays as the user set it).
extern bool AutoSaveFailed;

void UpdateGameFrame();

}  // namespace game
