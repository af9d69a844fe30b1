// Cells of the 2D piece pictures: drawn finely, then resolved to hard-edged
// pixels on the transparent key (pure blue), with a one-pixel outline, so
// that no blended edge shows a blue fringe on the board.
#pragma once

#include <QImage>

#include <vector>

namespace assets::pictures {

constexpr QRgb kKey = 0xFF0000FF;  // pure blue: TColor $FF0000

// A cell drawn at `ss` samples per pixel in each direction.
struct FineCell {
    int size = 64, ss = 4;
    std::vector<QRgb> colour;  // (size * ss)^2 samples
    std::vector<bool> cover;
    FineCell(int size, int ss);
    int Side() const { return size * ss; }
};

// A pixel belongs to the piece when at least half its samples do; its colour
// is the mean of those samples. Piece pixels next to the key (or the cell's
// edge) take the outline colour. No piece pixel is the key colour.
QImage Resolve(const FineCell& cell, QRgb outline);

// A picture that is never the key colour where it is not the key.
QRgb AvoidKey(QRgb c);

}  // namespace assets::pictures
