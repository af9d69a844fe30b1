// The generated landscapes in scene-snap scenes: a height map from the
// build's program folder made into the scene's terrain as the environment
// builder makes it, with its sky dome, seen from the start camera.
#pragma once

#include "bench/engine3d/scene_snap/snapcase.h"

#include <string>
#include <vector>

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

// Builds the landscape and its sky and looks at the board's cells from 24
// up and 48 back, over the scenery round it; false when the build has not made the files.
bool PlaceLandscape(TSnapContext& c, const Landscape& l);

// One scenery row of an environment: model, placement and texture ("" for
// none).
struct Row {
    const char* model;
    D3DVECTOR position, rotation, scale;
    const char* texture;
};

// Adds the rows' models as the environment builder does (object group 5,
// lit per pixel), skipping files the build has not made.
void PlaceRows(TSnapContext& c, const std::vector<Row>& rows);

// A room scene's common part: its table and board design at the scene's
// positions (table "" for none), its main light and the start camera: from
// (board x, 12, board z + back) toward the board with the field of view.
struct Room {
    const char* table;
    const char* tableTexture;
    const char* tableNormalMap;
    D3DVECTOR tablePosition, tableScale;
    int design;
    D3DVECTOR boardPosition, boardScale;
    float unit;
    D3DVECTOR light;
    float lightRadius, ambient;
    float back, fieldOfView;
    D3DCOLOR clear;
    bool boardModel = true;  // false: the squares' surface alone, as scenes 7 and 9 have it
};
D3DVECTOR PlaceRoom(TSnapContext& c, const Room& r);

}  // namespace snapscenery
