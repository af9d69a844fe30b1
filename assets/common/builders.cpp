/*
 * Builds triangle meshes from profiles, outlines and paths. Lathe and SweepTube lay down rings of
 * vertices and leave the faces between neighbours to Bridge, while ExtrudeOutline, RoundedBox and
 * FrameSweep index their own vertex grids. Lathe, RoundedBox and FrameSweep know each normal when
 * they add a vertex; ExtrudeOutline, SweepTube and Warp get theirs from SmoothNormals, which
 * therefore has to come after the last triangle. The polygon helpers prepare outlines, and
 * ExtrudeOutline depends on OffsetPolygon keeping corner i at index i. Nothing is kept between
 * calls.
 */
#include "assets/common/builders.h"

#include <algorithm>
#include <cmath>

namespace assets {

namespace {

// A run of consecutive vertices starting at `first`, or the single vertex `first` when apex is
// set. The doubled vertex at the seam lets u reach 1 there and spares the face loops a
// wrap-around.
struct Ring {
    bool apex = false;
    std::uint32_t first = 0;
    int segments = 0;  // segments + 1 vertices, the last at the first's place; 0: the caller's
};

// The faces between two rings (or a ring and an apex). Rings of different
// counts are zipped: the strip steps along the ring whose next vertex comes
// first by angle.
void Bridge(Mesh& m, const Ring& lo, const Ring& hi, int segments) {
    // SweepTube's rings leave their count at 0 and take `segments`; Lathe's full rings bring their
    // own.
    const int nl = lo.segments > 0 ? lo.segments : segments;
    const int nh = hi.segments > 0 ? hi.segments : segments;
    if (!lo.apex && !hi.apex && nl != nh) {
        int i = 0, j = 0;
        while (i < nl || j < nh) {
            // Compares (i + 1) / nl with (j + 1) / nh by cross-multiplying, so integers decide and
            // no rounding can upset the order. A tie steps along lo, and a finished ring leaves
            // the remaining steps to the other. With nl = 4 and nh = 2 the steps are lo, lo, hi,
            // lo, lo, hi: nl + nh = 6 triangles.
            if (j == nh || (i < nl && (i + 1) * nh <= (j + 1) * nl)) {
                m.AddTriangle(lo.first + std::uint32_t(i), lo.first + std::uint32_t(i + 1),
                              hi.first + std::uint32_t(j));
                ++i;
            } else {
                m.AddTriangle(lo.first + std::uint32_t(i), hi.first + std::uint32_t(j + 1),
                              hi.first + std::uint32_t(j));
                ++j;
            }
        }
        return;
    }
    // Past the branch above the counts agree or one end is an apex, whose own count means nothing,
    // so the other ring decides.
    segments = lo.apex ? nh : nl;
    for (int j = 0; j < segments; ++j) {
        const std::uint32_t a = lo.apex ? lo.first : lo.first + std::uint32_t(j);
        const std::uint32_t b = lo.apex ? lo.first : lo.first + std::uint32_t(j + 1);
        const std::uint32_t c = hi.apex ? hi.first : hi.first + std::uint32_t(j + 1);
        const std::uint32_t d = hi.apex ? hi.first : hi.first + std::uint32_t(j);
        // Each quad a, b, c, d is split along a-c. An apex at lo makes a and b the same vertex,
        // and one at hi makes c and d the same, so the triangle that would have no area is left
        // out. Two apexes in a row give no faces at all.
        if (!lo.apex) m.AddTriangle(a, b, c);
        if (!hi.apex) m.AddTriangle(a, c, d);
    }
}

}  // namespace

// Each profile point gets a ring with its incoming normal and, at a crease, a second one at the
// same place with the outgoing normal. A span joins out[i] to in[i + 1], so shading breaks at
// creases while the surface stays closed. The profile must run with the outside on its right for
// the faces to point outward.
Mesh Lathe(const std::vector<ProfilePoint>& profile, bool closed, const LatheOptions& o) {
    Mesh m;
    const int most = std::max(3, o.segments);
    auto makeRing = [&](const ProfilePoint& pp, Vec2 normal, float v) {
        Ring ring;
        // A full ring this close to the axis would only give slivers. The apex normal points
        // straight down for a negative normal.y and straight up otherwise, zero included.
        if (pp.p.x < 1e-6f) {
            ring.apex = true;
            ring.first =
                m.AddVertex({0, pp.p.y, 0}, {0, normal.y < 0 ? -1.0f : 1.0f, 0}, {0.5f, v});
            return ring;
        }
        // The count is asked for by radius alone, so the two rings of a crease put the same
        // question. The clamp keeps the answer between 3 and the count for the whole mesh.
        const int S = o.segmentsAt ? std::clamp(o.segmentsAt(pp.p.x), 3, most) : most;
        ring.segments = S;
        ring.first = std::uint32_t(m.positions.size());
        for (int j = 0; j <= S; ++j) {
            const float u = float(j) / float(S);
            const float a = 2 * kPi * u;
            // The sine and cosine of a rounded full turn are not exactly 0 and 1. Writing them out
            // puts the last vertex precisely on the first, without a hairline gap at the seam.
            const float s = j == S ? 0.0f : std::sin(a), c = j == S ? 1.0f : std::cos(a);
            m.AddVertex({pp.p.x * s, pp.p.y, pp.p.x * c},
                        Normalize(Vec3{normal.x * s, normal.y, normal.x * c}), {u, v});
        }
        return ring;
    };
    const std::size_t n = profile.size();
    std::vector<Ring> in(n), out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ProfilePoint& pp = profile[i];
        const float v = o.vOffset + pp.arc / o.vLength;
        in[i] = makeRing(pp, pp.normalIn, v);
        out[i] = pp.crease ? makeRing(pp, pp.normalOut, v) : in[i];
    }
    for (std::size_t i = 0; i + 1 < n; ++i) Bridge(m, out[i], in[i + 1], most);
    // The first point is built again instead of reusing in[0], because v has to keep growing
    // across the closing span. For a unit square with arcs 0, 1, 2 and 3 the extra ring gets arc
    // 4; with in[0] the texture would run back from 3 to 0. Two points enclose nothing, so they
    // are not closed.
    if (closed && n > 2) {
        const ProfilePoint& last = profile.back();
        ProfilePoint again = profile.front();
        again.arc = last.arc + Length(profile.front().p - last.p);
        const Ring end = makeRing(again, again.normalIn, o.vOffset + again.arc / o.vLength);
        Bridge(m, out[n - 1], end, most);
    }
    return m;
}

