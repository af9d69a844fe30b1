// The environment builder: the scene around the board (eleven environments)
// and the scene variables it writes.
#pragma once

#include <cstdint>

#include "engine3d/core/global.h"

class TD3DTerrain;

namespace game {

// The board's geometry on its surface (the terrain BoardTerrain).
struct TBoardLayout {
    TRect2D SquareRect{};   // MaxX, MinX, MaxZ, MinZ of square (0, 0)
    float Unit = 0;         // the scene's length unit
    float SecondUnit = 1;   // a second value of the scene (1.0 or 2.0)
    TPos CellOffset{0, 0};  // the surface's grid cell of square (0, 0)
};

extern TBoardLayout BoardLayout;
// Engine indexes: the board surface (a terrain) and the board design's
// model (a mesh), -1 none.
extern std::int32_t BoardTerrain;
extern std::int32_t BoardModel;
// The scene's figure size factor (1.0 by default).
extern float FigureScaleFactor;
// The environment's looping sound, -1 none.
extern std::int32_t AmbientSoundId;
// The environment's check sound (one of the five check sounds).
extern std::int32_t CheckSound;

// The terrain BoardTerrain, null without an engine or when its slot is empty.
TD3DTerrain* BoardSurface();

void BuildEnvironment(std::uint8_t env, bool firstBuild);

// The scene effects of the per-frame update (lights and fires of some
// environments, timed events), in the 3D view only.
void UpdateEnvironmentEffects();

}  // namespace game
