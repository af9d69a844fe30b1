// The two-bone bar held at half its period, its second arm turned by 45
// degrees, with its green part cube, and a small swaying tree beside it.
#include "bench/engine3d/scene_snap/snapcase.h"

#include "engine3d/objects/models.h"
#include "tests/engine3d/support/xskinwriter.h"

void SnapSkinned(TSnapContext& c) {
    using namespace fixtures;
    TEngine& e = c.Engine();
    WriteBytes(c.Path("Data/bar.x"), XSkinnedBar());
    const std::int32_t bar = e.AddD3DObject("bar.x", D3DVECTOR{-1.5f, 0, 0}, D3DVECTOR{0, 0, 0},
                                            D3DVECTOR{1, 1, 1}, 5, 2, 0, 1.0f, "");
    if (bar >= 0) {
        TXFile* model = e.XFiles[std::size_t(e.D3DObjects[std::size_t(bar)]->GetModelIndex())];
        model->SetTrackPosition(0, 0.5);
        model->SetPaused(true);
    }
    // The tree's own scale is the object's: its world matrix goes to the bones.
    const std::int32_t tree = e.AddD3DObjectEx(D3DVECTOR{2.2f, -1.2f, 1}, D3DVECTOR{0, 0, 0},
                                               D3DVECTOR{1, 1, 1}, "tree", "");
    if (tree >= 0) e.D3DObjects[std::size_t(tree)]->SetScale(D3DVECTOR{0.08f, 0.08f, 0.08f});
    c.Scene.AddLight(D3DVECTOR{0, 0, -6}, D3DVECTOR{0, 0, 1}, D3DCOLORVALUE{1, 1, 1, 1},
                     D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 1});
    e.ClearColour = 0xFF0000FF;
    c.Scene.LookAt(D3DVECTOR{0.5f, 0.3f, -5}, D3DVECTOR{0.5f, 0.3f, 0});
}
