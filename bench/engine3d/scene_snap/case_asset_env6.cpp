// Environment 6's landscape: amap1.bmp at (10, -0.1, -20), 1.6 apart in
// cells of 2 pixels, sand tiled 8 times with the dirt's normal map, the
// board's flat cells from (27, 27), under the smoky dome tiled 10 times and
// dimmed to $FFA0A0A0; the volcano, the three bases, the landing pad with
// its saucer and the three small craters placed as the environment builder
// places them.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetscenery.h"

void SnapAssetEnv6(TSnapContext& c) {
    constexpr float kPi = 3.14159265f;
    if (!snapscenery::PlaceLandscape(
            c, {"amap1.bmp", "sandw.jpg", "dirtb.jpg", D3DVECTOR{10, -0.1f, -20}, 1.6f, 1.6f, 2, 8,
                27, 27, "border7.jpg", 10, 0xFFA0A0A0, D3DVECTOR{8, 50, -20}, 240}))
        return;
    const D3DVECTOR none{0, 0, 0}, small{0.06f, 0.06f, 0.06f};
    snapscenery::PlaceRows(
        c, {{"vulkan.x", {-120, 1, 50}, none, {0.5f, 0.25f, 0.5f}, "cage.jpg"},
            {"stbase.x", {10, 8, -140}, {0, kPi / 2, 0}, {0.02f, 0.05f, 0.3f}, ""},
            {"stbase.x", {120, 7, 0}, {0, -kPi / 2, 0}, {0.3f, 0.05f, 0.05f}, ""},
            {"stbase.x", {-20, 4, 85}, {0, kPi, 0}, {0.2f, 0.07f, 0.08f}, ""},
            {"mbt.x", {40, 4, 76}, none, {6, 3, 6}, ""},
            {"ufo.x", {40, 13, 76}, {-kPi / 2, 0, 0}, {0.08f, 0.08f, 0.08f}, "env3.jpg"},
            {"vulksmall.x", {-50, 1.4f, -18}, none, small, "sandw.jpg"},
            {"vulksmall.x", {-40, 3.5f, 20}, none, small, "sandw.jpg"},
            {"vulksmall.x", {-30, 3.5f, -65}, none, small, "sandw.jpg"}});
}
#endif  // REDUDE_SNAP_DESIGNS