Mesh Sphere(Vec3 centre, float radius, int segments, int rings) {
    std::vector<ProfilePoint> prof;
    // A single step would give two poles and no ring between them, hence no faces. Two steps give
    // pole, equator, pole.
    rings = std::max(rings, 2);
    for (int k = 0; k <= rings; ++k) {
        // The angle climbs from -90 to 90 degrees, bottom to top, which keeps the outside on the
        // profile's right as Lathe needs.
        const float phi = -kPi / 2 + kPi * float(k) / float(rings);
        ProfilePoint pp;
        // The poles get an exact zero radius so that Lathe makes them apexes whatever the cosine
        // rounds to.
        pp.p = {k == 0 || k == rings ? 0.0f : radius * std::cos(phi), radius * std::sin(phi)};
        pp.normalIn = pp.normalOut = {std::cos(phi), std::sin(phi)};
        pp.arc = radius * (phi + kPi / 2);
        prof.push_back(pp);
    }
    LatheOptions o;
    o.segments = segments;
    // The arc from pole to pole is pi times the radius, so v runs from 0 to 1.
    o.vLength = kPi * radius;
    Mesh m = Lathe(prof, false, o);
    Translate(m, centre);
    return m;
}

namespace {

// Shoelace sum: positive for counter-clockwise corners, negative for clockwise ones. A unit square
// gives 1, the same square reversed -1, and an empty list 0.
float SignedArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) a += Cross(p[i], p[(i + 1) % p.size()]);
    return a / 2;
}

// Expects a, b, c counter-clockwise. Points on an edge count as inside, so a corner that only
// touches a candidate ear still blocks it.
bool InsideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

}  // namespace

