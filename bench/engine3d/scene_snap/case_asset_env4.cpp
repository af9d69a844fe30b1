// Environment 4's landscape: amap2.bmp at (0, -6.5, 0), 0.8 x 1.0 apart in
// cells of 4 pixels, grass tiled 10 times, the board's flat cells from
// (12, 10), under the cloud dome tiled 12 times; the scenery placed as the
// environment builder places it: stones, rocks, the fallen trunk, crate,
// crystals, mountains, outcrops, camp fire and trees (three of them on the
// ground's surface points).
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetscenery.h"
#include "engine3d/core/engine.h"
#include "engine3d/objects/terrain.h"

void SnapAssetEnv4(TSnapContext& c) {
    constexpr float kPi = 3.14159265f;
    if (!snapscenery::PlaceLandscape(
            c, {"amap2.bmp", "veg004.jpg", "", D3DVECTOR{0, -6.5f, 0}, 0.8f, 1.0f, 4, 10, 12, 10,
                "skyb3.jpg", 12, 0xFFFFFFFF, D3DVECTOR{-20, 100, 65}, 200}))
        return;
    TD3DTerrain& land = *c.Engine().Terrains.back();
    auto ground = [&](float x, float z) {
        const TD3DVector p = land.GetSurfacePoint(D3DVECTOR{x, -6, z});
        return D3DVECTOR{p.x, p.y, p.z};
    };
    const D3DVECTOR none{0, 0, 0};
    auto s = [](float v) { return D3DVECTOR{v, v, v}; };
    snapscenery::PlaceRows(
        c, {{"stones3.x", {32, 2, 41}, {0, 0.9f, 0}, s(0.08f), ""},
            {"stone2.x", {-20, -6.5f, 26}, {1.57f, 1.57f, 0.2f}, {0.1f, 0.24f, 0.1f}, ""},
            {"ftree.x", {-34.5f, -3, 3.36f}, {0, 1.5f, 1.57f}, {3, 5, 3}, ""},
            {"crate.x", {4, -4.7f, -35}, {0, 0.9f, 0}, s(0.07f), ""},
            {"crystal.x", {15, -3, 55}, none, s(0.2f), "glass2.jpg"},
            {"crystal.x", {-4, 0.1f, -60}, none, s(0.2f), "glass2.jpg"},
            {"crystal.x", {-42, 1.6f, 11.4f}, {-0.5f, -1, 0}, {0.15f, 0.2f, 0.15f}, "glass2.jpg"},
            {"berg2.x", {0, -9, -78}, none, {1.5f, 0.8f, 0.5f}, "berg.jpg"},
            {"berg2.x", {-50, -12, 0}, {0, kPi, 0}, {0.2f, 1, 4}, "berg.jpg"},
            {"felsen.x", {4, -30, 65}, {0, kPi / 8, 0}, {2, 0.5f, 0.6f}, "berg.jpg"},
            {"felsen.x", {57, -6, -30}, none, {0.3f, 0.2f, 1}, "berg.jpg"},
            {"felsen.x", {-40, -9, 70}, {0, -0.2f, 0}, {0.8f, 0.2f, 0.3f}, "berg.jpg"},
            {"campfire.x", {18, -6.2f, -35}, none, s(0.6f), ""},
            {"baum.x", {-10, 7, -34.7f}, {0.4f, 0, -0.5f}, s(0.6f), "bark01.jpg"},
            {"monstertree.x", {-20, -5.5f, 45}, {0, -0.7f, 0}, s(0.1f), ""},
            {"tree09.x", {-35, -4, 30}, {0, 2.5f, 0.2f}, s(6), ""},
            {"tree09.x", ground(25, 56), {0, kPi / 5, 0}, s(5), ""},
            {"tree09.x", ground(32, -20), {0, -kPi / 5, 0}, s(5), ""},
            {"tree03.x", ground(35, 28), {0, -2.2f, 0.5f}, s(6), ""}});
}
#endif  // REDUDE_SNAP_DESIGNS
