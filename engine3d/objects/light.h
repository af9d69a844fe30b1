// A named Direct3D light of the engine's light list: the light record and
// its values, set on the device under its slot index. It holds no device
// resources; its device state is the device's light of that index.
#pragma once

#include "engine3d/core/global.h"

class TD3DLight {
public:
    // A white point light at (0, 0, 0), off; the name is cut to 50
    // characters. Nothing goes to the device before Update or Enable.
    TD3DLight(const std::string& name, std::int32_t index);
    virtual ~TD3DLight() = default;

    // The values reach the device at the next Update.
    void SetPosition(const D3DVECTOR& p) { Position = p; }
    void SetDiffuse(const D3DCOLORVALUE& c) { Diffuse = c; }
    void SetAmbient(const D3DCOLORVALUE& c) { Ambient = c; }
    void SetSpecular(const D3DCOLORVALUE& c) { Specular = c; }
    // Position, direction and colours into Light (type, range, attenuation
    // and cone stay as written), set on the device, switched on.
    void Update();
    // PreviousEnabled := Enabled, Enabled := On, on the device too.
    void Enable(bool on);
    // After a reset: set and switched on again.
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects() { return 0; }

    static constexpr std::size_t MaxNameLength = 50;

    std::string Name;
    std::int32_t Index = 0;
    bool Enabled = false;
    bool PreviousEnabled = false;
    D3DLIGHT9 Light{};
    TD3DVector Position{0, 0, 0};
    TD3DVector Direction{0, 0, 0};  // nothing sets it
    D3DCOLORVALUE Diffuse{1, 1, 1, 1};
    D3DCOLORVALUE Ambient{1, 1, 1, 1};
    D3DCOLORVALUE Specular{1, 1, 1, 1};
};
