// Direct3D lights of the engine's light list: a stand-in that records its
// calls and keeps the values the effect binder reads.
#pragma once

#include "engine3d/core/global.h"

class TD3DLight {
public:
    // A point light at (0, 0, 0) with white colours; the name is cut to 50.
    TD3DLight(const std::string& name, std::int32_t index);
    virtual ~TD3DLight();
    // Copies the values into the Direct3D light record.
    void Update();
    // Sets the light on the device again.
    HRESULT RestoreDeviceObjects();
    HRESULT InvalidateDeviceObjects();

    std::string Name;
    std::int32_t Index = 0;
    TD3DVector Position{}, Direction{};
    D3DCOLORVALUE Ambient{1, 1, 1, 1}, Diffuse{1, 1, 1, 1}, Specular{1, 1, 1, 1};
    D3DLIGHT9 Light{};
};
