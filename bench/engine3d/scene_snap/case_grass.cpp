// Grass as the game's landscapes lay it: four image arrays of 8 x 8 random
// copies of a generated tuft and a wider one of 40 x 40, standing on the
// terrain of a height map of hills, swaying, seen from low over the ground.
#include "bench/engine3d/scene_snap/snapcase.h"
#include "bench/engine3d/scene_snap/terrainpictures.h"

#include "engine3d/core/random.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/terrain.h"
#include "tests/engine3d/support/foliage.h"

void SnapGrass(TSnapContext& c) {
    TEngine& e = c.Engine();
    snapterrain::Hills(129, 7).save(QString::fromStdString(c.Path("Textures/hills.bmp")), "BMP");
    snapterrain::Ground(256, 8).save(QString::fromStdString(c.Path("Textures/ground.bmp")), "BMP");
    fixtures::GrassTuft(128, 128, 3)
        .save(QString::fromStdString(c.Path("Textures/grass.png")), "PNG");
    const std::int32_t index =
        e.AddTerrainFromBitmap("hills.bmp", "ground.bmp", D3DVECTOR{0, -3, 0}, 0.04f, 0.5f, 0.5f, 1,
                               1, 6, 6, false, true, 5);
    if (index < 0) return;
    SharedRandom().SetSeed(1);
    const std::uint8_t flags = ArrayOnTerrain | ArrayRandom;
    const D3DVECTOR sway{0.25f, 0, 0.12f};
    for (int k = 0; k < 4; ++k) {
        const float x = float(k % 2) * 9 - 9, z = float(k / 2) * 7 - 14;
        e.AddImageArray(D3DVECTOR{x, 0, z}, D3DVECTOR{x + 9, 0, z + 7}, sway, 8, 8,
                        D3DXVECTOR2(1.3f, 1.0f), flags, "grass.png", 0xFFD8F0C0, 0.15f, 0.15f, 0);
    }
    e.AddImageArray(D3DVECTOR{-20, 0, -6}, D3DVECTOR{20, 0, 24}, sway, 40, 40,
                    D3DXVECTOR2(1.3f, 1.0f), flags, "grass.png", 0xFFD8F0C0, 0.15f, 0.15f, 0);
    c.Scene.AddLight(D3DVECTOR{-60, 40, -30}, D3DVECTOR{0.6f, -0.6f, 0.4f},
                     D3DCOLORVALUE{1, 0.95f, 0.85f, 1}, D3DCOLORVALUE{0.45f, 0.47f, 0.5f, 1});
    e.ClearColour = 0xFF8CB4DC;
    e.SetFarPlane(400);
    // The camera a little over the ground in front of the near arrays.
    float ground = 0;
    e.GetGroundHeight(ground, TEngine::AllKinds, 0, -17, 0, 0);
    c.Scene.LookAt(D3DVECTOR{0, ground + 2.2f, -19}, D3DVECTOR{0, ground + 0.6f, -6});
}
