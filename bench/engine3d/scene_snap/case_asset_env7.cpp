// Environment 7, the space station: the deck's rim, its bulkheads with the
// two hull textures, the hull's lip and the floor plate round design 11's
// board, the freighter and the ringed planet under the star dome, seen from
// the start camera; the squares lie on the plate without a board model, as
// the scene has them.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetboards.h"
#include "bench/engine3d/scene_snap/assetscenery.h"
#include "engine3d/core/engine.h"
#include "engine3d/objects/scenery.h"

void SnapAssetEnv7(TSnapContext& c) {
    constexpr float kPi = 3.14159265f;
    const D3DVECTOR none{0, 0, 0};
    snapscenery::PlaceRows(
        c, {{"env3.x", {0, 0.25f, 0}, none, {0.1f, 0.07f, 0.1f}, ""},
            {"env31.x", {0, 0.25f, 8.5f}, none, {0.12f, 0.08f, 0.12f}, "env31.jpg"},
            {"env31.x", {0, 0.25f, -8.5f}, {0, kPi, 0}, {0.12f, 0.08f, 0.12f}, "env32.jpg"},
            {"env32.x", {0.1f, -0.12f, 0}, none, {0.13f, 0.07f, 0.13f}, ""},
            {"env3c.x", {0, -0.04f, 0}, none, {0.1f, 0.01f, 0.1f}, ""},
            {"spacefreighter.x", {-50, 4, 35}, {0, 0.2f, 0}, {2, 2, 2}, "env32.jpg"},
            {"sfplanet.x", {-60, 9, -70}, {0, -1, 0}, {1, 1, 1}, "black12.jpg"}});
    snapscenery::PlaceRoom(c, {"",
                               "",
                               "",
                               none,
                               none,
                               11,
                               {0.16f, -0.05f, 0.16f},
                               {0.05222f, 0.0523f, 0.05222f},
                               0.3f,
                               {0, 10, 0},
                               50,
                               0.5f,
                               -35,
                               0.2617994f,
                               0xFF000000,
                               false});
    TEngine& e = c.Engine();
    if (snapboards::Copy(c, "Textures/skyb3.jpg") && e.AddSkyDome("skyb3.jpg"))
        e.SkyDome->SetTextureScale(15, 15);
}
#endif  // REDUDE_SNAP_DESIGNS
