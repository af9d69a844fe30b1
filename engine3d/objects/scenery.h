// Terrains (kind 9), the sky dome (kind 22), the background (kind 18) and
// the planar mirror: stand-ins that record their calls.
#pragma once

#include "engine3d/core/renderobject.h"
#include "engine3d/objects/stubray.h"

class QImage;

class TD3DTerrain : public TRenderobject {
public:
    TD3DTerrain(const D3DVECTOR& position, std::int32_t index, std::uint8_t category);
    ~TD3DTerrain() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    bool BuildGrid(const TSingleArray& gridValues, float heightScale, std::int32_t texture);
    bool BuildFromHeightMap(const QImage* bitmap, std::int32_t texture, const TSingleArray& values);
    bool ContainsPoint(float x, float z) const;
    bool GetHeight(float& height, float x, float z) const;
    bool Pick(const D3DVECTOR& origin, const D3DVECTOR& target, float& cellU, float& cellV,
              TD3DVector& hitPoint, float& distance);

    TStubRayAnswer RayAnswer;
    TStubGround Ground;
};

class TD3DSkyDome : public TRenderobject {
public:
    explicit TD3DSkyDome(const std::string& textureName);
    ~TD3DSkyDome() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;

    std::string TextureName;
};

class TBackground {
public:
    virtual ~TBackground();
    std::int32_t Render();
    HRESULT RestoreDeviceObjects();
    HRESULT InvalidateDeviceObjects();
};

class TD3DEnvMirror {
public:
    TD3DEnvMirror(const TD3DVector corners[4], const std::string& frameModel);
    virtual ~TD3DEnvMirror();
    // 0 when the reflection pass is set up, 1 when the mirror is out of view.
    std::int32_t BeginReflection();
    void EndReflection();
    bool IsHidden() const { return Hidden; }
    std::int32_t Render();
    HRESULT RestoreDeviceObjects();
    HRESULT InvalidateDeviceObjects();

    TD3DVector Corners[4]{};
    std::string FrameModel;
    bool Usable = true;
    bool Hidden = true;
    // What BeginReflection answers: 0 set up, 1 out of view, or an error code.
    std::int32_t ReflectionAnswer = 1;
};
