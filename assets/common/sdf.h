// Signed distance fields for carved shapes (negative inside): primitives,
// smooth blends, and their surface as a closed mesh. The surface is found by
// marching tetrahedra on a regular grid (always closed and manifold), thinned
// to a triangle budget by quadric edge collapses, put back onto the surface
// and given the field's gradient as its normals, so that the shading stays
// smooth however the triangles fall.
#pragma once

#include "assets/common/mesh.h"

#include <functional>
#include <vector>

namespace assets::sdf {

using Field = std::function<float(Vec3)>;

float Sphere(Vec3 p, float r);
// Not exact, but close near the surface (good enough for blending).
float Ellipsoid(Vec3 p, Vec3 radii);
float Capsule(Vec3 p, Vec3 a, Vec3 b, float r);
// A capsule whose radius runs from ra at a to rb at b.
float RoundCone(Vec3 p, Vec3 a, Vec3 b, float ra, float rb);
float RoundBox(Vec3 p, Vec3 half, float r);
// Signed distance to a simple polygon in the plane (negative inside).
float Polygon(Vec2 p, const std::vector<Vec2>& poly);
// A 2D distance extruded along z to +-halfDepth with edges rounded by r.
float ExtrudeRounded(float d2, float z, float halfDepth, float r);

float SmoothUnion(float a, float b, float k);
float SmoothSubtract(float a, float b, float k);  // a minus b
float SmoothIntersect(float a, float b, float k);

Vec3 Gradient(const Field& f, Vec3 p, float h);

// A 2D field sampled once on a grid and read back with bicubic
// (Catmull-Rom) interpolation, smooth enough for gradient normals: a fast
// stand-in for exact distances to long outlines and profiles. Outside its
// rectangle the distance to the rectangle is added.
class Table2D {
public:
    Table2D() = default;
    Table2D(const std::function<float(Vec2)>& f, Vec2 min, Vec2 max, float step);
    float operator()(Vec2 p) const;

private:
    float At(int i, int j) const;
    Vec2 min_{}, max_{};
    float step_ = 1;
    int w_ = 0, h_ = 0;
    std::vector<float> v_;
};

struct SurfaceOptions {
    Vec3 min, max;                 // the box the shape lies in (with margin)
    float cell = 1;                // grid spacing
    std::size_t triangles = 4000;  // budget after thinning
    // How much faster than distance the field may change (1 for exact
    // distances); blocks farther from the surface than this allows are
    // skipped.
    float lipschitz = 2;
};

// The closed surface f = 0 with outward faces and gradient normals
// (texture coordinates left at zero).
Mesh Surface(const Field& f, const SurfaceOptions& options);

}  // namespace assets::sdf
