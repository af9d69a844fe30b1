/*
 * Gives the sky dome, the background and the mirror bodies that draw nothing: each step passes its
 * class and step name to StubCall, or to StubRestore for a restore, and the Render methods written
 * out here return 0.
 */
#include "engine3d/objects/scenery.h"

#include "engine3d/objects/stubsupport.h"

TD3DSkyDome::TD3DSkyDome(const std::string& textureName)
    : TRenderobject(0, 22), TextureName(textureName) {
    StubCall("TD3DSkyDome", "Create", 0);
}

TD3DSkyDome::~TD3DSkyDome() {
    // The constructor reports index 0, the one it hands to the base; this reports whatever index
    // the object holds by the end.
    StubCall("TD3DSkyDome", "Destroy", Info.Index);
}

REDUDE_STUB_RENDER_BODIES(TD3DSkyDome)

TBackground::~TBackground() {
    StubCall("TBackground", "Destroy", 0);
}

std::int32_t TBackground::Render() {
    StubCall("TBackground", "Render", 0);
    return 0;
}

HRESULT TBackground::RestoreDeviceObjects() {
    return StubRestore("TBackground", 0);
}

HRESULT TBackground::InvalidateDeviceObjects() {
    StubCall("TBackground", "Release", 0);
    return S_OK;
}

TD3DEnvMirror::TD3DEnvMirror(const TD3DVector corners[4], const std::string& frameModel)
    : FrameModel(frameModel) {
    // An array parameter is only a pointer, so the caller must supply at least four corners.
    for (int i = 0; i < 4; ++i) Corners[i] = corners[i];
    StubCall("TD3DEnvMirror", "Create", 0);
}

TD3DEnvMirror::~TD3DEnvMirror() {
    StubCall("TD3DEnvMirror", "Destroy", 0);
}

std::int32_t TD3DEnvMirror::BeginReflection() {
    StubCall("TD3DEnvMirror", "BeginReflection", 0);
    // The member alone decides the answer; neither the view nor the plane is tested.
    return ReflectionAnswer;
}

void TD3DEnvMirror::EndReflection() {
    StubCall("TD3DEnvMirror", "EndReflection", 0);
}

std::int32_t TD3DEnvMirror::Render() {
    StubCall("TD3DEnvMirror", "Render", 0);
    return 0;
}

HRESULT TD3DEnvMirror::RestoreDeviceObjects() {
    return StubRestore("TD3DEnvMirror", 0);
}

HRESULT TD3DEnvMirror::InvalidateDeviceObjects() {
    StubCall("TD3DEnvMirror", "Release", 0);
    return S_OK;
}
