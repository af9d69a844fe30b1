// The carved parts: knights' heads and the bishop's mitre, as signed
// distance fields turned into meshes.
#include "assets/piecemodels/sets.h"

#include <algorithm>
#include <cmath>

namespace assets::pieces {

namespace {

// The outline's back edge (smallest forward value) at height y.
float BackEdge(const std::vector<Vec2>& o, float y) {
    float best = 1e9f;
    for (std::size_t i = 0, j = o.size() - 1; i < o.size(); j = i++) {
        const Vec2 a = o[j], b = o[i];
        if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y)) {
            const float f = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
            best = std::min(best, f);
        }
    }
    return best;
}

}  // namespace

Mesh KnightHead(const KnightStyle& st, float y0, float yTop, std::size_t triangles) {
    const float k = (yTop - y0) / st.topY;
    auto thickness = [&st](float f, float y) {
        const float head = Mix(st.headHalf, st.muzzleHalf, Smoothstep(8, 34, f));
        return Mix(st.neckHalf, head, Smoothstep(36, 58, y));
    };
    // The mane: locks along the crest of the neck, turned along it and
    // hanging a little, falling to either side by turns.
    struct Lock {
        Vec3 c;      // (x, y, f)
        Vec2 along;  // in the (f, y) plane
        Vec3 r;      // across, along, out
    };
    std::vector<Lock> locks;
    const float spacing = st.maneLobes ? (st.maneTo - st.maneFrom) / float(st.maneLobes) : 0;
    for (int i = 0; i < st.maneLobes; ++i) {
        const float y = Mix(st.maneFrom, st.maneTo, (float(i) + 0.5f) / float(st.maneLobes));
        const float f = BackEdge(st.outline, y);
        const Vec2 tangent =
            Normalize(Vec2{BackEdge(st.outline, y + 1) - BackEdge(st.outline, y - 1), 2});
        const Vec2 hang = Normalize(tangent + Vec2{-0.25f, -0.1f});
        const float side = (i % 2 ? 1.0f : -1.0f) * 0.13f * st.neckHalf;
        locks.push_back(
            {{side, y, f + 1.6f}, hang, {0.36f * st.neckHalf, 0.9f * spacing, 0.8f * st.maneSize}});
    }
    float fMin = 1e9f, fMax = -1e9f, yMin = 1e9f, yMax = -1e9f;
    for (const Vec2& v : st.outline) {
        fMin = std::min(fMin, v.x), fMax = std::max(fMax, v.x);
        yMin = std::min(yMin, v.y), yMax = std::max(yMax, v.y);
    }
    const sdf::Table2D outline([&](Vec2 v) { return sdf::Polygon(v, st.outline); },
                               {fMin - 6, yMin - 6}, {fMax + 6, yMax + 6}, 0.2f);
    auto field = [&](Vec3 world) {
        // Outline units: x across, y up from the foot, f forward (-z).
        const Vec3 p{world.x / k, (world.y - y0) / k, -world.z / k};
        const float f = p.z, y = p.y, ax = std::fabs(p.x);
        const float t = thickness(f, y);
        float d = sdf::ExtrudeRounded(outline({f, y}), p.x, t, std::min(st.rounding, 0.9f * t));
        // Cheeks.
        const float ch = thickness(st.cheek.x, st.cheek.y);
        d = sdf::SmoothUnion(
            d,
            sdf::Ellipsoid({ax - (ch - 4.0f), y - st.cheek.y, f - st.cheek.x}, {4.6f, 10.5f, 9.5f}),
            3.0f);
        // Mane and forelock.
        for (const Lock& l : locks) {
            const Vec2 rel{f - l.c.z, y - l.c.y};
            const Vec2 out{l.along.y, -l.along.x};  // toward the back
            const Vec3 local{p.x - l.c.x, Dot(rel, l.along), Dot(rel, out)};
            d = sdf::SmoothUnion(d, sdf::Ellipsoid(local, l.r), 2.0f);
        }
        if (st.maneLobes)
            d = sdf::SmoothUnion(
                d,
                sdf::Ellipsoid(Vec3{p.x, y - (st.earBase.y + 1.5f), f - (st.earBase.x + 5)},
                               {3.2f, 2.4f, 5.5f}),
                1.5f);
        // Ears.
        const float te = thickness(st.earBase.x, st.earBase.y);
        const Vec3 q{ax, y, f};
        const Vec3 ea{te * 0.45f, st.earBase.y - 3, st.earBase.x};
        const Vec3 eb{te * 0.55f, st.earBase.y + st.earHeight, st.earBase.x + st.earLean};
        float ear = sdf::RoundCone(q, ea, eb, st.earRadius, 0.9f);
        // The ear's hollow, facing forward and out.
        ear = sdf::SmoothSubtract(
            ear,
            sdf::Ellipsoid(q - (Lerp(ea, eb, 0.55f) + Vec3{0.3f, 0, 2.6f}), {1.5f, 4.5f, 1.6f}),
            0.6f);
        d = sdf::SmoothUnion(d, ear, 1.8f);
        // Eyes: a shallow hollow with the eyeball rising in it, blended wide
        // enough to leave no crevice.
        const float tEye = thickness(st.eye.x, st.eye.y);
        const Vec3 eye{tEye + 0.2f, st.eye.y, st.eye.x};
        d = sdf::SmoothSubtract(d, sdf::Sphere(q - eye, st.eyeRadius), 1.4f);
        d = sdf::SmoothUnion(d,
                             sdf::Ellipsoid(q - (eye - Vec3{1.5f, 0, 0}),
                                            Vec3{1.6f, 1.5f, 1.9f} * (st.eyeRadius / 3.4f)),
                             1.2f);
        // Brow ridge above the eye.
        d = sdf::SmoothUnion(
            d, sdf::Capsule(q, eye + Vec3{-0.8f, 3.6f, -3.5f}, eye + Vec3{-1.0f, 3.4f, 2.5f}, 1.3f),
            1.5f);
        // Nostrils and the mouth line.
        const float tN = thickness(st.nostril.x, st.nostril.y);
        d = sdf::SmoothSubtract(
            d, sdf::Sphere(q - Vec3{tN * 0.62f, st.nostril.y, st.nostril.x}, st.nostrilRadius),
            1.1f);
        const float tM = thickness(st.mouthBack.x, st.mouthBack.y);
        d = sdf::SmoothSubtract(
            d,
            sdf::Capsule(q, {tM + 0.6f, st.mouthBack.y, st.mouthBack.x},
                         {tM * 0.35f, st.mouthFront.y, st.mouthFront.x + 1.5f}, 1.1f),
            1.0f);
        return d * k;
    };
    const float w = (st.neckHalf + 4) * k;
    const Vec3 lo{-w, y0 + (std::min(0.0f, yMin) - 1.5f) * k, -(fMax + 4) * k};
    const Vec3 hi{w, yTop + 2 * k, -(fMin - 4) * k};
    return Carve(field, lo, hi, 0.55f, triangles);
}

