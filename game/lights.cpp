/*
 * Turns the brightness bar's position into the device's ambient grey and into the range and
 * falloff of the engine's first light. SetupLights starts from the stored base values each time,
 * so repeated calls do not add up. The current range is written back into the first light source
 * before that source is copied into the engine's light.
 */
#include "game/lights.h"

#include <algorithm>
#include <cmath>

#include "engine3d/core/engine.h"
#include "engine3d/objects/light.h"
#include "game/host/mainwindowport.h"
#include "game/messages.h"

namespace game {

float Brightness = 1.0f;
int AmbientLevel = 100;
int AmbientMinimum = 50;
float AttenuationFactor = 0.5f;

void SetupLights() {
    if (!DeviceReady()) return;
    TEngine& e = *GameEngine;
    const int bar = HasMainWindow() ? MainWindow().BrightnessPosition() : BrightnessBarMaximum;
    Brightness = std::min(float(bar) / float(BrightnessBarMaximum), 1.0f);

    // Halves go to the even neighbour.
    int level = int(std::nearbyint(double(AmbientLevel) * double(Brightness)));
    // With the initial values a bar at 50 gives brightness 0.25 and level 25, which is raised to
    // 50.
    if (level < AmbientMinimum) level = AmbientMinimum;
    const std::uint32_t grey = std::uint32_t(std::clamp(level, 0, 255));
    if (e.Device) e.Device->SetRenderState(D3DRS_AMBIENT, (grey << 16) | (grey << 8) | grey);

    if (e.Lights.empty() || !e.Lights[0]) return;
    TD3DLight& light = *e.Lights[0];
    light.Enable(true);
    light.Light.Attenuation0 = 0.8f;
    light.Light.Attenuation1 = 0.2f;
    light.Light.Range = 500.0f;
    if (!e.LightSources.empty()) {
        TLightSource& main = e.LightSources[0];
        // Half brightness halves the range, unless the minimum is larger, and the linear
        // attenuation becomes (1 - 0.5) * 0.5 = 0.25; at full brightness it is 0.
        Radius(main) = BaseRadius(main) * Brightness;
        if (Radius(main) < MinRadius(main)) Radius(main) = MinRadius(main);
        light.SetPosition(main.Position);
        light.SetAmbient(main.Ambient);
        light.SetDiffuse(main.Diffuse);
        light.SetSpecular(main.Specular);
        light.Light.Range = Radius(main);
        // A scene that left its main light unset has no base radius.
        light.Light.Attenuation1 =
            BaseRadius(main) != 0 ? (1.0f - Radius(main) / BaseRadius(main)) * AttenuationFactor
                                  : 0.0f;
    } else {
        light.SetPosition(D3DVECTOR{0.0f, 7.0f, 7.0f});
    }
    light.Light.Type = D3DLIGHT_POINT;
    light.Update();
}

}  // namespace game
