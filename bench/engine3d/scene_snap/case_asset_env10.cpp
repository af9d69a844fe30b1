// Environment 10, the candle room: the stone base, the four quadrants of
// flagstones and walls, the open door, the candelabra, sack, barrels,
// skeletons and crates round design 12's board, seen from the start camera
// outside the near wall (which it sees through) with the scene's narrow
// field of view.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetscenery.h"

// Places the scenery first and then the board, light and camera through PlaceRoom. The returned
// centre is ignored because no pieces are set here. A scenery model that cannot be copied is left
// out without stopping the rest.
void SnapAssetEnv10(TSnapContext& c) {
    // The eight quadrant models share this one position and scale, so the layout of the quadrants
    // comes from the models themselves. Change it for all eight together, or floors and walls no
    // longer meet.
    const D3DVECTOR none{0, 0, 0}, parts{0.35f, 0.35f, 0.35f}, at{-2.5f, -3, 9};
    const D3DVECTOR holder{0.02f, 0.0095f, 0.02f}, barrel{0.03f, 0.03f, 0.03f};
    const D3DVECTOR crate{0.015f, 0.015f, 0.015f}, bones{0.1f, 0.1f, 0.1f};
    // A model may appear in several rows, and each row becomes its own object. The three crates
    // form a stack: two stand at z -18 and -16, and the third sits 1.5 higher at z -17, across the
    // gap. Rotations are in radians, so 1.57 is about a quarter turn.
    snapscenery::PlaceRows(c, {{"envhrf.x", {-2.5f, -3.9f, 9}, none, {2, 0.5f, 2}, "envhfloor.jpg"},
                               {"envhr1f.x", at, none, parts, ""},
                               {"envhr1w.x", at, none, parts, "envhwall.jpg"},
                               {"envhr2f.x", at, none, parts, ""},
                               {"envhr2w.x", at, none, parts, "envhwall.jpg"},
                               {"envhr3f.x", at, none, parts, ""},
                               {"envhr3w.x", at, none, parts, "envhwall.jpg"},
                               {"envhr4f.x", at, none, parts, ""},
                               {"envhr4w.x", at, none, parts, "envhwall.jpg"},
                               {"door4.x", {-1.5f, 1, -24}, none, {0.04f, 0.04f, 0.04f}, ""},
                               {"cndlhold4.x", {-16.5f, -1.1f, -15}, none, holder, "darkgray.jpg"},
                               {"cndlhold4.x", {13.5f, -1.1f, -15}, none, holder, "darkgray.jpg"},
                               {"cndlhold4.x", {-16.5f, -1.1f, 30}, none, holder, "darkgray.jpg"},
                               {"cndlhold4.x", {13.5f, -1.1f, 30}, none, holder, "darkgray.jpg"},
                               {"sack.x", {16, -1.2f, -18.5f}, none, {0.2f, 0.1f, 0.2f}, ""},
                               {"barril.x", {-23, -0.1f, 26.98f}, {0, 1.57f, 0}, barrel, ""},
                               {"barril.x", {-22.3f, -0.1f, 25}, {0, 1.57f, 0}, barrel, ""},
                               {"barril.x", {-19.08f, -1.06f, 29.1f}, {-1.57f, 0, 0}, barrel, ""},
                               {"skelett.x", {16, -0.8f, 26}, none, bones, ""},
                               {"skelett2.x", {10, 0, 30}, {-1, 1.5f, 1}, bones, ""},
                               {"crate01.x", {18, -1, -18}, none, crate, ""},
                               {"crate01.x", {18, -1, -16}, none, crate, ""},
                               {"crate01.x", {18, 0.5f, -17}, none, crate, ""}});
    // The values fill Room in its declared order. The empty table name makes PlaceRoom skip the
    // table, so the two zero vectors after the strings go unused. A unit of 0.8 gives squares of
    // 2.7 * 0.8 = 2.16, four times the 0.54 that StartPosition spaces pieces by. The field of view
    // is pi / 10, or 18 degrees, and boardModel is left at its default of true.
    snapscenery::PlaceRoom(c, {"",
                               "",
                               "",
                               none,
                               none,
                               12,
                               {-2.2f, -1.06f, 9.5f},
                               {0.209f, 0.1f, 0.209f},
                               0.8f,
                               {-1, 10, 9.4f},
                               60,
                               0.3f,
                               -55,
                               0.3141593f,
                               0xFF000000});
}
#endif  // REDUDE_SNAP_DESIGNS