// idx holds the corners still to be covered, as indices into poly, so the triangles refer to the
// caller's points. Every pass removes one corner, and a fully clipped polygon of n corners gives n
// - 2 triangles. Fewer than three points give none.
std::vector<Triangle> TriangulatePolygon(const std::vector<Vec2>& poly) {
    std::vector<Triangle> tris;
    std::vector<std::uint32_t> idx(poly.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = std::uint32_t(i);
    std::size_t guard = 0;
    while (idx.size() > 3 && guard < poly.size() * poly.size() * 2) {
        ++guard;
        bool clipped = false;
        // Clip the ear with the best shape first for even triangles.
        float bestScore = -1;
        std::size_t best = 0;
        for (std::size_t i = 0; i < idx.size(); ++i) {
            const std::size_t ip = (i + idx.size() - 1) % idx.size(), in = (i + 1) % idx.size();
            const Vec2 a = poly[idx[ip]], b = poly[idx[i]], c = poly[idx[in]];
            const float cross = Cross(b - a, c - b);
            if (cross <= 1e-9f) continue;  // reflex or flat
            bool empty = true;
            for (std::size_t k = 0; k < idx.size() && empty; ++k) {
                if (k == ip || k == i || k == in) continue;
                const Vec2 q = poly[idx[k]];
                // Compared by position, not index: an outline may pass through one point twice,
                // and such a twin lies on the ear's corner, where InsideTriangle would count it as
                // blocking.
                if ((q.x == a.x && q.y == a.y) || (q.x == b.x && q.y == b.y) ||
                    (q.x == c.x && q.y == c.y))
                    continue;
                if (InsideTriangle(q, a, b, c)) empty = false;
            }
            if (!empty) continue;
            // Smallest angle of the ear as its quality.
            auto ang = [](Vec2 p, Vec2 q, Vec2 r) {
                return std::acos(Clamp(Dot(Normalize(q - p), Normalize(r - p)), -1, 1));
            };
            // A right-angled ear with equal legs scores 45 degrees, about 0.785, and a sliver with
            // a 10 degree tip about 0.17, so the first is clipped earlier. On a tie the lower
            // index stays.
            const float score = std::min({ang(a, b, c), ang(b, c, a), ang(c, a, b)});
            if (score > bestScore) bestScore = score, best = i;
            clipped = true;
        }
        // Without an ear no further progress is possible. The triangles found so far are returned
        // and the rest stays uncovered, with no error reported.
        if (!clipped) break;
        const std::size_t ip = (best + idx.size() - 1) % idx.size(), in = (best + 1) % idx.size();
        tris.push_back({idx[ip], idx[best], idx[in]});
        idx.erase(idx.begin() + std::ptrdiff_t(best));
    }
    if (idx.size() == 3) tris.push_back({idx[0], idx[1], idx[2]});
    return tris;
}

// Works on a counter-clockwise copy, where left of an edge is inward, and turns the result back at
// the end, so out[i] belongs to outline[i] for either winding. Neighbouring points must differ, or
// an edge has no direction.
std::vector<Vec2> OffsetPolygon(const std::vector<Vec2>& outline, float d) {
    std::vector<Vec2> p = outline;
    const bool cw = SignedArea(p) < 0;
    if (cw) std::reverse(p.begin(), p.end());
    const std::size_t n = p.size();
    std::vector<Vec2> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 e1 = Normalize(p[i] - p[(i + n - 1) % n]);
        const Vec2 e2 = Normalize(p[(i + 1) % n] - p[i]);
        const Vec2 n1{-e1.y, e1.x}, n2{-e2.y, e2.x};  // inward (left) normals
        // Dividing by 1 + n1·n2 moves both edges by exactly d. At a right angle the dot product is
        // 0 and the corner moves by n1 * d + n2 * d; on a straight run it is 1 and the point moves
        // by d. The floor of 0.25 takes over for turns beyond about 139 degrees, where the mitre
        // would shoot far out.
        const float denom = std::max(1 + Dot(n1, n2), 0.25f);
        out[i] = p[i] + (n1 + n2) * (d / denom);
    }
    if (cw) std::reverse(out.begin(), out.end());
    return out;
}

