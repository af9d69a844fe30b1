// One static set in a row: White's pawn, rook, bishop, knight, queen and
// king, then Black's, 0.52 units apart, seen from the front and a little
// above, under a point light from the upper left (no board, so that each
// piece stands against the background).
#include "bench/engine3d/scene_snap/assetpieces.h"

namespace {

void SetRow(TSnapContext& c, int set) {
    TEngine& e = c.Engine();
    for (int i = 0; i < 12; ++i)
        snapassets::PlacePiece(c, set, i % 6, i < 6, D3DVECTOR{(float(i) - 5.5f) * 0.52f, 0, 0});
    c.Scene.AddLight(D3DVECTOR{-4, 5, -5}, D3DVECTOR{0.5f, -0.5f, 0.6f}, D3DCOLORVALUE{1, 1, 1, 1},
                     D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 1}, D3DLIGHT_POINT, 60);
    e.ClearColour = 0xFF405060;
    e.SetFieldOfView(0.2617994f);
    c.Scene.LookAt(D3DVECTOR{0, 4.6f, -26}, D3DVECTOR{0, 0.45f, 0});
}

}  // namespace

void SnapAssetSet0(TSnapContext& c) {
    SetRow(c, 0);
}
void SnapAssetSet1(TSnapContext& c) {
    SetRow(c, 1);
}
void SnapAssetSet2(TSnapContext& c) {
    SetRow(c, 2);
}
void SnapAssetSet3(TSnapContext& c) {
    SetRow(c, 3);
}
void SnapAssetSet4(TSnapContext& c) {
    SetRow(c, 4);
}
