// The scene's light: brightness, ambient level and the main light source.
#pragma once

namespace game {

void SetupLights();

}  // namespace game