std::vector<Vec2> RoundCorners(const std::vector<Vec2>& outline, float radius, float step) {
    std::vector<Vec2> out;
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 prev = outline[(i + n - 1) % n], p = outline[i], next = outline[(i + 1) % n];
        const Vec2 d1 = Normalize(p - prev), d2 = Normalize(next - p);
        const float turn = std::acos(Clamp(Dot(d1, d2), -1, 1));
        // An almost straight corner needs no fillet, and its tiny tangent would end up as a
        // divisor below.
        if (turn < 1e-3f || radius <= 0) {
            out.push_back(p);
            continue;
        }
        float t = radius * std::tan(turn / 2);
        // t is how far the fillet reaches along each edge. At 45 percent of an edge at most, two
        // neighbouring fillets leave at least a tenth of it between them. A right angle with
        // radius 5 and edges of 10 wants t = 5, gets 4.5, and r on the next line shrinks to 4.5 to
        // match.
        t = std::min({t, 0.45f * Length(p - prev), 0.45f * Length(next - p)});
        const float r = t / std::tan(turn / 2);
        // The handle length with which a cubic Bézier curve follows a circular arc closely; for a
        // right angle it is about 0.552 r.
        const float c = 4.0f / 3.0f * std::tan(turn / 4) * r;
        const Vec2 p1 = p - d1 * t, p2 = p + d2 * t;
        // Arc length divided by step, rounded up. A right angle with r = 4.5 and step = 2 has an
        // arc of about 7.07, so 4 steps and 5 points. The step must be positive.
        const int steps = std::max(2, int(std::ceil(turn * r / step)));
        for (int s = 0; s <= steps; ++s) {
            const float u = float(s) / float(steps), v = 1 - u;
            out.push_back(p1 * (v * v * v) + (p1 + d1 * c) * (3 * v * v * u) +
                          (p2 - d2 * c) * (3 * v * u * u) + p2 * (u * u * u));
        }
    }
    return out;
}

Mesh ExtrudeOutline(const std::vector<Vec2>& outline, float depth, float bevel, int bevelSteps,
                    float creaseAngle, float uvSize) {
    // Without repeated or collinear points, so that every outline point is a
    // corner the caps' triangulation can clip.
    std::vector<Vec2> base;
    for (const Vec2& p : outline)
        if (base.empty() || Length(p - base.back()) > 1e-4f) base.push_back(p);
    while (base.size() > 3 && Length(base.front() - base.back()) <= 1e-4f) base.pop_back();
    // Removing a point can make its neighbours collinear, so the scan repeats until nothing
    // changes. The tolerance is relative to the edge lengths, and at least three points are left.
    for (bool removed = true; removed && base.size() > 3;) {
        removed = false;
        for (std::size_t i = 0; i < base.size() && base.size() > 3; ++i) {
            const Vec2 a = base[(i + base.size() - 1) % base.size()], b = base[i],
                       c = base[(i + 1) % base.size()];
            if (std::fabs(Cross(b - a, c - b)) <= 1e-6f * Length(b - a) * Length(c - b)) {
                base.erase(base.begin() + std::ptrdiff_t(i));
                removed = true;
            }
        }
    }
    // TriangulatePolygon needs counter-clockwise corners, and the wall faces below point outward
    // only for that winding.
    if (SignedArea(base) < 0) std::reverse(base.begin(), base.end());
    const std::size_t n = base.size();
    // The two bevels can meet in the middle of the depth but not overlap.
    bevel = std::min(bevel, depth / 2);
    bevelSteps = bevel > 0 ? std::max(bevelSteps, 1) : 0;
    const float half = depth / 2;
    Mesh m;
    // Rings from the back cap's edge through the side wall to the front cap's edge.
    struct RingDef {
        std::vector<Vec2> pts;
        float z;
    };
    std::vector<RingDef> rings;
    // Goes from the inset edge of the back cap out to the full outline. With depth 10, bevel 2 and
    // 2 steps the insets are 2, 0.59 and 0 at z = -5, -4.41 and -3.
    for (int k = bevelSteps; k >= 0; --k) {
        const float phi = bevelSteps ? kPi / 2 * float(k) / float(bevelSteps) : 0;
        rings.push_back({OffsetPolygon(base, bevel * (1 - std::cos(phi))),
                         -(half - bevel) - bevel * std::sin(phi)});
    }
    // When the bevels use up the whole depth, this ring would coincide with the previous one and
    // give a wall without area.
    if (half - bevel > 1e-5f || bevelSteps == 0) rings.push_back({base, half - bevel});
    for (int k = 1; k <= bevelSteps; ++k) {
        const float phi = kPi / 2 * float(k) / float(bevelSteps);
        rings.push_back({OffsetPolygon(base, bevel * (1 - std::cos(phi))),
                         (half - bevel) + bevel * std::sin(phi)});
    }
    // Matters for a negative bevel, which also ends up with no steps: half - bevel would then lie
    // beyond half.
    if (bevelSteps == 0) {
        rings.front().z = -half;
        rings.back().z = half;
    }
    auto uv = [&](Vec2 p) { return Vec2{p.x / uvSize, -p.y / uvSize}; };
    std::vector<std::uint32_t> first;
    for (const RingDef& r : rings) {
        first.push_back(std::uint32_t(m.positions.size()));
        for (const Vec2& p : r.pts) m.AddVertex({p.x, p.y, r.z}, {}, uv(p));
    }
    for (std::size_t k = 0; k + 1 < rings.size(); ++k)
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t a = first[k] + std::uint32_t(i),
                                b = first[k] + std::uint32_t((i + 1) % n);
            const std::uint32_t c = first[k + 1] + std::uint32_t((i + 1) % n),
                                d = first[k + 1] + std::uint32_t(i);
            m.AddTriangle(a, b, c);
            m.AddTriangle(a, c, d);
        }
    // One triangulation serves both caps, since the first and last rings have the same inset and
    // matching corner indices. The back cap swaps two corners of each triangle to face -z.
    const std::vector<Triangle> cap = TriangulatePolygon(rings.back().pts);
    for (const Triangle& t : cap)
        m.AddTriangle(first.back() + t[0], first.back() + t[1], first.back() + t[2]);
    for (const Triangle& t : cap)
        m.AddTriangle(first.front() + t[0], first.front() + t[2], first.front() + t[1]);
    SmoothNormals(m, creaseAngle, 0);
    return m;
}

