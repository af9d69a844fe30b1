// Environment 3, the bedroom: the sandstone shell and its siding floor
// turned by -0.4, door, window, chairs, bookcase, chest of drawers,
// painting, rug, clock, dresser and bed placed as the environment builder
// places them round the round table with design 7 and set 0, seen from the
// start camera with the scene's wider field of view.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetboards.h"
#include "bench/engine3d/scene_snap/assetpieces.h"
#include "bench/engine3d/scene_snap/assetscenery.h"

void SnapAssetEnv3(TSnapContext& c) {
    auto s = [](float v) { return D3DVECTOR{v, v, v}; };
    auto yaw = [](float a) { return D3DVECTOR{0, a, 0}; };
    snapscenery::PlaceRows(c, {{"room1a.x", {7, 0, 5}, yaw(-0.4f), {0.5f, 0.7f, 0.7f}, "wall0.jpg"},
                               {"room1ad.x", {36, -4, -12}, yaw(-0.4f), {1, 1.2f, 1}, ""},
                               {"room1f.x", {0, 2.5f, 0}, yaw(-0.4f), s(0.7f), "_siding4.jpg"},
                               {"room3w.x", {-9.8f, 9, -5}, yaw(2.7f), {1, 0.6f, 0.6f}, ""},
                               {"chair2.x", {15, -4, -10}, yaw(3.3f), s(2.2f), ""},
                               {"chair2.x", {17, -4, 8}, yaw(0), s(2.2f), ""},
                               {"bookcase.x", {0.3f, -4.5f, -24}, yaw(-2), s(2.2f), ""},
                               {"chest3.x", {-4, -4, 8.5f}, yaw(-0.4f), s(2.2f), ""},
                               {"painting.x", {-1, 7, 12.3f}, yaw(-0.41f), s(2.2f), ""},
                               {"rug.x", {3, -3.9f, -4}, yaw(2), s(2.2f), ""},
                               {"clock.x", {14, 8, 16}, yaw(-0.4f), s(2.2f), ""},
                               {"dresser.x", {8, -3.9f, -33}, yaw(-2.7f), s(2.2f), ""},
                               {"bed.x", {33, -3.9f, -27}, yaw(-2), s(2.2f), ""}});
    const D3DVECTOR centre = snapscenery::PlaceRoom(c, {"table7.x",
                                                        "",
                                                        "",
                                                        {16, -4, 0},
                                                        s(2.2f),
                                                        7,
                                                        {15.9f, 3.18f, 0},
                                                        {0.05222f, 0.03f, 0.05222f},
                                                        0.2f,
                                                        {13, 10, -1},
                                                        50,
                                                        0.4f,
                                                        -15,
                                                        0.5235988f,
                                                        0xFF5A6E8C});
    std::vector<std::int32_t> white, black;
    snapassets::StartPosition(c, 0, centre, &white, &black);
    snapboards::DressPieces(c, 10, white, black);
}
#endif  // REDUDE_SNAP_DESIGNS
