// A king of set 2 in each of the 17 piece materials, White beside Black,
// six materials to a row from the front left (0 .. 5, 6 .. 11, 12 .. 16),
// dressed as the game dresses them with reflections on, under a point
// light from the upper left.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetboards.h"
#include "bench/engine3d/scene_snap/assetpieces.h"

#include "engine3d/objects/simpleobj.h"

void SnapAssetMaterials(TSnapContext& c) {
    TEngine& e = c.Engine();
    for (int m = 0; m < 17; ++m) {
        const float x = (float(m % 6) - 2.5f) * 0.9f, z = float(m / 6) * 1.3f;
        const std::int32_t w =
            snapassets::PlacePiece(c, 2, snapassets::King, true, D3DVECTOR{x - 0.22f, 0, z});
        const std::int32_t b =
            snapassets::PlacePiece(c, 2, snapassets::King, false, D3DVECTOR{x + 0.22f, 0, z});
        snapboards::DressPieces(c, m, {w}, {b});
    }
    const std::int32_t floor = e.AddCube(D3DVECTOR{0, -0.05f, 1.4f}, D3DVECTOR{0, 0, 0},
                                         D3DVECTOR{9, 0.1f, 6}, 0xFF3A3F46, true);
    if (floor >= 0) e.SimpleObjects[std::size_t(floor)]->CastsShadow = false;
    c.Scene.AddLight(D3DVECTOR{-4, 6, -4}, D3DVECTOR{0.5f, -0.7f, 0.5f}, D3DCOLORVALUE{1, 1, 1, 1},
                     D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 1}, D3DLIGHT_POINT, 30);
    e.ClearColour = 0xFF202830;
    e.SetFieldOfView(0.8f);
    c.Scene.LookAt(D3DVECTOR{0, 6.0f, -5.2f}, D3DVECTOR{0, 0.1f, 1.0f});
}
#endif  // REDUDE_SNAP_DESIGNS
