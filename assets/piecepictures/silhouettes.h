// The 2D pieces of the animated sets (picture classes 9 to 12): shaded
// silhouettes of each class's creatures, one row of six per colour.
#pragma once

#include <QImage>

namespace assets::pictures {

// Class 9: sets 5 and 6 (fantasy), 10: set 7 (medieval), 11: set 8
// (science fiction), 12: sets 9 and 10 (horror).
QImage CreatureCell(int pictureClass, int kind, bool white, int size);

// Six cells in a row: pawn, rook, bishop, knight, queen, king.
QImage CreatureRow(int pictureClass, bool white, int size = 64);

}  // namespace assets::pictures
