// Environment 6's landscape: amap1.bmp at (10, -0.1, -20), 1.6 apart in
// cells of 2 pixels, sand tiled 8 times with the dirt's normal map, the
// board's flat cells from (27, 27), under the smoky dome tiled 10 times and
// dimmed to $FFA0A0A0.
#ifdef REDUDE_SNAP_DESIGNS
#include "bench/engine3d/scene_snap/assetscenery.h"

void SnapAssetEnv6(TSnapContext& c) {
    snapscenery::PlaceLandscape(
        c, {"amap1.bmp", "sandw.jpg", "dirtb.jpg", D3DVECTOR{10, -0.1f, -20}, 1.6f, 1.6f, 2, 8, 27,
            27, "border7.jpg", 10, 0xFFA0A0A0, D3DVECTOR{8, 50, -20}, 240});
}
#endif  // REDUDE_SNAP_DESIGNS
