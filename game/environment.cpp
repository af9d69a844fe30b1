#include "game/environment.h"

#include "game/messages.h"

namespace game {

std::int32_t AmbientSoundId = -1;
std::int32_t CheckSound = -1;

void BuildEnvironment(std::uint8_t, bool) {
    if (!DeviceReady()) return;
}

void UpdateEnvironmentEffects() {}

}  // namespace game
