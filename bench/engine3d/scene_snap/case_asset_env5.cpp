// Environment 5, the cellar kitchen: the sandstone shell, env 1's floor in
// planks, the rafters, the book and the candle on the plank table, bucket,
// chest, oven, broom, shield, stool and wall torch placed as the
// environment builder places them round the table with design 10, seen
// from the start camera.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetscenery.h"

void SnapAssetEnv5(TSnapContext& c) {
    constexpr float kPi = 3.14159265f;
    const D3DVECTOR none{0, 0, 0};
    auto s = [](float v) { return D3DVECTOR{v, v, v}; };
    snapscenery::PlaceRows(
        c, {{"room3.x", {0, -1, 0}, none, s(0.7f), ""},
            {"room1f.x", none, none, s(0.7f), "plank.jpg"},
            {"room31.x", none, none, s(0.7f), ""},
            {"book.x", {-6.4f, 4.15f, 0}, none, s(0.7f), ""},
            {"bucket.x", {15, -6.5f, -22}, none, s(0.7f), ""},
            {"chest2.x", {-15, -4, -20}, {0, kPi, 0}, s(0.15f), ""},
            {"ofen.x", {15, -7, 22}, none, s(0.7f), ""},
            {"broom.x", {17, -1.5f, 14}, {1.8f, 1.2f, 0.3f}, {0.08f, 0.08f, 0.1f}, ""},
            {"schild.x", {-20, 6, -23}, {0, -1.7f, 0}, s(0.12f), ""},
            {"schemel.x", {0, -5.5f, -6}, none, {0.15f, 0.25f, 0.15f}, ""},
            {"torch.x", {-13, 4.5f, -28}, {0, -kPi / 2, -kPi / 4}, s(0.07f), ""},
            {"candle.x", {5.7f, 4.5f, 2}, none, s(0.7f), ""}});
    snapscenery::PlaceRoom(c, {"table2.x",
                               "bucketi.jpg",
                               "woodn.jpg",
                               {0, -0.95f, 0.5f},
                               {0.7f, 0.7f, 1.0f},
                               10,
                               {0.7f, 4.16f, 0.5f},
                               {0.05222f, 0.0523f, 0.05222f},
                               0.2f,
                               {3, 10, 2},
                               50,
                               0.35f,
                               -25,
                               0.2617994f,
                               0xFF5A6E8C});
}
#endif  // REDUDE_SNAP_DESIGNS
