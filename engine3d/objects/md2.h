// MD2 models and objects (kinds 16 and 2): stand-ins that record their
// calls.
#pragma once

#include "engine3d/core/d3dclasses.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/stubray.h"

class TQuakeModel : public TRefObject {
public:
    TQuakeModel();
    ~TQuakeModel() override;
    bool LoadFromFile(const std::string& name);
    HRESULT RestoreDeviceObjects();
    HRESULT InvalidateDeviceObjects();

    bool Loaded = false;
    std::int32_t LogIndex = -1;
};

class TD3DMD2 : public TRenderobject {
public:
    TD3DMD2(std::int32_t skinTexture, std::int32_t modelIndex, float scale, std::uint8_t value,
            std::int32_t index);
    ~TD3DMD2() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    std::int32_t GetModelIndex() const { return ModelIndex; }
    void RefreshMatrix() { UpdateMatrix(); }
    bool Pick(const D3DVECTOR& origin, const D3DVECTOR& target, bool flag, bool skipBoxTest,
              TD3DVector& hitPoint, float& distance);

    std::int32_t SkinTexture = -1;
    TStubRayAnswer RayAnswer;
    std::int32_t ModelIndex = -1;
    float ModelScale = 1;  // the uniform scale
};
