// The scene's light: brightness, ambient level and the main light source.
#pragma once

namespace game {

// The environment's ambient grey level at full brightness and its lower
// bound; the factor of the main light's linear attenuation.
extern int AmbientLevel;
extern int AmbientMinimum;
extern float AttenuationFactor;

void SetupLights();

}  // namespace game
