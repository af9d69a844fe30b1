// The 13 board designs side by side at the default model scale, 0 .. 4 in
// the front row, 5 .. 9 behind them and 10 .. 12 at the back, each with its
// squares, frame and materials as the board-design applier dresses them,
// under a point light high over the front left.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetboards.h"

void SnapAssetDesigns(TSnapContext& c) {
    TEngine& e = c.Engine();
    for (int d = 0; d < 13; ++d) {
        const float x = (float(d % 5) - 2) * 5.6f, z = float(d / 5) * 5.6f;
        snapboards::PlaceBoard(c, d, D3DVECTOR{x, 0, z}, D3DVECTOR{0.05222f, 0.0523f, 0.05222f},
                               0.2f);
    }
    c.Scene.AddLight(D3DVECTOR{-8, 16, -6}, D3DVECTOR{0.4f, -0.8f, 0.4f}, D3DCOLORVALUE{1, 1, 1, 1},
                     D3DCOLORVALUE{0.25f, 0.25f, 0.25f, 1}, D3DLIGHT_POINT, 60);
    e.ClearColour = 0xFF202830;
    e.SetFieldOfView(0.75f);
    c.Scene.LookAt(D3DVECTOR{0, 33, -19}, D3DVECTOR{0, 0, 6});
}
#endif  // REDUDE_SNAP_DESIGNS
