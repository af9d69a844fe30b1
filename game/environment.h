// The environment builder: the scene around the board (eleven environments)
// and the scene variables it writes.
#pragma once

#include <cstdint>

namespace game {

// The environment's looping sound, -1 none.
extern std::int32_t AmbientSoundId;
// The environment's check sound (one of the five check sounds).
extern std::int32_t CheckSound;

void BuildEnvironment(std::uint8_t env, bool firstBuild);

// The scene effects of the per-frame update (lights and fires of some
// environments, timed events), in the 3D view only.
void UpdateEnvironmentEffects();

}  // namespace game
