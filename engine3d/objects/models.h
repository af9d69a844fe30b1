// X-file models and objects (kinds 15 and 1), MD2 models and objects (kinds
// 16 and 2): stand-ins that record their calls.
#pragma once

#include "engine3d/core/d3dclasses.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/stubray.h"

class TXFile : public TRefObject {
public:
    // Load mode 0 single mesh, 1 frame tree, 2 skinned mesh, 3 tree mesh.
    TXFile(const std::string& name, const D3DVECTOR& scale, std::uint8_t loadMode,
           std::uint16_t options, float animationSpeed);
    ~TXFile() override;
    void GetExtent(bool scaled, TD3DVector& extent) const;
    void SetScale(const D3DVECTOR& scale);
    void SetAnimationSpeed(float speed);
    // The mesh detail ratio (the fifth value of the engine's X factories).
    void SetMeshDetail(float ratio) { MeshDetail = ratio; }
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();

    bool Loaded = false;
    TD3DVector ModelScale{1, 1, 1};
    TD3DVector Extent{}, ScaledExtent{};
    std::uint8_t LoadMode = 0;
    std::uint16_t Options = 0;
    float AnimationSpeed = 0;
    float MeshDetail = 0;
};

class TD3DObject : public TRenderobject {
public:
    TD3DObject(std::int32_t modelIndex, const D3DVECTOR& position, const D3DVECTOR& rotation,
               std::uint8_t category, std::int32_t index);
    ~TD3DObject() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    std::int32_t GetModelIndex() const { return ModelIndex; }
    virtual bool Pick(const D3DVECTOR& origin, const D3DVECTOR& target, bool skipBoxTest,
                      std::int32_t& frameHit, TD3DVector& hitPoint, float& distance);

    std::int32_t ModelIndex = -1;
};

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
    TD3DMD2(std::int32_t skinTexture, std::int32_t modelIndex, float scale,
            std::uint8_t value, std::int32_t index);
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
