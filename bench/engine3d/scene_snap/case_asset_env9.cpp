// Environment 9, the torch hall: the floor with its columns, the four
// walls, the torches, the boarded platform and the four pedestals round
// design 10's board, seen from the start camera with the scene's field of
// view; the squares lie on the platform without a board model, as the scene
// has them.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetscenery.h"

void SnapAssetEnv9(TSnapContext& c) {
    constexpr float kPi = 3.14159265f;
    const D3DVECTOR none{0, 0, 0}, room{0, -1.5f, -4}, parts{1.8f, 1.2f, 1.8f};
    auto s = [](float v) { return D3DVECTOR{v, v, v}; };
    snapscenery::PlaceRows(c,
                           {{"central_roomm.x", room, none, parts, ""},
                            {"central_room1.x", room, none, parts, ""},
                            {"torch.x", {-43.5f, 0.8f, 1.65f}, {0, 0.5f, -kPi / 4}, s(0.042f), ""},
                            {"central_room2.x", room, none, parts, ""},
                            {"central_room3.x", room, none, parts, ""},
                            {"torch.x", {41, 1, 0}, {0, 0, -kPi / 4}, s(0.042f), ""},
                            {"central_room4.x", room, none, parts, ""},
                            {"env2f.x", {0, -0.75f, 0}, none, s(0.22f), "crCeilingPCX.jpg"},
                            {"env2e.x", {-5.5f, -0.8f, 6.7f}, none, s(0.15f), ""},
                            {"env2e.x", {5.7f, -0.8f, -6.5f}, none, s(0.15f), ""},
                            {"env2e.x", {5.7f, -0.8f, 6.7f}, none, s(0.15f), ""},
                            {"env2e.x", {-5.5f, -0.8f, -6.5f}, none, s(0.15f), ""}});
    snapscenery::PlaceRoom(c, {"",
                               "",
                               "",
                               none,
                               none,
                               10,
                               {0.1f, -0.875f, 0.1f},
                               {0.05222f, 0.0523f, 0.05222f},
                               0.4f,
                               {0, 12, -6},
                               70,
                               0.3f,
                               -20,
                               0.6283185f,
                               0xFF000000,
                               false});
}
#endif  // REDUDE_SNAP_DESIGNS
