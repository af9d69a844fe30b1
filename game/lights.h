// The scene's light: brightness, ambient level and the main light source.
#pragma once

#include <cstdint>

#include "engine3d/core/global.h"

namespace game {

// The brightness bar's position / its maximum (0..1); written only here.
extern float Brightness;
// The environment's ambient grey level at full brightness and its lower
// bound; the factor of the main light's linear attenuation.
extern int AmbientLevel;
extern int AmbientMinimum;
extern float AttenuationFactor;

// The brightness bar "Helligkeit" runs from 0 to this.
constexpr int BrightnessBarMaximum = 200;

// A light source's range at full brightness, its lower bound and its
// current range: the two Singles before the range and the range itself.
inline float& BaseRadius(TLightSource& light) {
    return light.InnerAngle;
}
inline float& MinRadius(TLightSource& light) {
    return light.OuterAngle;
}
inline float& Radius(TLightSource& light) {
    return light.Range;
}

void SetupLights();

}  // namespace game
