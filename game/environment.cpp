#include "game/environment.h"

#include "engine3d/core/engine.h"
#include "game/messages.h"

namespace game {

TBoardLayout BoardLayout;
std::int32_t BoardTerrain = -1;
std::int32_t BoardModel = -1;
float FigureScaleFactor = 1.0f;
std::int32_t AmbientSoundId = -1;
std::int32_t CheckSound = -1;

TD3DTerrain* BoardSurface() {
    if (!GameEngine || !TEngine::IsValidSlot(&GameEngine->Terrains, BoardTerrain)) return nullptr;
    return GameEngine->Terrains[std::size_t(BoardTerrain)];
}

void BuildEnvironment(std::uint8_t, bool) {
    if (!DeviceReady()) return;
}

void UpdateEnvironmentEffects() {}

}  // namespace game
