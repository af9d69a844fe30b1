// Environment 8, the dragon hall: the hall, its granite dais, the hanging
// cage, barrel, chest, the dragon's two parts, the wall torches and the four
// braziers round the stone table with design 9, seen from the start camera.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetscenery.h"

// Builds the scene in two steps on the shared context: one table of rows sets out the hall and its
// furnishings, then a single room record adds the table, the board and the view. The coordinates
// are absolute, so moving the hall does not carry the rest along.
void SnapAssetEnv8(TSnapContext& c) {
    constexpr float kPi = 3.14159265f;
    const D3DVECTOR none{0, 0, 0};
    auto s = [](float v) { return D3DVECTOR{v, v, v}; };
    // Both dragon rows share this scale as well as position and turn, so that the two parts join;
    // change them together.
    const D3DVECTOR dragon{0.25f, 0.25f, 0.3f};
    // The four env2a rows stand at x -4.5 and 3.5, z -3.4 and 8, so their middle is (-0.5, 2.3),
    // almost the board's (-0.55, 2.3) below. The torches mirror each other at x -40 and 40, the
    // second turned by pi.
    snapscenery::PlaceRows(c, {{"env2b.x", {0, 8, 0}, none, s(0.6f), ""},
                               {"cage.x", {-10, 3.5f, 2}, none, s(0.03f), ""},
                               {"cage2.x", {-10, 3.5f, 2}, none, s(0.03f), ""},
                               {"barrel2.x", {-35, -7.75f, -5}, none, s(0.07f), ""},
                               {"chesta.x", {38, -7.75f, -0.55f}, {0, -1.57f, 0}, s(0.07f), ""},
                               {"dragon1.x", {10, -10, 2.3f}, {0, kPi / 2, 0}, dragon, ""},
                               {"dragon2.x", {10, -10, 2.3f}, {0, kPi / 2, 0}, dragon, ""},
                               {"env2x.x", {0, -8, 0}, none, {0.8f, 2, 0.8f}, "granit.jpg"},
                               {"torch.x", {-40, 2, 2}, {0, 0, -kPi / 4}, s(0.07f), ""},
                               {"torch.x", {40, 2, 2}, {0, kPi, -kPi / 4}, s(0.07f), ""},
                               {"env2a.x", {-4.5f, 0, 8}, {0, kPi / 2, 0}, s(0.6f), ""},
                               {"env2a.x", {3.5f, 0, -3.4f}, {0, -kPi / 2, 0}, s(0.6f), ""},
                               {"env2a.x", {3.5f, 0, 8}, {0, kPi / 2, 0}, s(0.7f), ""},
                               {"env2a.x", {-4.5f, 0, -3.4f}, {0, -kPi / 2, 0}, s(0.7f), ""}});
    // The values are matched by position, so two neighbours of one type can be swapped without a
    // compile error. 0.2617994 is pi / 12, a field of view of 15 degrees.
    snapscenery::PlaceRoom(c, {"table.x",
                               "bstone1.jpg",
                               "bPlatte2.jpg",
                               {-0.55f, 0.5f, -0.28f},
                               {0.05f, 0.04f, 0.05f},
                               9,
                               {-0.55f, -0.24f, 2.3f},
                               s(0.065f),
                               0.25f,
                               {0, 12, -8},
                               60,
                               0.3f,
                               -30,
                               0.2617994f,
                               0xFF000000});
}
#endif  // REDUDE_SNAP_DESIGNS
