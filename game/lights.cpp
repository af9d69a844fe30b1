#include "game/lights.h"

#include "game/messages.h"

namespace game {

int AmbientLevel = 100;
int AmbientMinimum = 50;
float AttenuationFactor = 0.5f;

void SetupLights() {
    if (!DeviceReady()) return;
}

}  // namespace game
