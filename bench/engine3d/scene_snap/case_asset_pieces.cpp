// Set 2 "Klassisch" in the start position on a plain board of 0.54-unit
// squares, under a point light from the upper left, seen from the game's
// start camera (field of view pi / 12), with stencil shadows on.
#include "bench/engine3d/scene_snap/assetpieces.h"

void SnapAssetPieces(TSnapContext& c) {
    TEngine& e = c.Engine();
    snapassets::PlainBoard(c);
    snapassets::StartPosition(c, 2);
    c.Scene.AddLight(D3DVECTOR{-3, 6, -2.5f}, D3DVECTOR{0.4f, -0.8f, 0.3f},
                     D3DCOLORVALUE{1, 1, 1, 1}, D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 1}, D3DLIGHT_POINT,
                     60);
    e.SetShadows(true);
    e.ClearColour = 0xFF202830;
    e.SetFieldOfView(0.2617994f);
    c.Scene.LookAt(D3DVECTOR{0, 12, -25}, D3DVECTOR{0.4f, 0, 0});
}
