// The default scene's board: design 1 "Jaspa" on the marble table of
// environment 1, placed as the environment builder places them (table at
// (-0.55, -4.9, -0.28), scale 0.052; board model at (-0.5, -0.3, 3.0), scale
// (0.05222, 0.03, 0.05222); squares 0.54), set 2 in the start position in
// material 2 "Holz", a point light from the upper left, the
// game's start camera (12 up and 25 back from the board's centre, field of
// view pi / 12), stencil shadows on. The light stands over the front left,
// toward the player, so that the pieces' faces are lit as a room's lamp
// lights them.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetboards.h"
#include "bench/engine3d/scene_snap/assetpieces.h"

void SnapAssetBoard(TSnapContext& c) {
    TEngine& e = c.Engine();
    snapboards::PlaceTable(c, "table1.x", "marble15.jpg", "", D3DVECTOR{-0.55f, -4.9f, -0.28f},
                           D3DVECTOR{0.052f, 0.052f, 0.052f});
    const snapboards::Board b = snapboards::PlaceBoard(c, 1, D3DVECTOR{-0.5f, -0.3f, 3.0f},
                                                       D3DVECTOR{0.05222f, 0.03f, 0.05222f}, 0.2f);
    std::vector<std::int32_t> white, black;
    snapassets::StartPosition(c, 2, b.centre, &white, &black);
    snapboards::DressPieces(c, 2, white, black);
    snapboards::MainLight(c, D3DVECTOR{b.centre.x - 4.5f, b.centre.y + 7, b.centre.z - 6}, 50,
                          0.3f);
    e.SetShadows(true);
    e.ClearColour = 0xFF5A6E8C;
    e.SetFieldOfView(0.2617994f);
    c.Scene.LookAt(D3DVECTOR{b.centre.x, 12, b.centre.z - 25},
                   D3DVECTOR{b.centre.x + 0.4f, b.centre.y, b.centre.z});
}
#endif  // REDUDE_SNAP_DESIGNS