Mesh SweepTube(const std::vector<Vec3>& path, const std::vector<float>& radius, int sides,
               bool roundEnds) {
    Mesh m;
    const std::size_t n = path.size();
    // A single point has no direction to sweep along, so the mesh stays empty. `radius` needs an
    // entry for each path point.
    if (n < 2) return m;
    std::vector<Vec3> tangent(n), normal(n), binormal(n);
    // Inner points take the direction between their two neighbours, the ends that of their only
    // segment.
    for (std::size_t i = 0; i < n; ++i)
        tangent[i] = Normalize(path[std::min(i + 1, n - 1)] - path[i == 0 ? 0 : i - 1]);
    // A start normal away from the tangent, then parallel transport.
    Vec3 up = std::fabs(tangent[0].y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    // Taking away the part of `up` along the tangent leaves a perpendicular. Were the two nearly
    // parallel, hardly anything would remain to normalise, which is why a steep start uses x
    // instead of y.
    normal[0] = Normalize(up - tangent[0] * Dot(up, tangent[0]));
    for (std::size_t i = 1; i < n; ++i) {
        // Carrying the previous normal over, instead of deriving each from `up`, keeps vertex j of
        // one ring facing vertex j of the next, so the tube does not twist. If the path turns
        // right along the old normal nothing is left of it, and the old one is kept.
        Vec3 v = normal[i - 1] - tangent[i] * Dot(normal[i - 1], tangent[i]);
        normal[i] = Length(v) > 1e-6f ? Normalize(v) : normal[i - 1];
    }
    for (std::size_t i = 0; i < n; ++i) binormal[i] = Cross(tangent[i], normal[i]);
    struct RingAt {
        Vec3 c, t, nn, b;
        float r;
    };
    std::vector<RingAt> rings;
    const int capSteps = 4;
    if (roundEnds)
        for (int k = capSteps; k >= 1; --k) {
            // The angles are 90, 67.5, 45 and 22.5 degrees, from the tip inward. At 90 the radius
            // shrinks to nothing and the ring becomes an apex below; 0 is left out because the
            // ring at path[0] already stands there. The far end runs the same steps in reverse.
            const float phi = kPi / 2 * float(k) / float(capSteps);
            rings.push_back({path[0] - tangent[0] * (radius[0] * std::sin(phi)), tangent[0],
                             normal[0], binormal[0], radius[0] * std::cos(phi)});
        }
    for (std::size_t i = 0; i < n; ++i)
        rings.push_back({path[i], tangent[i], normal[i], binormal[i], radius[i]});
    if (roundEnds)
        for (int k = 1; k <= capSteps; ++k) {
            const float phi = kPi / 2 * float(k) / float(capSteps);
            rings.push_back({path[n - 1] + tangent[n - 1] * (radius[n - 1] * std::sin(phi)),
                             tangent[n - 1], normal[n - 1], binormal[n - 1],
                             radius[n - 1] * std::cos(phi)});
        }
    std::vector<Ring> made;
    float arc = 0;
    for (std::size_t k = 0; k < rings.size(); ++k) {
        const RingAt& r = rings[k];
        if (k > 0) arc += Length(r.c - rings[k - 1].c);
        Ring ring;
        if (r.r < 1e-6f) {
            ring.apex = true;
            ring.first = m.AddVertex(r.c, {}, {0.5f, arc});
        } else {
            ring.first = std::uint32_t(m.positions.size());
            for (int j = 0; j <= sides; ++j) {
                // The remainder brings the last vertex back to angle 0, exactly on the first,
                // while u below uses the plain j and reaches 1.
                const float a = 2 * kPi * float(j % sides) / float(sides);
                m.AddVertex(r.c + (r.nn * std::cos(a) + r.b * std::sin(a)) * r.r, {},
                            {float(j) / float(sides), arc});
            }
        }
        made.push_back(ring);
    }
    // The centres go in as apexes around the finished rings, so Bridge fans them out into flat
    // discs. From here `made` no longer matches `rings` by index.
    if (!roundEnds) {
        Ring s{true, m.AddVertex(path[0], {}, {0.5f, 0})};
        Ring e{true, m.AddVertex(path[n - 1], {}, {0.5f, arc})};
        made.insert(made.begin(), s);
        made.push_back(e);
    }
    for (std::size_t k = 0; k + 1 < made.size(); ++k) Bridge(m, made[k], made[k + 1], sides);
    // On a tube of even radius a flat end meets the wall at 1.57 radians, above 0.9, and keeps its
    // edge; the bands of a round end turn by only about 0.39.
    SmoothNormals(m, roundEnds ? 1.2f : 0.9f, 1e-6f);
    return m;
}

Mesh RoundedBox(Vec3 half, float radius, int edgeSteps, int faceSteps) {
    return RoundedBox(half, radius, edgeSteps, faceSteps, faceSteps, faceSteps);
}

Mesh RoundedBox(Vec3 half, float radius, int edgeSteps, int stepsX, int stepsY, int stepsZ) {
    // Keeps the inner box from getting negative extents. At the limit it is flat along at least
    // one axis.
    radius = std::min({radius, half.x, half.y, half.z});
    const Vec3 inner = half - Vec3{radius, radius, radius};
    // Grid lines along one axis: the rounded part, the flat part, the rounded part again. The
    // tangent spacing turns into equal angles on the rounding, 45 degrees from each of the two
    // faces at an edge. With in = 3, radius 1, 2 edge steps and 1 flat step the lines are -4,
    // -3.41, -3, 3, 3.41 and 4.
    auto coords = [&](float in, int faceSteps) {
        std::vector<float> c;
        for (int k = edgeSteps; k >= 1; --k)
            c.push_back(-(in + radius * std::tan(kPi / 4 * float(k) / float(edgeSteps))));
        // Without a flat part a single line at 0 replaces two that would coincide.
        const int steps = in > 1e-5f ? std::max(1, faceSteps) : 0;
        for (int k = 0; k <= steps; ++k)
            c.push_back(steps ? -in + 2 * in * float(k) / float(steps) : 0.0f);
        for (int k = 1; k <= edgeSteps; ++k)
            c.push_back(in + radius * std::tan(kPi / 4 * float(k) / float(edgeSteps)));
        return c;
    };
    const std::vector<float> cx = coords(inner.x, stepsX), cy = coords(inner.y, stepsY),
                             cz = coords(inner.z, stepsZ);
    Mesh m;
    auto face = [&](Vec3 nrm, Vec3 t1, Vec3 t2, const std::vector<float>& c1,
                    const std::vector<float>& c2, float h) {
        const auto first = std::uint32_t(m.positions.size());
        for (float b : c2)
            for (float a : c1) {
                const Vec3 g = nrm * h + t1 * a + t2 * b;
                // c is the point of the inner box nearest to the grid point g. Going out from it
                // by the radius gives the flat face where only h separates the two, and the
                // rounding elsewhere; the direction is the normal. Adjoining faces reach the same
                // points along their common border.
                const Vec3 c{Clamp(g.x, -inner.x, inner.x), Clamp(g.y, -inner.y, inner.y),
                             Clamp(g.z, -inner.z, inner.z)};
                const Vec3 dir = Normalize(g - c);
                m.AddVertex(c + dir * radius, dir, {});
            }
        const auto w = std::uint32_t(c1.size());
        for (std::uint32_t j = 0; j + 1 < c2.size(); ++j)
            for (std::uint32_t i = 0; i + 1 < w; ++i) {
                const std::uint32_t a = first + j * w + i, b = a + 1, c = a + 1 + w, d = a + w;
                m.AddTriangle(a, b, c);
                m.AddTriangle(a, c, d);
            }
    };
    const Vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    // In each call t1 × t2 equals nrm, which makes the faces point outward, and c1 belongs to the
    // axis of t1, c2 to that of t2. Swap axes and coordinate lists together.
    face(X, Y, Z, cy, cz, half.x);
    face(-X, Z, Y, cz, cy, half.x);
    face(Y, Z, X, cz, cx, half.y);
    face(-Y, X, Z, cx, cz, half.y);
    face(Z, X, Y, cx, cy, half.z);
    face(-Z, Y, X, cy, cx, half.z);
    return m;
}

// f sees nothing but the position, so vertices that coincide at a seam move together as long as f
// gives equal results for equal points. Normals set earlier, such as those from Lathe, are
// replaced.
void Warp(Mesh& mesh, const std::function<Vec3(Vec3)>& f, float creaseAngle) {
    for (Vec3& p : mesh.positions) p = f(p);
    SmoothNormals(mesh, creaseAngle, 1e-5f);
}

Mesh FrameSweep(const std::vector<ProfilePoint>& profile, float halfX, float halfZ,
                const FrameSweepOptions& o, std::vector<std::uint32_t>* segmentOfTriangle) {
    Mesh m;
    std::vector<std::uint32_t> segs;
    const std::size_t n = profile.size();
    // This early return leaves *segmentOfTriangle untouched.
    if (n < 2) return m;
    const int S = std::max(1, o.segmentsPerSide);
    const Vec3 up{0, 1, 0};
    // Each side: its outward normal, its direction of travel, and the sign
    // pattern of its start and end corners.
    struct Side {
        Vec3 out, along;
        float sx0, sz0, sx1, sz1;
    };
    // Each side ends at the corner where the next one starts, and the last ends where the first
    // began. The caps rely on this to chain the sides into one loop.
    const Side sides[4] = {{{0, 0, -1}, {1, 0, 0}, -1, -1, 1, -1},
                           {{1, 0, 0}, {0, 0, 1}, 1, -1, 1, 1},
                           {{0, 0, 1}, {-1, 0, 0}, 1, 1, -1, 1},
                           {{-1, 0, 0}, {0, 0, -1}, -1, 1, -1, -1}};
    // Tests the winding against the wanted direction instead of assuming it. The two entries in
    // segs, one per triangle, keep it in step with the mesh's triangles.
    auto addQuad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                       Vec3 want, std::uint32_t seg) {
        const Vec3 n0 = Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        const bool keep = Dot(n0, want) >= 0;
        if (keep) {
            m.AddTriangle(a, b, c);
            m.AddTriangle(a, c, d);
        } else {
            m.AddTriangle(a, c, b);
            m.AddTriangle(a, d, c);
        }
        segs.push_back(seg);
        segs.push_back(seg);
    };
    // first[side][i]: the first of the S + 1 vertices of profile point i
    // (its incoming normal); firstOut the same with the outgoing normal.
    std::vector<std::uint32_t> firstIn(4 * n), firstOut(4 * n);
    for (int k = 0; k < 4; ++k) {
        const Side& sd = sides[k];
        for (std::size_t i = 0; i < n; ++i) {
            const ProfilePoint& pp = profile[i];
            const float d = pp.p.x, y = pp.p.y;
            // Moving x and z both by d shifts the corner diagonally, which gives the mitre. With
            // halfX = 10, halfZ = 5 and d = 2 the first side runs from (-12, y, -7) to (12, y,
            // -7).
            const Vec3 p0{sd.sx0 * (halfX + d), y, sd.sz0 * (halfZ + d)};
            const Vec3 p1{sd.sx1 * (halfX + d), y, sd.sz1 * (halfZ + d)};
            const float v = pp.arc / o.uvLength;
            auto ring = [&](Vec2 normal) {
                const std::uint32_t first = std::uint32_t(m.positions.size());
                const Vec3 nn = Normalize(sd.out * normal.x + up * normal.y);
                for (int j = 0; j <= S; ++j) {
                    const Vec3 p = Lerp(p0, p1, float(j) / float(S));
                    // u measures real distance from the middle of the side, so the texture is cut
                    // off at the mitre rather than stretched. With halfX = 10 and uvLength = 40 it
                    // spans -0.25 to 0.25 at d = 0 and -0.3 to 0.3 at d = 2.
                    m.AddVertex(p, nn, {Dot(p, sd.along) / o.uvLength, v});
                }
                return first;
            };
            firstIn[std::size_t(k) * n + i] = ring(pp.normalIn);
            firstOut[std::size_t(k) * n + i] =
                pp.crease ? ring(pp.normalOut) : firstIn[std::size_t(k) * n + i];
        }
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // Repeated points have no direction and need no faces. Later segments keep their own
            // index, so the numbers handed out can have gaps.
            if (Length(profile[i + 1].p - profile[i].p) < 1e-6f) continue;
            const Vec2 seg = profile[i + 1].p - profile[i].p;
            const Vec2 right = Normalize(Vec2{seg.y, -seg.x});  // the outside
            const Vec3 want = sd.out * right.x + up * right.y;
            const std::uint32_t lo = firstOut[std::size_t(k) * n + i],
                                hi = firstIn[std::size_t(k) * n + i + 1];
            for (int j = 0; j < S; ++j)
                addQuad(lo + std::uint32_t(j), lo + std::uint32_t(j + 1), hi + std::uint32_t(j + 1),
                        hi + std::uint32_t(j), want, std::uint32_t(i));
        }
    }
    if (o.capEnds) {
        auto cap = [&](std::size_t i, bool faceUp, std::uint32_t seg) {
            // A profile end away from the rectangle's edge is left open.
            if (std::fabs(profile[i].p.x) > 1e-5f) return;
            const float y = profile[i].p.y;
            const Vec3 nn{0, faceUp ? 1.0f : -1.0f, 0};
            auto planar = [&](Vec3 p) { return Vec2{p.x / o.uvLength, p.z / o.uvLength}; };
            const std::uint32_t centre = m.AddVertex({0, y, 0}, nn, {0, 0});
            std::vector<std::uint32_t> loop;
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < S; ++j) {
                    // Copied, not referenced, because AddVertex on the next line can move the
                    // array. The last vertex of each side is skipped as the next side starts
                    // there, so the loop has 4 * S points; they are new vertices to carry the flat
                    // normal.
                    const Vec3 p = m.positions[firstIn[std::size_t(k) * n + i] + std::uint32_t(j)];
                    loop.push_back(m.AddVertex(p, nn, planar(p)));
                }
            for (std::size_t j = 0; j < loop.size(); ++j) {
                const std::uint32_t a = loop[j], b = loop[(j + 1) % loop.size()];
                const Vec3 c = Cross(m.positions[a] - m.positions[centre],
                                     m.positions[b] - m.positions[centre]);
                if (Dot(c, nn) >= 0)
                    m.AddTriangle(centre, a, b);
                else
                    m.AddTriangle(centre, b, a);
                segs.push_back(seg);
            }
        };
        // At equal heights the first end faces up and the last one down.
        const bool lastHigher = profile[n - 1].p.y > profile[0].p.y;
        cap(0, !lastHigher, 0);
        cap(n - 1, lastHigher, std::uint32_t(n - 2));
    }
    if (segmentOfTriangle) *segmentOfTriangle = std::move(segs);
    return m;
}

}  // namespace assets
