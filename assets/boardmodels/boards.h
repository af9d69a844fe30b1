// The board designs' models: a frame round a recessed playing area, in
// model units (the game shows them at 0.05222 in x and z, so the 82.7-unit
// playing area is the board surface's 4.32 world units).
//
// Origin at the centre of the bottom, the lowest point at y 0, x to the
// right (files a..h), z away from the viewer (ranks 1..8). The playing level
// (where the board surface lies) is kPlayLevel; the inner floor lies 0.3
// below it, and the frame rises the design's rim height above it.
#pragma once

#include "assets/common/mesh.h"

#include <string>
#include <vector>

namespace boards {

constexpr float kPlayArea = 82.7f;   // 4.32 / 0.05222
constexpr float kFrameWidth = 6.0f;  // from the playing area to the outer edge
constexpr float kPlayLevel = 5.0f;   // height of the playing level above the bottom
constexpr float kFloorDepth = 0.3f;  // the inner floor below the playing level

struct BoardModel {
    const char* file;  // "brett0.x"
    float rim;         // height of the frame above the playing level (|BoardHeight|)
    const char* look;  // a word for the preview
};

const std::vector<BoardModel>& BoardModels();

// The model's mesh with one material index per triangle, and its materials.
struct BuiltBoard {
    assets::Mesh mesh;
    std::vector<std::uint32_t> faceMaterial;
    std::vector<assets::XMaterial> materials;
};
BuiltBoard BuildBoard(const BoardModel& model);

std::string BoardXFile(const BoardModel& model);

// The frame's cross-section as sampled: (distance out from the playing
// area's edge, height), from the bottom's inner edge to the inner floor.
std::vector<assets::Vec2> BoardSection(const BoardModel& model);

}  // namespace boards
