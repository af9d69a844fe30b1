// Environment 2, the living room: the walls, parquet, sofa, armchairs,
// tables, desk, curtain and, behind the start camera, lamp, painting,
// plant, pouf and door, placed as the environment builder places them
// round the coffee table with design 0 and set 3, seen from the start
// camera.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetboards.h"
#include "bench/engine3d/scene_snap/assetpieces.h"
#include "bench/engine3d/scene_snap/assetscenery.h"

// Builds the room from the outside in: scenery, then table and board, then the pieces, which need
// the centre that PlaceRoom returns.
void SnapAssetEnv2(TSnapContext& c) {
    constexpr float kPi = 3.14159265f;
    const D3DVECTOR none{0, 0, 0};
    // Equal scale on all three axes; rows that stretch a model spell out their vector instead.
    auto s = [](float v) { return D3DVECTOR{v, v, v}; };
    // Rotations are in radians about each axis, so kPi / 2 about y is a quarter turn. The two
    // armchairs are one model turned by -90 and 180 degrees to face different ways. Each row names
    // its own texture or leaves it empty, in which case no texture is loaded over the model.
    snapscenery::PlaceRows(c,
                           {{"room1wall.x", {1, -4.5f, 7}, none, {0.7f, 0.7f, 1}, "room1wall.jpg"},
                            {"room1fa.x", none, none, s(0.7f), ""},
                            {"lrsofa.x", {-1, -7, 13}, none, s(0.08f), ""},
                            {"lrsessel.x", {-16, -7, 3}, {0, -kPi / 2, 0}, s(0.08f), ""},
                            {"lrsessel.x", {0.5f, -7, -6}, {0, kPi, 0}, s(0.08f), ""},
                            {"lrtisch.x", {-16, -7, 12}, {0, kPi / 2, 0}, s(0.2f), ""},
                            {"lrdesk.x", {25, -7, 0}, {0, kPi / 2, 0}, s(0.25f), ""},
                            {"lrvorhang.x", {27, 0, -45}, {0, kPi / 2, 0}, {0.2f, 0.1f, 0.1f}, ""},
                            {"lrstehlampe.x", {-22, -6, -50}, {0, kPi / 2, 0}, s(0.2f), ""},
                            {"lrpainting2.x", {-25.5f, 5, -40}, {0, -kPi / 2, 0}, s(0.4f), ""},
                            {"lrtisch2.x", {-14, -6.2f, -52}, none, s(0.1f), ""},
                            {"lrtuere.x", {-1.8f, -7, -57}, none, s(0.12f), ""},
                            {"lrplant.x", {-16, -5, -52}, none, s(0.3f), ""},
                            {"lrpuf.x", {-22, -5, -40}, none, s(0.2f), ""}});
    // The unit of 0.2 makes squares of 2.7 * 0.2 = 0.54, which equals kSquare, the spacing
    // StartPosition uses. With another unit the pieces would no longer stand in the middle of
    // their squares. The back value of -27 puts the camera 27 units from the board's centre
    // towards -z.
    const D3DVECTOR centre = snapscenery::PlaceRoom(c, {"lrtable.x",
                                                        "",
                                                        "",
                                                        {-0.55f, -6.5f, 3.0f},
                                                        s(0.25f),
                                                        0,
                                                        {1.0f, -2.36f, 3.0f},
                                                        {0.0523f, 0.03f, 0.0523f},
                                                        0.2f,
                                                        {0, 5, 2},
                                                        60,
                                                        0.4f,
                                                        -27,
                                                        0.2617994f,
                                                        0xFF5A6E8C});
    std::vector<std::int32_t> white, black;
    snapassets::StartPosition(c, 3, centre, &white, &black);
    // This must follow StartPosition, which fills both lists and gives each piece a simple
    // material of its own. The first number there is the piece set, 3, and the one here is the
    // piece material, 0; the two are chosen independently.
    snapboards::DressPieces(c, 0, white, black);
}
#endif  // REDUDE_SNAP_DESIGNS
