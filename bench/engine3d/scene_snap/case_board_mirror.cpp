// The game's board mirror: a grey board, a red cube and a yellow sphere
// above it, and their images in the mirror a few thousandths above the
// board, blended by INVDESTCOLOR and DESTALPHA.
#include "bench/engine3d/scene_snap/snapcase.h"

#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"

void SnapBoardMirror(TSnapContext& c) {
    TEngine& e = c.Engine();
    const auto solid = [&](std::int32_t index) {
        if (index >= 0) e.SimpleObjects[std::size_t(index)]->SetSpecular(false);
    };
    solid(e.AddCube(D3DVECTOR{0, -0.05f, 0}, D3DVECTOR{0, 0, 0}, D3DVECTOR{4, 0.1f, 4}, 0x00808080,
                    true));
    solid(e.AddCube(D3DVECTOR{-0.6f, 1, 0.4f}, D3DVECTOR{0, 0.5f, 0}, D3DVECTOR{0.6f, 0.6f, 0.6f},
                    0xFFFF2020, true));
    solid(e.AddSphere(D3DVECTOR{0.8f, 0.6f, -0.2f}, 0xFFFFE020, 0.7f, true, 24, 16));
    if (e.AddEnvMirror(D3DVECTOR{-2, 0.008f, 2}, D3DVECTOR{2, 0.008f, 2}, D3DVECTOR{2, 0.005f, -2},
                       D3DVECTOR{-2, 0.005f, -2}, "")) {
        e.EnvMirror->SetSrcBlend(D3DBLEND_INVDESTCOLOR);
        e.EnvMirror->SetDestBlend(D3DBLEND_DESTALPHA);
    }
    e.ClearColour = 0xFF101820;
    c.Scene.LookAt(D3DVECTOR{0, 3, -4}, D3DVECTOR{0, 0, 0});
}
