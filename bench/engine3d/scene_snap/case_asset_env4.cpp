// Environment 4's landscape: amap2.bmp at (0, -6.5, 0), 0.8 x 1.0 apart in
// cells of 4 pixels, grass tiled 10 times, the board's flat cells from
// (12, 10), under the cloud dome tiled 12 times.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetscenery.h"

void SnapAssetEnv4(TSnapContext& c) {
    snapscenery::PlaceLandscape(
        c, {"amap2.bmp", "veg004.jpg", "", D3DVECTOR{0, -6.5f, 0}, 0.8f, 1.0f, 4, 10, 12, 10,
            "skyb3.jpg", 12, 0xFFFFFFFF, D3DVECTOR{-20, 100, 65}, 200});
}
#endif  // REDUDE_SNAP_DESIGNS
