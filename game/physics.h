// The scene's static collision geometry and the game's near callback.
#pragma once

#include "engine3d/core/physics.h"

namespace game {

void CreateScenePhysics();
void DestroyScenePhysics();
void GameNearCallback(void* data, dGeomID g1, dGeomID g2);

}  // namespace game
