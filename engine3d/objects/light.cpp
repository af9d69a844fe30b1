#include "engine3d/objects/light.h"

#include "engine3d/core/engine.h"
#include "engine3d/objects/stubsupport.h"

TD3DLight::TD3DLight(const std::string& name, std::int32_t index)
    : Name(name.substr(0, 50)), Index(index) {
    Light.Type = D3DLIGHT_POINT;
    Update();
    StubCall("TD3DLight", "Create", index);
}

TD3DLight::~TD3DLight() {
    StubCall("TD3DLight", "Destroy", Index);
}

void TD3DLight::Update() {
    Light.Position = Position;
    Light.Direction = Direction;
    Light.Ambient = Ambient;
    Light.Diffuse = Diffuse;
    Light.Specular = Specular;
}

HRESULT TD3DLight::RestoreDeviceObjects() {
    HRESULT hr = StubRestore("TD3DLight", Index);
    if (SUCCEEDED(hr) && GameEngine && GameEngine->Device)
        GameEngine->Device->SetLight(DWORD(Index), &Light);
    return hr;
}

HRESULT TD3DLight::InvalidateDeviceObjects() {
    StubCall("TD3DLight", "Release", Index);
    return S_OK;
}
