#include "game/lights.h"

#include "game/messages.h"

namespace game {

void SetupLights() {
    if (!DeviceReady()) return;
}

}  // namespace game
