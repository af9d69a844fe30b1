// A landscape as the game's scenes make one: a sampled height map of hills
// with a tiled ground texture and its normal map, a quadtree of depth 2,
// drawn through lights.fx "NormalMappingPointLighting" under a low sun.
#include "bench/engine3d/scene_snap/snapcase.h"
#include "bench/engine3d/scene_snap/terrainpictures.h"

#include "engine3d/core/renderobject.h"
#include "engine3d/objects/terrain.h"

void SnapLandscape(TSnapContext& c) {
    TEngine& e = c.Engine();
    snapterrain::Hills(257, 7).save(QString::fromStdString(c.Path("Textures/hills.bmp")), "BMP");
    snapterrain::Ground(256, 8).save(QString::fromStdString(c.Path("Textures/ground.bmp")), "BMP");
    snapterrain::GroundNormals(256, 9).save(QString::fromStdString(c.Path("Textures/groundn.bmp")),
                                            "BMP");
    // 127 x 127 cells of 2 units, heights up to about 60.
    const std::int32_t index = e.AddTerrainFromBitmap(
        "hills.bmp", "ground.bmp", D3DVECTOR{0, -8, 0}, 0.25f, 1, 1, 2, 2, 8, 8, false, true, 5);
    if (index < 0) return;
    TD3DTerrain& land = *e.Terrains[std::size_t(index)];
    land.SetQuadTree(2, 0);
    land.LoadNormalMap("groundn.bmp");
    land.AddEffect(3, "NormalMappingPointLighting");
    c.Scene.AddLight(D3DVECTOR{-260, 70, 120}, D3DVECTOR{0.9f, -0.25f, -0.4f},
                     D3DCOLORVALUE{1, 0.95f, 0.85f, 1}, D3DCOLORVALUE{0.26f, 0.28f, 0.32f, 1},
                     D3DLIGHT_POINT, 2000);
    e.ClearColour = 0xFF8CB4DC;
    e.SetFarPlane(1000);
    c.Scene.LookAt(D3DVECTOR{10, 80, -170}, D3DVECTOR{0, 4, 12});
}
