// Simple solids: a wireframe and a solid cube and a sphere with a checker
// texture, under a directional light.
#include "bench/engine3d/scene_snap/snapcase.h"

#include "engine3d/core/renderobject.h"
#include "engine3d/objects/simpleobj.h"
#include "tests/engine3d/support/pictures.h"

// The camera looks from above and in front at the origin, where the second cube stands; the other
// two solids sit 1.6 to either side of it.
void SnapSolids(TSnapContext& c) {
    TEngine& e = c.Engine();
    // The picture has to be on disk before the sphere asks for it below, where LoadTexture gets
    // the bare file name.
    fixtures::Checker(64, 64, 8, QColor(240, 240, 240), QColor(40, 90, 200))
        .save(QString::fromStdString(c.Path("Textures/checker.bmp")), "BMP");
    e.AddCube(D3DVECTOR{-1.6f, 0, 0}, D3DVECTOR{0.3f, 0.6f, 0}, D3DVECTOR{1, 1, 1}, 0xFFE03020,
              true);
    e.AddCube(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0.4f, 0}, D3DVECTOR{1, 0.5f, 1}, 0xFFFFFF00, false);
    const std::int32_t sphere = e.AddSphere(D3DVECTOR{1.6f, 0, 0}, 0xFFFFFFFF, 1.2f, true, 24, 16);
    // The index is checked first because a negative one cast to size_t would read far outside
    // SimpleObjects.
    if (sphere >= 0) e.SimpleObjects[std::size_t(sphere)]->LoadTexture("checker.bmp");
    c.Scene.AddLight(D3DVECTOR{-4, 6, -6}, D3DVECTOR{0.5f, -0.6f, 0.6f}, D3DCOLORVALUE{1, 1, 1, 1},
                     D3DCOLORVALUE{0.25f, 0.25f, 0.25f, 1});
    e.ClearColour = 0xFF203040;
    c.Scene.LookAt(D3DVECTOR{0, 3, -6}, D3DVECTOR{0, 0, 0});
}
