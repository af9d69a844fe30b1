// The generated static piece models in a scene-snap scene: copied from the
// build's program folder, placed at the game's model scale and piece-size
// factor, turned by colour as the game turns them, and dressed in the
// game's piece material 0 ("Klassisch", white and black) with per-pixel
// lighting.
#pragma once

#include "bench/engine3d/scene_snap/snapcase.h"

#include <cstdint>
#include <vector>

namespace snapassets {

// Kinds as the game numbers them.
enum Kind { Pawn = 0, Rook, Bishop, Knight, Queen, King };

constexpr float kSquare = 0.54f;  // world units per square

// The piece's model file and scale s (the game's tables); -1 when the file
// is not in the build's program folder.
std::int32_t PlacePiece(TSnapContext& c, int set, int kind, bool white, const D3DVECTOR& at);

// A plain 8 x 8 board of light and dark squares, its top at y 0.
void PlainBoard(TSnapContext& c);

// The start position of one set, White at -z (rank 1 nearest the camera),
// on a board centred at `centre`; the pieces' indices go to white and black
// when given.
void StartPosition(TSnapContext& c, int set, const D3DVECTOR& centre = {0, 0, 0},
                   std::vector<std::int32_t>* white = nullptr,
                   std::vector<std::int32_t>* black = nullptr);

}  // namespace snapassets
