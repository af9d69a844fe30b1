/*
 * Fills a scene with either an outdoor landscape or a room, and scatters scenery models in both.
 * PlaceLandscape makes the terrain, light, sky and camera; PlaceRoom does the same job indoors
 * with a table and a board, and returns the board's centre so that the caller can set pieces on
 * it. PlaceRows adds models one by one and passes over those it cannot get. Files are copied into
 * the case before the engine is asked to load them.
 */
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetscenery.h"

#include "bench/engine3d/scene_snap/assetboards.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/terrain.h"

namespace snapscenery {

bool PlaceLandscape(TSnapContext& c, const Landscape& l) {
    TEngine& e = c.Engine();
    // All three copies come before the first engine call, so a missing file returns false with
    // nothing added to the scene.
    if (!snapboards::Copy(c, std::string("Textures/") + l.heightMap) ||
        !snapboards::Copy(c, std::string("Textures/") + l.texture) ||
        !snapboards::Copy(c, std::string("Textures/") + l.sky))
        return false;
    const std::int32_t index =
        e.AddTerrainFromBitmap(l.heightMap, l.texture, l.position, 0.05f, l.scaleX, l.scaleZ,
                               l.step, l.step, l.tiles, l.tiles, false, true, 5);
    if (index < 0) return false;
    TD3DTerrain& land = *e.Terrains[std::size_t(index)];
    land.SetQuadTree(2, 0);
    // The normal map needs a name, a copied file and an accepted effect, tested in that order; if
    // one fails, the terrain falls back to plain per-pixel lighting.
    if (*l.normalMap && snapboards::Copy(c, std::string("Textures/") + l.normalMap) &&
        land.AddEffect(3, "NormalMappingPointLighting"))
        land.LoadNormalMap(l.normalMap);
    else
        land.AddEffect(2, "PerPixelPointLighting");
    snapboards::MainLight(c, l.light, l.lightRadius, 0.35f);
    if (e.AddSkyDome(l.sky)) {
        e.SkyDome->SetTextureScale(l.skyTiles, l.skyTiles);
        e.SkyDome->SetColor(l.skyColour);
    }
    // In a board of 8 cells, numbered 0 to 7, cells 3 and 4 are the middle pair. For a board
    // starting at (12, 10) the points come from cells (15, 13) and (16, 14); x and z are averaged,
    // while the height is the first point's.
    const TD3DVector a = land.GetCellPoint(MakePos(l.col + 3, l.row + 3), 0);
    const TD3DVector b = land.GetCellPoint(MakePos(l.col + 4, l.row + 4), 0);
    const D3DVECTOR centre{0.5f * (a.x + b.x), a.y, 0.5f * (a.z + b.z)};
    e.SetFarPlane(300);
    c.Scene.LookAt(D3DVECTOR{centre.x, centre.y + 24, centre.z - 48}, centre);
    return true;
}

void PlaceRows(TSnapContext& c, const std::vector<Row>& rows) {
    TEngine& e = c.Engine();
    for (const Row& r : rows) {
        if (!snapboards::CopyModel(c, r.model)) continue;
        const std::int32_t i =
            e.AddD3DObject(r.model, r.position, r.rotation, r.scale, 5, 0, 0, 0.75f, "");
        if (i < 0) continue;
        TD3DObject& o = *e.D3DObjects[std::size_t(i)];
        // The first character is tested, so "no texture" must be an empty string and not a null
        // pointer.
        if (*r.texture && snapboards::Copy(c, std::string("Textures/") + r.texture))
            o.LoadTexture(r.texture);
        o.AddEffect(2, "PerPixelPointLighting");
    }
}

D3DVECTOR PlaceRoom(TSnapContext& c, const Room& r) {
    TEngine& e = c.Engine();
    if (*r.table)
        snapboards::PlaceTable(c, r.table, r.tableTexture, r.tableNormalMap, r.tablePosition,
                               r.tableScale);
    const snapboards::Board b =
        snapboards::PlaceBoard(c, r.design, r.boardPosition, r.boardScale, r.unit, r.boardModel);
    snapboards::MainLight(c, r.light, r.lightRadius, r.ambient);
    e.SetShadows(true);
    e.ClearColour = r.clear;
    e.SetFieldOfView(r.fieldOfView);
    e.SetFarPlane(300);
    // The camera height of 12 is absolute, not measured from the board, whereas x and z follow the
    // board's centre. A negative back puts the camera on the -z side, White's side.
    c.Scene.LookAt(D3DVECTOR{b.centre.x, 12, b.centre.z + r.back},
                   D3DVECTOR{b.centre.x + 0.4f, b.centre.y, b.centre.z});
    return b.centre;
}

}  // namespace snapscenery
#endif  // REDUDE_SNAP_DESIGNS
