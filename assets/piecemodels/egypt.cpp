// Set 4 "Aegypten": Egyptian forms on stepped plinths: a lotus-bud column
// pawn, an obelisk rook, a bishop under the tall white crown, a jackal-headed
// knight, a lotus queen and an ankh king.
#include "assets/piecemodels/sets.h"
#include "assets/piecemodels/turning.h"

#include <cmath>

namespace assets::pieces {

namespace {

// Two rounded steps and a roll; returns the top of the roll.
float Plinth(Profile& p, float R) {
    // Starting on the axis closes the underside. Heights and radii are shares of R, so a wider
    // base also gets a taller foot: R 26 puts the steps at about 3.4 and 6.2.
    p.Corner(0, 0);
    p.Round(R, 0, 0.8f);
    p.Round(R, 0.13f * R, 0.9f);
    p.Corner(0.9f * R, 0.13f * R);
    p.Round(0.9f * R, 0.24f * R, 0.8f);
    p.Corner(0.8f * R, 0.24f * R);
    Bead(p, 0.8f * R, 0.24f * R, 0.04f * R);
    // The roll starts at 0.24 R and takes twice its 0.04 R in height, which gives 0.32 R. For R 26
    // that is 8.32, where the caller's column goes on.
    return 0.32f * R;
}

// Bindings round a column: three thin beads from y up.
float Bands(Profile& p, float r, float y, float b) {
    for (int i = 0; i < 3; ++i) Bead(p, r, y + float(i) * 2 * b, b);
    // The beads sit 2 * b apart and so touch. From y 42 with b 1.3 they end at 49.8; callers place
    // their next point above this to keep the profile climbing.
    return y + 6 * b;
}

// A square shaft from y0 to y1 tapering from half width w0 to w1, its edges
// rounded.
Mesh TaperedBlock(float y0, float y1, float w0, float w1, float depth0, float depth1, float round,
                  int stepsY) {
    // The box is centred on the origin, its y running from -h to h, and the warp both tapers it
    // and lifts it to y0..y1. w0 and depth0 are divisors and must not be zero, and y1 must lie
    // above y0.
    const float h = (y1 - y0) / 2;
    Mesh m = RoundedBox({w0, h, depth0}, round, 2, 1, stepsY, 1);
    Warp(
        m,
        [&](Vec3 p) {
            // 0 at the foot, 1 at the top. The rook's shaft narrows from 12.18 to 8.7, so halfway
            // up x is scaled by 0.857 to a half width of 10.44. The rounded edges shrink by the
            // same factor.
            const float t = Clamp((p.y + h) / (2 * h), 0, 1);
            return Vec3{p.x * Mix(1, w1 / w0, t), y0 + h + p.y, p.z * Mix(1, depth1 / depth0, t)};
        },
        0.8f);
    return m;
}

// Measures are in outline units, x forward and y up from the foot, which KnightHead scales by
// (yTop - y0) / topY, here about 0.98. The outline begins and ends at y -9 so that the neck sinks
// into the base and leaves no gap.
KnightStyle JackalHead() {
    KnightStyle s;
    s.outline = {
        {-13, -9},   {-14, 10},   {-14, 30},   {-13, 45},   {-11, 58},   {-8, 68},    {-4, 75},
        {0, 79},     {6, 80.5f},  {11, 78.5f}, {16.5f, 74}, {23, 71},    {30, 68.5f}, {36, 66.5f},
        {40.5f, 65}, {42, 62.8f}, {40, 60.8f}, {33, 59.8f}, {25, 59.5f}, {18, 57.5f}, {12.5f, 54},
        {9, 49},     {8.5f, 40},  {9.5f, 28},  {10.5f, 14}, {10.5f, -9},
    };
    s.neckHalf = 12.5f;
    s.headHalf = 11;
    s.muzzleHalf = 5.6f;
    // KnightHead caps this at 0.9 of the local half thickness, so the 5.6 muzzle gets 5.04.
    s.rounding = 5.5f;
    s.earBase = {1, 74};
    s.earHeight = 27;
    s.earRadius = 5.2f;
    s.earLean = -1;
    s.eye = {15, 70};
    s.eyeRadius = 2.6f;
    s.nostril = {40.5f, 63.8f};
    s.nostrilRadius = 1.4f;
    s.mouthFront = {41, 61}, s.mouthBack = {22, 60};
    s.cheek = {8, 62};
    // Zero drops the forelock too, since KnightHead adds it only along with a mane.
    s.maneLobes = 0;
    // The ear tips set this height: 74 + 27 = 101. Change it together with earBase or earHeight,
    // or the ears no longer end near yTop.
    s.topY = 101;
    return s;
}

// A petal: a thin oval leaf from its base along `along`, widest below its
// middle and drawn to a point.
float Petal(Vec3 q, Vec3 base, Vec3 along, Vec3 across, float length, float width,
            float thickness) {
    const Vec3 d = q - base;
    const Vec3 thick = Cross(along, across);
    const float a = Dot(d, along);
    // Narrower toward the tip: the width shrinks with the height along the leaf.
    const float t = Clamp(a / length, 0, 1);
    // The 0.6 keeps w above zero at the tip, where 1 - t * t * t vanishes and the division below
    // would fail. Clamping t holds that width beyond the tip instead of letting it turn negative.
    const float w = width * (0.55f + 0.8f * t) * (1 - t * t * t) + 0.6f;
    const Vec3 local{Dot(d, across) / w, (a - 0.42f * length) / (0.58f * length),
                     Dot(d, thick) / thickness};
    const float k = Length(local);
    // k is a bare ratio, 1 on the surface. Multiplying by the smallest radius turns it into a
    // length that can be blended with the other fields, though it is not an exact distance.
    return (k - 1) * std::min({w, 0.58f * length, thickness});
}

Mesh Lotus(float yb, float top, std::size_t triangles) {
    auto field = [=](Vec3 q) {
        float d = sdf::RoundCone(q, {0, yb - 8, 0}, {0, yb + 3, 0}, 6.5f, 8.0f);
        // Outer petals open wide, inner ones stand up round the seed head.
        for (int ring = 0; ring < 2; ++ring) {
            const int n = 8;
            const float tilt = ring == 0 ? 0.72f : 0.30f;
            // The inner length is solved from the height: the base stands at yb + 1, so a petal
            // leaning by tilt ends exactly at top. For 96 and 142 that is 45 / cos(0.30), about
            // 47.1.
            const float length = ring == 0 ? 30.0f : (top - yb - 1) / std::cos(tilt);
            for (int i = 0; i < n; ++i) {
                // The inner ring is turned by half a step, 22.5 degrees, so its petals show in the
                // gaps of the outer ring.
                const float a = 2 * kPi * (float(i) + 0.5f * float(ring)) / float(n);
                const Vec3 out{std::sin(a), 0, std::cos(a)};
                const Vec3 across{std::cos(a), 0, -std::sin(a)};
                const Vec3 along = Normalize(Vec3{0, 1, 0} * std::cos(tilt) + out * std::sin(tilt));
                const Vec3 base = out * (ring == 0 ? 5.0f : 3.0f) + Vec3{0, yb + 1, 0};
                d = sdf::SmoothUnion(
                    d, Petal(q, base, along, across, length, ring == 0 ? 5.4f : 4.6f, 1.5f), 0.9f);
            }
        }
        d = sdf::SmoothUnion(d, sdf::Ellipsoid(q - Vec3{0, yb + 18, 0}, {6.5f, 9, 6.5f}), 1.5f);
        return d;
    };
    // The outer petals reach 5 + 30 * sin(0.72), about 24.8, inside the box's 28. Petal's changing
    // width makes the field steeper than a true distance, hence a bound of 5 in place of Carve's
    // default 2.
    return Carve(field, {-28, yb - 10, -28}, {28, top + 1.5f, 28}, 0.5f, triangles, 5);
}

}  // namespace

// Each case draws the turned body from the foot up and puts whatever cannot be turned into
// `extra`; Assemble then joins the two within kPieceBudget. The knight returns early because
// KnightPiece does its own joining and budgeting.
Mesh EgyptPiece(int kind) {
    Profile p;
    TurnOptions to;
    Mesh extra;
    switch (kind) {
        case Pawn: {
            const float R = 26;
            const float y = Plinth(p, R);
            p.Corner(0.36f * R, y);
            p.Smooth(0.33f * R, 30);
            float yb = Bands(p, 0.31f * R, 42, 1.3f);
            p.Smooth(0.42f * R, yb + 4);
            p.Smooth(0.55f * R, 62);
            p.Smooth(0.50f * R, 70);
            p.Smooth(0.28f * R, 77.5f);
            p.Corner(0, 80);
            break;
        }
        case Rook: {
            const float R = 29;
            const float y = Plinth(p, R);
            p.Round(0.5f * R, y, 0.6f);
            p.Round(0.5f * R, y + 2.5f, 0.6f);
            p.Corner(0, y + 2.5f);
            extra = TaperedBlock(y + 2, 96.5f, 0.42f * R, 0.3f * R, 0.42f * R, 0.3f * R, 1.2f, 8);
            // Starts 0.5 below the shaft's end at 96.5, so the two solids overlap, and slightly
            // wider, so the tip's foot covers the shaft's top.
            Mesh tip = TaperedBlock(96, 110, 0.31f * R, 0.02f * R, 0.31f * R, 0.02f * R, 0.6f, 3);
            extra.Append(tip);
            break;
        }
        case Bishop: {
            const float R = 29;
            const float y = Plinth(p, R);
            p.Corner(0.34f * R, y);
            p.Smooth(0.30f * R, 40);
            float yb = Bands(p, 0.29f * R, 52, 1.2f);
            p.Smooth(0.38f * R, yb + 3);
            p.Round(0.52f * R, 70, 1.0f);
            p.Corner(0.44f * R, 70.5f);
            p.Smooth(0.47f * R, 78);
            p.Smooth(0.42f * R, 92);
            p.Smooth(0.28f * R, 105);
            p.Smooth(0.19f * R, 111);
            p.Corner(0.16f * R, 113);
            // The arc starts where the ball is as wide as the neck: acos(4.64 / 6.5) is about 44
            // degrees below its equator, at y 113.95, just above the corner at 113. The neck must
            // stay narrower than br.
            const float br = 6.5f, cy = 125 - br;
            p.Arc(0, cy, br, -std::acos(0.16f * R / br) * 180 / kPi, 90);
            break;
        }
        case Knight: {
            const float R = 31;
            const float y = Plinth(p, R);
            p.Corner(0.6f * R, y);
            Collar(p, 0.6f * R, 0.68f * R, y + 2, 4, 0.6f * R);
            p.Round(0.6f * R, y + 9, 1.0f);
            p.Corner(0, y + 9);
            to.vLength = 2 * kPi * 0.5f * R;
            return KnightPiece(p, to, {}, JackalHead(), y + 9, 118);
        }
        case Queen: {
            const float R = 32;
            const float y = Plinth(p, R);
            p.Corner(0.34f * R, y);
            p.Smooth(0.30f * R, 50);
            float yb = Bands(p, 0.28f * R, 70, 1.3f);
            p.Smooth(0.26f * R, yb + 6);
            p.Round(0.26f * R, 94, 1.0f);
            p.Corner(0, 94);
            // The stalk begins at y 88, inside the body that closes at 94, so the flower joins
            // without a gap.
            extra = Lotus(96, 142, 1200);
            break;
        }
        case King: {
            const float R = 34;
            const float y = Plinth(p, R);
            p.Corner(0.34f * R, y);
            p.Smooth(0.30f * R, 36);
            float yb = Bands(p, 0.29f * R, 44, 1.2f);
            p.Smooth(0.34f * R, yb + 2);
            p.Round(0.40f * R, 58, 1.0f);
            p.Corner(0, 58);
            // The ankh: stem, flared bar and an upright oval loop.
            extra = TaperedBlock(57.5f, 111, 6.0f, 4.2f, 3.6f, 3.2f, 1.4f, 4);
            Mesh bar = RoundedBox({17, 4.2f, 3.2f}, 1.4f, 1, 4, 1, 1);
            Warp(
                bar,
                [](Vec3 q) {
                    // The bar grows from a half height of 4.2 in the middle to 6.3 at its ends,
                    // and moves up to y 114, where it swallows the stem's top at 111.
                    return Vec3{q.x, 114 + q.y * (1 + 0.5f * std::fabs(q.x) / 17), q.z};
                },
                0.8f);
            extra.Append(bar);
            Profile ring;
            ring.SetClosed(true);
            ring.Arc(11.2f, 0, 3.6f, -90, 270);
            LatheOptions lo;
            lo.segments = 18;
            Mesh loop = Lathe(ring.Sample(0.5f, 45, 0.25f), true, lo);
            // The lathe leaves the ring lying flat around the y axis; this stands it upright,
            // facing front and back. It must come before the stretch in y.
            RotateX(loop, kPi / 2);
            Warp(
                loop,
                [](Vec3 q) {
                    // The outer radius 14.8 becomes 19.24 upright, so the loop spans about 116.4
                    // to 154.8 and dips into the bar, whose top is at 118.2 in the middle.
                    return Vec3{q.x, 135.6f + q.y * 1.3f, q.z};
                },
                0.8f);
            extra.Append(loop);
            break;
        }
    }
    return Assemble(p, to, std::move(extra), kPieceBudget);
}

}  // namespace assets::pieces
