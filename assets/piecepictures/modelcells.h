// The 2D piece sheets of the material classes 0 to 8, drawn from set 2's
// models by the software rasterizer: each class shades the same pieces in
// its own material (lacquer, wood, iron, silver, gold, marble, stone, tinted
// and coloured glass).
#pragma once

#include <QImage>

namespace assets::pictures {

constexpr int kMaterialClasses = 9;

// One piece (kind 0..5) of a material class, white or black, size x size.
QImage ModelCell(int materialClass, int kind, bool white, int size);

// Twelve cells in a row: White pawn, rook, bishop, knight, queen, king, then
// Black's.
QImage ModelSheet(int materialClass, int size = 64);

}  // namespace assets::pictures
