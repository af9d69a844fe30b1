// Generated pictures of the terrain cases: the board's two wood squares, a
// ground texture that tiles, its normal map, and a height map of hills.
#pragma once

#include <QImage>

#include <cstdint>

namespace snapterrain {

// A square of wood, light (maple) or dark (walnut), its grain along y.
QImage WoodSquare(int size, bool light, std::uint32_t seed);
// Grass and earth in patches; repeats without seams.
QImage Ground(int size, std::uint32_t seed);
// The normal map of small bumps of the ground; repeats without seams.
QImage GroundNormals(int size, std::uint32_t seed);
// Rolling hills with a valley through the middle: heights in the red byte.
QImage Hills(int size, std::uint32_t seed);

}  // namespace snapterrain
