// MD2 objects: three sheets of a generated model with a wave running along
// them, each at another animation position (a key frame and two blends),
// under a directional light.
#include "bench/engine3d/scene_snap/snapcase.h"

#include "engine3d/objects/md2.h"
#include "tests/engine3d/support/md2writer.h"
#include "tests/engine3d/support/xwriter.h"

void SnapMD2(TSnapContext& c) {
    using namespace fixtures;
    TEngine& e = c.Engine();
    WriteBytes(c.Path("Data/wave.md2"), MD2Bytes(MD2Sheet(16, 8, 12)));
    const float positions[3] = {0, 2.5f, 7.25f};
    for (int i = 0; i < 3; ++i) {
        const std::int32_t index = e.AddMD2Object(
            "wave.md2", "", D3DVECTOR{-4.5f + 4.5f * float(i), 0, 0}, D3DVECTOR{-0.5f, 0, 0}, 1, 0);
        if (index < 0) continue;
        TD3DMD2& o = *e.MD2Objects[std::size_t(index)];
        o.SetAnimation(0, -1, positions[i], positions[i], 0);
        o.FramePosition = positions[i];
        o.SetMaterial(
            MakeMaterial(MakeColorValue(0.9f, 0.6f, 0.2f, 1), MakeColorValue(0.9f, 0.6f, 0.2f, 1),
                         MakeColorValue(0.2f, 0.2f, 0.2f, 1), MakeColorValue(0, 0, 0, 1), 20));
    }
    c.Scene.AddLight(D3DVECTOR{0, 6, -6}, D3DVECTOR{0.3f, -0.6f, 0.7f}, D3DCOLORVALUE{1, 1, 1, 1},
                     D3DCOLORVALUE{0.25f, 0.25f, 0.25f, 1});
    e.ClearColour = 0xFF202830;
    c.Scene.LookAt(D3DVECTOR{0, 4, -11}, D3DVECTOR{0, 0, 0});
}
