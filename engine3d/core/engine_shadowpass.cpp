// The scene drawn with stencil shadows. Until the shadow pass comes, it
// draws the scene as the frame does without shadows.
#include "engine3d/core/engine.h"

#include "engine3d/objects/scenery.h"

bool TEngine::RenderShadowPass(std::uint8_t, std::uint32_t skipKinds) {
    RenderScene(1u << 1, skipKinds);
    if (EnvMirror) EnvMirror->Render();
    RenderScene(1u << 2, skipKinds);
    return true;
}
