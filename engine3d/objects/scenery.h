// The sky dome (kind 22), the background (kind 18) and the planar mirror:
// stand-ins that record their calls. Terrains (kind 9) are in terrain.h.
#pragma once

#include "engine3d/core/renderobject.h"
#include "engine3d/objects/terrain.h"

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
