// The generated board designs, tables and piece materials in scene-snap
// scenes: files copied from the build's program folder, the board model and
// its surface placed and dressed as the game's environment builder and
// board-design applier do, pieces dressed in a piece material.
#pragma once

#include "bench/engine3d/scene_snap/snapcase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace snapboards {

// Copies a file ("Data/brett0.x") from the build's program folder into the
// case's; false when the build has not made it.
bool Copy(TSnapContext& c, const std::string& relative);
// Copies the model ("brett0.x") from Data/ and the textures its materials
// name; false when the build has not made the model.
bool CopyModel(TSnapContext& c, const std::string& model);

struct Board {
    std::int32_t model = -1;    // the X object of the board model
    std::int32_t surface = -1;  // the terrain of the squares
    D3DVECTOR centre{};         // the middle of the playing surface
};

// The design's board model at `position` with the model scale, and the
// 8 x 8 board surface on it (squares of 2.7 x unit), dressed with the
// design's textures and materials; light source 0 lights it.
Board PlaceBoard(TSnapContext& c, int design, const D3DVECTOR& position, const D3DVECTOR& scale,
                 float unit, bool model = true);

// Light source 0 (and the device's light) as a white point light with
// specular highlights: ambient is the device's and the light's ambient.
void MainLight(TSnapContext& c, const D3DVECTOR& position, float radius, float ambient);

// A table model at its placement with its texture (and normal map).
std::int32_t PlaceTable(TSnapContext& c, const std::string& model, const std::string& texture,
                        const std::string& normalMap, const D3DVECTOR& position,
                        const D3DVECTOR& scale);

// Dresses X objects in piece material n as the game does with reflections
// on: its textures, cube maps, normal maps and second textures, its two
// materials and the lighting technique each colour gets.
void DressPieces(TSnapContext& c, int material, const std::vector<std::int32_t>& white,
                 const std::vector<std::int32_t>& black);

}  // namespace snapboards
