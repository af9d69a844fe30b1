// The generated landscapes in scene-snap scenes: a height map from the
// build's program folder made into the scene's terrain as the environment
// builder makes it, with its sky dome, seen from the start camera.
#pragma once

#include "bench/engine3d/scene_snap/snapcase.h"

#include <string>

namespace snapscenery {

struct Landscape {
    const char* heightMap;  // "amap2.bmp"
    const char* texture;
    const char* normalMap;  // "" for none
    D3DVECTOR position;
    float scaleX, scaleZ;
    int step;
    float tiles;
    int col, row;  // the board's first cell
    const char* sky;
    float skyTiles;
    D3DCOLOR skyColour;
    D3DVECTOR light;  // the main light
    float lightRadius;
};

// Builds the landscape and its sky and looks at the board's cells from 14
// up and 30 back; false when the build has not made the files.
bool PlaceLandscape(TSnapContext& c, const Landscape& l);

}  // namespace snapscenery