Mesh KnightPiece(const Profile& base, const TurnOptions& o, Mesh baseParts,
                 const KnightStyle& style, float y0, float yTop) {
    Mesh m = Turn(base, o);
    WrapParts(baseParts, o.vLength);
    m.Append(baseParts);
    // The head gets what the base leaves, but never so little that it
    // loses its face.
    const std::size_t left =
        kKnightBudget > m.TriangleCount() + 900 ? kKnightBudget - m.TriangleCount() : 900;
    Mesh head = KnightHead(style, y0, yTop, left);
    // The head looks to the side (-x), so that the default camera, behind
    // White, sees every knight in profile.
    RotateY(head, kPi / 2);
    WrapParts(head, o.vLength);
    m.Append(head);
    return m;
}

Mesh BishopMitre(float y0, float r0, float top, float widest, std::size_t triangles) {
    const float finialR = 3.4f;
    const float tip = top - 2 * finialR - 1.2f;
    const float H = tip - y0;
    Profile p;
    p.Corner(0, y0 - 2);
    p.Corner(r0, y0 - 2);
    p.Smooth(r0 + 0.8f, y0 + 1.0f);
    p.Smooth(widest * 0.80f, y0 + 0.17f * H);
    p.Smooth(widest, y0 + 0.40f * H);
    p.Smooth(widest * 0.90f, y0 + 0.60f * H);
    p.Smooth(widest * 0.58f, y0 + 0.82f * H);
    p.Smooth(widest * 0.22f, y0 + 0.96f * H);
    p.Corner(0, tip + 0.6f);
    std::vector<Vec2> poly;
    for (const ProfilePoint& pp : p.Dense(0.6f)) poly.push_back(pp.p);
    const Vec3 slitCentre{0, y0 + 0.60f * H, 0};
    const Vec3 n = Normalize(Vec3{1, 1.15f, 0});
    const float slitHalf = widest * 0.085f, zStop = widest * 0.32f;
    const sdf::Table2D profile([&](Vec2 v) { return sdf::Polygon(v, poly); }, {0, y0 - 4},
                               {widest + 3, top + 2}, 0.15f);
    auto field = [&](Vec3 q) {
        float d = profile({std::hypot(q.x, q.z), q.y});
        const float slab = std::max(std::fabs(Dot(q - slitCentre, n)) - slitHalf, q.z - zStop);
        d = sdf::SmoothSubtract(d, slab, 0.7f);
        d = sdf::SmoothUnion(d, sdf::Capsule(q, {0, tip - 1, 0}, {0, top - finialR, 0}, 1.5f),
                             1.0f);
        d = sdf::SmoothUnion(d, sdf::Sphere(q - Vec3{0, top - finialR, 0}, finialR), 0.8f);
        return d;
    };
    const float w = widest + 1.5f;
    return Carve(field, {-w, y0 - 3, -w}, {w, top + 1, w}, 0.42f, triangles);
}

}  // namespace assets::pieces
