/*
 * Builds the meshes that the piece sets are put together from. Bodies are lathed from a sampled
 * profile, rings of blocks or balls are laid round the axis, crosses are extruded and carved
 * shapes are meshed from distance fields. Assemble ties these together: it counts the finished
 * parts first, thins the body to the triangles left over, then gives the parts their texture
 * coordinates and appends them.
 */
#include "assets/piecemodels/parts.h"

#include <algorithm>
#include <cmath>

namespace assets::pieces {

int SegmentsFor(float r, float error, int most) {
    // Returning here also keeps the acos argument below in range and avoids dividing by a zero
    // radius on the axis.
    if (r <= error) return std::min(most, 6);
    // A side of an n-gon lies r * (1 - cos(pi / n)) inside the circle; this solves for n. Radius
    // 16 with error 0.5 gives 12.5, so 13, made even as 14.
    const int n = int(std::ceil(kPi / std::acos(1 - error / r)));
    return std::clamp(n + (n & 1), std::min(most, 6), most);
}

Mesh Turn(const Profile& profile, const TurnOptions& o) {
    const std::vector<ProfilePoint> pts =
        SampleWithin(profile, o.maxSegments, o.tolerance, o.maxTurnDeg, 0.25f);
    LatheOptions lo;
    lo.segments = o.segments;
    lo.segmentsAt = [&o](float r) { return SegmentsFor(r, o.roundError, o.segments); };
    lo.vLength = o.vLength;
    return Lathe(pts, profile.Closed(), lo);
}

Mesh Assemble(const Profile& body, TurnOptions o, Mesh parts, std::size_t budget) {
    const std::size_t left = budget > parts.TriangleCount() ? budget - parts.TriangleCount() : 0;
    // A profile segment becomes a band of at most 2 * segments triangles: with 24 segments, 1200
    // spare triangles allow 25 bands. The caller's own limit still holds if lower.
    o.maxSegments = std::min(o.maxSegments, int(left / std::size_t(2 * o.segments)));
    Mesh m = Turn(body, o);
    WrapParts(parts, o.vLength);
    m.Append(parts);
    return m;
}

void WrapParts(Mesh& part, float vLength) {
    WrapCylindricalUV(part, [vLength](Vec3 p) { return p.y / vLength; });
}

Mesh Merlons(int count, float rInner, float rOuter, float y0, float y1, float gap, float bevel) {
    Mesh all;
    const float rMid = (rInner + rOuter) / 2;
    const float step = 2 * kPi / float(count);
    // Half the filled arc, measured at the middle radius: four merlons with gap 0.32 fill 61.2
    // degrees each.
    const float halfArc = step * (1 - gap) / 2 * rMid;
    for (int i = 0; i < count; ++i) {
        // Finer along the arc so that the bend stays round.
        Mesh block = RoundedBox({halfArc, (y1 - y0) / 2, (rOuter - rInner) / 2}, bevel, 1, 2, 1, 1);
        const float centre = kPi + step * float(i);  // the first at the front (-z)
        Warp(
            block,
            [&](Vec3 p) {
                const float r = rMid + p.z;
                // Arc length over rMid gives the angle, so the block's ends become radial.
                const float a = centre + p.x / rMid;
                return Vec3{r * std::sin(a), p.y + (y0 + y1) / 2, r * std::cos(a)};
            },
            0.9f);
        all.Append(block);
    }
    return all;
}

Mesh Cross(float y0, float height, float span, float armWidth, float thickness, float flare,
           float bevel, float armHeight) {
    // Outline in the x-y plane (a cross pattee: arms widening to their ends),
    // upright from y0 to y0 + height, arms centred at armHeight.
    const float w = armWidth / 2, f = flare;
    const float top = y0 + height, ac = y0 + armHeight, half = span / 2;
    std::vector<Vec2> o = {
        {-w * 1.1f, y0},    {w * 1.1f, y0},      {w, ac - w},         {half, ac - w - f},
        {half, ac + w + f}, {w, ac + w},         {w + f, top},        {-w - f, top},
        {-w, ac + w},       {-half, ac + w + f}, {-half, ac - w - f}, {-w, ac - w},
    };
    // Corners rounded wider than the bevel, so that the bevel's offsets stay simple.
    o = RoundCorners(o, bevel * 1.4f, 1.6f);
    Mesh m = ExtrudeOutline(o, thickness, bevel, 1, 0.95f, 100);
    return m;
}

Mesh BallRing(int count, float ringRadius, float y, float ballRadius, int segments, float phase) {
    Mesh all;
    for (int i = 0; i < count; ++i) {
        // Adding kPi puts the first ball at -z, the front, when phase is 0.
        const float a = kPi + phase + 2 * kPi * float(i) / float(count);
        all.Append(Sphere({ringRadius * std::sin(a), y, ringRadius * std::cos(a)}, ballRadius,
                          segments, std::max(3, segments / 2)));
    }
    return all;
}

Mesh Carve(const sdf::Field& field, Vec3 min, Vec3 max, float cell, std::size_t triangles,
           float lipschitz) {
    sdf::SurfaceOptions o;
    o.min = min;
    o.max = max;
    o.cell = cell;
    o.triangles = triangles;
    o.lipschitz = lipschitz;
    return sdf::Surface(field, o);
}

}  // namespace assets::pieces
