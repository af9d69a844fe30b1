// Mesh builders: turned shapes (lathe of a sampled profile), outlines
// extruded with a rounded bevel, tubes swept along a path and rounded boxes.
// Every builder gives a closed surface with outward faces.
#pragma once

#include "assets/common/mesh.h"
#include "assets/common/profile.h"

#include <functional>
#include <vector>

namespace assets {

struct LatheOptions {
    int segments = 48;  // around the axis
    float vLength = 1;  // arc length per unit of v
    float vOffset = 0;  // v at the profile's start
    // Segments of the ring of radius r, at most `segments` (unset: `segments`
    // everywhere); rings of different counts are joined by a strip that
    // steps along both by angle.
    std::function<int(float)> segmentsAt;
};

// Turns the profile about the y axis. u runs once around with the seam at
// the back (+z), v along the profile by arc length; normals come from the
// profile (split at its creases). Points on the axis become single apex
// vertices. A closed profile gives a ring (a torus or a bead).
Mesh Lathe(const std::vector<ProfilePoint>& profile, bool closed, const LatheOptions& options);

// A sphere as a lathe of a half circle.
Mesh Sphere(Vec3 centre, float radius, int segments, int rings);

// A 2D outline in the x-y plane (either winding) extruded along z from
// -depth/2 to depth/2, its front and back edges rounded with the given
// radius in bevelSteps steps. Outline corners that turn by more than
// creaseAngle keep a sharp vertical edge. Texture coordinates are the
// outline plane's x and y divided by uvSize.
Mesh ExtrudeOutline(const std::vector<Vec2>& outline, float depth, float bevel, int bevelSteps,
                    float creaseAngle = 0.6f, float uvSize = 1);

// The outline with every corner cut by a circular fillet of the given
// radius (about `step` units between points).
std::vector<Vec2> RoundCorners(const std::vector<Vec2>& outline, float radius, float step);

// Offsets a simple polygon inward (positive distance) with mitred corners.
std::vector<Vec2> OffsetPolygon(const std::vector<Vec2>& outline, float distance);

// Triangulates a simple polygon (counter-clockwise) by ear clipping.
std::vector<Triangle> TriangulatePolygon(const std::vector<Vec2>& polygon);

// A round tube along a path with the radius given per path point; both ends
// closed by half spheres (or flat when roundEnds is false).
Mesh SweepTube(const std::vector<Vec3>& path, const std::vector<float>& radius, int sides,
               bool roundEnds);

// A box centred on the origin with half extents `half`, its edges and
// corners rounded with the radius (at most the smallest half extent).
Mesh RoundedBox(Vec3 half, float radius, int edgeSteps, int faceSteps);
// The same with the flat parts split differently along each axis.
Mesh RoundedBox(Vec3 half, float radius, int edgeSteps, int stepsX, int stepsY, int stepsZ);

struct FrameSweepOptions {
    int segmentsPerSide = 1;  // quads along each side
    float uvLength = 40;      // model units per texture repeat
    bool capEnds = true;      // close profile ends that lie on the rectangle
};

// A profile in the (d, y) half-plane swept around a rectangle in the x-z
// plane, centred on the origin with half sizes halfX and halfZ, as a picture
// frame: each profile point lies d units outside the rectangle's edge at
// height y, and the four sides meet in mitres at the corners. The profile
// runs with the outside on its right, as a lathe's does (d outward, y up).
// Each side has its own vertices: u runs along the side (in the direction
// of travel around the rectangle) by length / uvLength, v along the profile
// by arc length / uvLength; normals come from the profile. With capEnds, a
// first or last profile point at d = 0 is closed by a flat cap over the
// rectangle, the higher of the two facing up and the lower down, so that a
// profile from the bottom's inner edge round to a floor gives a closed
// solid. segmentOfTriangle (optional) receives for each triangle the index
// of its profile segment (caps: the segment next to them).
Mesh FrameSweep(const std::vector<ProfilePoint>& profile, float halfX, float halfZ,
                const FrameSweepOptions& options,
                std::vector<std::uint32_t>* segmentOfTriangle = nullptr);

// Moves every vertex through f; the normals are recomputed from the faces.
void Warp(Mesh& mesh, const std::function<Vec3(Vec3)>& f, float creaseAngle);

}  // namespace assets
