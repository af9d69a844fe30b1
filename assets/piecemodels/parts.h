// Parts that the piece sets share: turned bodies, crenellations, crosses,
// rings of balls and carved heads, all in design units (squares x 100).
#pragma once

#include "assets/common/builders.h"
#include "assets/common/mesh.h"
#include "assets/common/profile.h"
#include "assets/common/sdf.h"

#include <vector>

namespace assets::pieces {

struct TurnOptions {
    int segments = 24;        // around the axis, at most
    float roundError = 0.5f;  // how far a ring's sides may lie inside its circle
    int maxSegments = 36;     // profile segments the triangle budget allows
    float tolerance = 0.25f;  // chord deviation, design units
    float maxTurnDeg = 28;    // between kept profile normals
    float vLength = 100;      // arc length per unit of v
};

// Segments a ring of radius r needs so that its sides lie within error of
// the circle (an even count, so that the front and back stay alike).
int SegmentsFor(float r, float error, int most);

Mesh Turn(const Profile& profile, const TurnOptions& options);

// The turned body with the other parts added, the body's profile thinned so
// that the whole stays within the triangle budget.
Mesh Assemble(const Profile& body, TurnOptions options, Mesh parts, std::size_t budget);

// Texture coordinates for a part that is not turned: u around the axis
// (seam at the back), v by height.
void WrapParts(Mesh& part, float vLength);

// Merlons standing on a ring from rInner to rOuter between y0 and y1, each
// a rounded block bent around the axis; `gap` is the share of each step
// left open; the first merlon is centred at the front.
Mesh Merlons(int count, float rInner, float rOuter, float y0, float y1, float gap, float bevel);

// A cross standing on the axis from y0: total height, span of the arms,
// arm width, thickness, the flare of the arm ends (0 = straight) and its
// bevel. The flat faces look to the front and back.
Mesh Cross(float y0, float height, float span, float armWidth, float thickness, float flare,
           float bevel, float armHeight);

// Balls on a ring around the axis, the first at the front.
Mesh BallRing(int count, float ringRadius, float y, float ballRadius, int segments,
              float phase = 0);

// The surface of a field, with the size budget and cell given.
Mesh Carve(const sdf::Field& field, Vec3 min, Vec3 max, float cell, std::size_t triangles,
           float lipschitz = 2);

}  // namespace assets::pieces
