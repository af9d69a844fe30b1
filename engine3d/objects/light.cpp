/*
 * Keeps a light's values in the object and copies them into one Direct3D record, which is set on
 * the device under the light's index. Without a device the calls still change the object, so a
 * later restore can send them.
 */
#include "engine3d/objects/light.h"

#include "engine3d/objects/engineaccess.h"

#include <bit>

namespace {

// About 1.8439e18: the range a new light starts with.
constexpr float NewLightRange = std::bit_cast<float>(0x5DCCB70Bu);

}  // namespace

TD3DLight::TD3DLight(const std::string& name, std::int32_t index)
    : Name(name.substr(0, MaxNameLength)), Index(index) {
    Light.Type = D3DLIGHT_POINT;
    Light.Range = NewLightRange;
}

void TD3DLight::Update() {
    Light.Position = Position;
    Light.Direction = Direction;
    Light.Diffuse = Diffuse;
    Light.Ambient = Ambient;
    Light.Specular = Specular;
    if (IDirect3DDevice9* d = EngineDevice()) d->SetLight(DWORD(Index), &Light);
    Enable(true);
}

void TD3DLight::Enable(bool on) {
    // Update comes through here too, so PreviousEnabled then holds the state before that Update.
    PreviousEnabled = Enabled;
    Enabled = on;
    if (IDirect3DDevice9* d = EngineDevice()) d->LightEnable(DWORD(Index), on ? TRUE : FALSE);
}

HRESULT TD3DLight::RestoreDeviceObjects() {
    Update();
    if (IDirect3DDevice9* d = EngineDevice()) d->LightEnable(DWORD(Index), Enabled ? TRUE : FALSE);
    return 0;
}
