#include "game/physics.h"

#include "game/messages.h"

namespace game {

void CreateScenePhysics() {
    if (!DeviceReady()) return;
}

void DestroyScenePhysics() {}

void GameNearCallback(void*, dGeomID, dGeomID) {}

}  // namespace game
