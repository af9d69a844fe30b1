// The five static piece sets: their table (files, model scales, the size
// each piece is made to) and the builders of their models. Pieces are
// designed in squares x 100 and written in model units, which the game's
// model scale s and piece-size factor turn back into squares (README).
#pragma once

#include "assets/common/mesh.h"

#include <array>
#include <string>

namespace assets::pieces {

enum Kind { Pawn = 0, Rook, Bishop, Knight, Queen, King };

struct PieceShape {
    int set;
    int kind;
    const char* file;  // in Data/
    float s;           // the model scale the game loads it with
    float height;      // squares
    float base;        // base diameter, squares
};

constexpr int kSets = 5;
constexpr int kKinds = 6;

const std::array<PieceShape, kSets * kKinds>& PieceShapes();
const PieceShape& ShapeOf(int set, int kind);

// The default piece-size factor times the default scene factor.
constexpr float kShownScale = 1.4f;
constexpr float kSquare = 0.54f;  // world units per square

// Model units per square for a piece loaded at model scale s.
inline float UnitsPerSquare(float s) {
    return kSquare / (s * kShownScale);
}

// The piece in model units: y up, the base's centre at the origin with the
// lowest point at y 0, the front toward -z. Closed, outward, with normals and
// texture coordinates.
Mesh BuildPiece(int set, int kind);

// The piece as the text X file the game loads.
std::string PieceXFile(int set, int kind);

// The piece in design units (squares x 100), as BuildPiece scales it.
Mesh BuildPieceDesign(int set, int kind);

}  // namespace assets::pieces
