// The default scene: the room, its floor, door, windows, shelves and
// furniture placed as the environment builder places them (the room's
// models at the origin, scale 0.7; the furniture at (-0.55, 0.62, -0.28),
// scale 0.052, 13 and 20 moved, 20 turned, 14 shifted; the side table and
// the floor lamp at their own rows), the marble table and design 1 with set
// 2 in the start position, the room's two lamps and the main light, the
// game's start camera.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetboards.h"
#include "bench/engine3d/scene_snap/assetpieces.h"
#include "engine3d/objects/models.h"

#include <string>

void SnapAssetEnv1(TSnapContext& c) {
    TEngine& e = c.Engine();
    struct Row {
        const char* model;
        D3DVECTOR position, rotation, scale;
        const char* texture;
    };
    const D3DVECTOR room{0.7f, 0.7f, 0.7f}, furniture{0.052f, 0.052f, 0.052f};
    const D3DVECTOR table{-0.55f, 0.62f, -0.28f}, none{0, 0, 0};
    const Row rows[] = {
        {"room1.x", none, none, room, "room1wall.jpg"},
        {"room11.x", {3, 1.2f, 7.5f}, none, furniture, ""},
        {"ctable.x", {24.5f, -6.5f, -4.3f}, none, {0.2f, 0.2f, 0.2f}, ""},
        {"lamp6.x", {-24.5f, -6.4f, -14}, none, {0.3f, 0.2f, 0.3f}, ""},
        {"room12.x", table, none, furniture, ""},
        {"room13.x", {table.x + 6, table.y - 0.6f, table.z + 1}, none, furniture, ""},
        {"room14.x", {table.x - 4, table.y + 0.6f, table.z + 3}, none, furniture, ""},
        {"room15.x", table, none, furniture, ""},
        {"room16.x", table, none, furniture, ""},
        {"room17.x", table, none, furniture, ""},
        {"room18.x", table, none, furniture, ""},
        {"room19.x", table, none, furniture, ""},
        {"room20.x", {table.x + 6, table.y - 0.8f, table.z + 1.3f}, {0, 1, 0}, furniture, ""},
        {"room1d.x", none, none, room, ""},
        {"room1w.x", none, none, room, ""},
        {"room1s.x", none, none, room, ""},
        {"room1sb.x", none, none, room, ""},
        {"room1f.x", none, none, room, ""},
    };
    for (const Row& r : rows) {
        if (!snapboards::Copy(c, std::string("Data/") + r.model)) continue;
        const std::int32_t i =
            e.AddD3DObject(r.model, r.position, r.rotation, r.scale, 5, 0, 0, 0.75f, "");
        if (i < 0) continue;
        if (*r.texture && snapboards::Copy(c, std::string("Textures/") + r.texture))
            e.D3DObjects[std::size_t(i)]->LoadTexture(r.texture);
    }
    snapboards::PlaceTable(c, "table1.x", "marble15.jpg", "", D3DVECTOR{-0.55f, -4.9f, -0.28f},
                           furniture);
    const snapboards::Board b = snapboards::PlaceBoard(c, 1, D3DVECTOR{-0.5f, -0.3f, 3.0f},
                                                       D3DVECTOR{0.05222f, 0.03f, 0.05222f}, 0.2f);
    std::vector<std::int32_t> white, black;
    snapassets::StartPosition(c, 2, b.centre, &white, &black);
    snapboards::DressPieces(c, 2, white, black);
    snapboards::MainLight(c, D3DVECTOR{b.centre.x - 4.5f, b.centre.y + 7, b.centre.z - 6}, 60,
                          0.35f);
    e.SetShadows(true);
    e.ClearColour = 0xFF5A6E8C;
    e.SetFieldOfView(0.2617994f);
    c.Scene.LookAt(D3DVECTOR{b.centre.x, 12, b.centre.z - 25},
                   D3DVECTOR{b.centre.x + 0.4f, b.centre.y, b.centre.z});
}
#endif  // REDUDE_SNAP_DESIGNS
