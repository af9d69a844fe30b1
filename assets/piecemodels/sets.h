// The builders of each set, in design units (squares x 100), and the carved
// parts they share.
#pragma once

#include "assets/common/vecmath.h"
#include "assets/piecemodels/parts.h"
#include "assets/piecemodels/pieceset.h"

#include <vector>

namespace assets::pieces {

// Triangles a piece may have (each is drawn for the mirror, the scene and
// its shadow volume); a knight's carved head gets what its base leaves of
// the knight's budget. At the default camera a square is 52 to 66 pixels
// wide: the turned bodies' rings have as many sides as keep them within
// half a design unit (a third of a pixel) of the circle, and the silhouette
// stays within a pixel of the round shape.
constexpr std::size_t kPieceBudget = 2200;
constexpr std::size_t kKnightBudget = 1700;

Mesh TalloPiece(int kind);     // set 0
Mesh JaspaPiece(int kind);     // set 1
Mesh StauntonPiece(int kind);  // set 2
Mesh RoyalPiece(int kind);     // set 3
Mesh EgyptPiece(int kind);     // set 4

// A knight's head: a side outline (forward, up), inflated to a width that
// runs from the neck to the muzzle, with ears, eyes, nostrils, mouth, cheeks
// and a mane.
struct KnightStyle {
    std::vector<Vec2> outline;  // (forward, y), y from 0 at the neck's foot
    float neckHalf = 13, headHalf = 11.5f, muzzleHalf = 8.5f;
    float rounding = 7;
    float earHeight = 11, earRadius = 3.6f;
    Vec2 earBase{1, 86};  // (forward, y)
    float earLean = -2;   // forward shift of the tip
    Vec2 eye{17, 72};
    float eyeRadius = 3.4f;
    Vec2 nostril{34, 48};
    float nostrilRadius = 2.1f;
    Vec2 mouthFront{36.5f, 40.5f}, mouthBack{26, 41.5f};
    Vec2 cheek{9, 55};
    int maneLobes = 9;
    float maneSize = 4.2f;
    float maneFrom = 8, maneTo = 80;  // along y
    float topY = 97;                  // ear tips, in outline units
};

KnightStyle StauntonKnight();

// The head scaled so that its ear tips reach yTop, its foot at y0.
Mesh KnightHead(const KnightStyle& style, float y0, float yTop, std::size_t triangles = 4000);

// A knight: the turned base (with its own extra parts) and the head from y0
// to yTop, the head given what the knight's budget leaves.
Mesh KnightPiece(const Profile& base, const TurnOptions& options, Mesh baseParts,
                 const KnightStyle& style, float y0, float yTop);

// A bishop's mitre from y0 (neck radius r0) to its top, with the slit cut
// diagonally across its front, and a small ball finial.
Mesh BishopMitre(float y0, float r0, float top, float widest, std::size_t triangles = 1800);

}  // namespace assets::pieces
