/*
 * Evaluates distance primitives and blends at a point, caches 2D fields in a table, and turns a 3D
 * field into a triangle mesh. Surface samples the field on a grid near its zero level, cuts each
 * mixed cell into tetrahedra, and places shared vertices where grid edges change sign. It then
 * thins the mesh if it is over budget, moves the vertices back towards the zero level, and derives
 * normals from the gradient. Negative values mean inside throughout, and both the blends and the
 * meshing rely on that sign.
 */
#include "assets/common/sdf.h"

#include "assets/common/simplify.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace assets::sdf {

float Sphere(Vec3 p, float r) {
    return Length(p) - r;
}

// k0 is 1 on the surface and k1 corrects for the uneven scaling of the axes. With radii (2, 1, 1)
// and p = (3, 0, 0), k0 is 1.5 and k1 is 0.75, giving 1.5 * 0.5 / 0.75 = 1. At the centre k1 is
// zero, so the smallest radius is used instead.
float Ellipsoid(Vec3 p, Vec3 r) {
    const float k0 = Length(Vec3{p.x / r.x, p.y / r.y, p.z / r.z});
    const float k1 = Length(Vec3{p.x / (r.x * r.x), p.y / (r.y * r.y), p.z / (r.z * r.z)});
    return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min({r.x, r.y, r.z});
}

float Capsule(Vec3 p, Vec3 a, Vec3 b, float r) {
    const Vec3 pa = p - a, ba = b - a;
    // The clamp holds the nearest axis point between the ends, which makes the caps round. The
    // ends must differ, since their squared distance is the divisor.
    const float h = Clamp(Dot(pa, ba) / Dot(ba, ba), 0, 1);
    return Length(pa - ba * h) - r;
}

float RoundCone(Vec3 p, Vec3 a, Vec3 b, float ra, float rb) {
    // Exact round cone (after Quilez).
    const Vec3 ba = b - a;
    const float l2 = Dot(ba, ba);
    const float rr = ra - rb;
    // Positive only while the centres are farther apart than the radii differ; the slanted case
    // below takes a root of it.
    const float a2 = l2 - rr * rr;
    const float il2 = 1.0f / l2;
    const Vec3 pa = p - a;
    const float y = Dot(pa, ba);
    const float z = y - l2;
    // The part of pa across the axis, scaled by l2. x2, y2 and z2 all carry the factor l2 squared,
    // which il2 takes out again after the root.
    const Vec3 xv = pa * l2 - ba * y;
    const float x2 = Dot(xv, xv);
    const float y2 = y * y * l2;
    const float z2 = z * z * l2;
    // The comparisons work on squares with their signs put back, so no root is needed to choose
    // the case: the ball at b, the ball at a, or the slanted side between them.
    const float k = (rr > 0 ? 1.0f : -1.0f) * rr * rr * x2;
    if ((z > 0 ? 1.0f : -1.0f) * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - rb;
    if ((y > 0 ? 1.0f : -1.0f) * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - ra;
    return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - ra;
}

float RoundBox(Vec3 p, Vec3 half, float r) {
    // The box is shrunk by r and the result grown by r again, so half is the full half size
    // including the rounding. With half.x = 2 and r = 0.25, p = (3, 0, 0) gives q.x = 1.25 and a
    // distance of 1.
    const Vec3 q{std::fabs(p.x) - half.x + r, std::fabs(p.y) - half.y + r,
                 std::fabs(p.z) - half.z + r};
    const Vec3 m = Max(q, Vec3{});
    return Length(m) + std::min(std::max({q.x, q.y, q.z}), 0.0f) - r;
}

float Polygon(Vec2 p, const std::vector<Vec2>& v) {
    const std::size_t n = v.size();
    // Fewer than three points enclose nothing, so everywhere counts as far outside.
    if (n < 3) return 1e9f;
    float d = Dot(p - v[0], p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * Clamp(Dot(w, e) / Dot(e, e), 0, 1);
        d = std::min(d, Dot(b, b));
        // Each edge crossed by a horizontal ray from p flips the sign, whichever way the outline
        // winds. One end is tested with >= and the other with <, so a vertex shared by two edges
        // isn't counted twice. d stays squared until the return.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float ExtrudeRounded(float d2, float z, float halfDepth, float r) {
    // Treats (d2, z) as a rounded box in two dimensions, shrunk by r and grown back. Deep inside
    // the outline at z = halfDepth, wx is negative and wy is r, so the result is 0: the flat face
    // stays at halfDepth.
    const float wx = d2 + r, wy = std::fabs(z) - halfDepth + r;
    const float outside = std::hypot(std::max(wx, 0.0f), std::max(wy, 0.0f));
    return std::min(std::max(wx, wy), 0.0f) + outside - r;
}

float SmoothUnion(float a, float b, float k) {
    if (k <= 0) return std::min(a, b);
    // k is the width of the blend: where a and b differ by k or more, h reaches 0 or 1 and the
    // plain minimum is left. Where they are equal the result drops by k / 4, so a = b = 0 with k =
    // 0.4 gives -0.1.
    const float h = Clamp(0.5f + 0.5f * (b - a) / k, 0, 1);
    return Mix(b, a, h) - k * h * (1 - h);
}

float SmoothSubtract(float a, float b, float k) {
    if (k <= 0) return std::max(a, -b);
    // An intersection with the inverse of b. The added term raises the value by up to k / 4, which
    // rounds the cut edge by removing material.
    const float h = Clamp(0.5f - 0.5f * (a + b) / k, 0, 1);
    return Mix(a, -b, h) + k * h * (1 - h);
}

float SmoothIntersect(float a, float b, float k) {
    if (k <= 0) return std::max(a, b);
    const float h = Clamp(0.5f - 0.5f * (b - a) / k, 0, 1);
    return Mix(b, a, h) + k * h * (1 - h);
}

// Central differences, six field calls. The result is deliberately not of unit length: Surface
// divides by its square to size its steps.
Vec3 Gradient(const Field& f, Vec3 p, float h) {
    return Vec3{f(p + Vec3{h, 0, 0}) - f(p - Vec3{h, 0, 0}),
                f(p + Vec3{0, h, 0}) - f(p - Vec3{0, h, 0}),
                f(p + Vec3{0, 0, h}) - f(p - Vec3{0, 0, h})} *
           (0.5f / h);
}

Table2D::Table2D(const std::function<float(Vec2)>& f, Vec2 min, Vec2 max, float step)
    : min_(min), max_(max), step_(step) {
    // The last column may lie past max: an extent of 10 with step 3 gives 5 columns reaching 12.
    // At least two are needed because lookups interpolate between i and i + 1.
    w_ = std::max(2, int(std::ceil((max.x - min.x) / step)) + 1);
    h_ = std::max(2, int(std::ceil((max.y - min.y) / step)) + 1);
    v_.resize(std::size_t(w_) * std::size_t(h_));
    for (int j = 0; j < h_; ++j)
        for (int i = 0; i < w_; ++i)
            v_[std::size_t(j) * std::size_t(w_) + std::size_t(i)] =
                f(min + Vec2{float(i), float(j)} * step);
}

// Repeats the border samples, since the cubic reads one sample before its cell and one after it.
float Table2D::At(int i, int j) const {
    i = std::clamp(i, 0, w_ - 1);
    j = std::clamp(j, 0, h_ - 1);
    return v_[std::size_t(j) * std::size_t(w_) + std::size_t(i)];
}

float Table2D::operator()(Vec2 p) const {
    const Vec2 q{Clamp(p.x, min_.x, min_.x + float(w_ - 1) * step_),
                 Clamp(p.y, min_.y, min_.y + float(h_ - 1) * step_)};
    const float outside = Length(p - q);
    const float gx = (q.x - min_.x) / step_, gy = (q.y - min_.y) / step_;
    // On the far edge gx equals w_ - 1, so the index is held at w_ - 2 and tx becomes 1, where the
    // cubic returns exactly the last sample.
    const int i = std::min(int(gx), w_ - 2), j = std::min(int(gy), h_ - 2);
    const float tx = gx - float(i), ty = gy - float(j);
    auto cubic = [](float a, float b, float c, float d, float t) {
        return b + 0.5f * t * (c - a + t * (2 * a - 5 * b + 4 * c - d + t * (3 * (b - c) + d - a)));
    };
    float rows[4];
    for (int r = 0; r < 4; ++r)
        rows[r] = cubic(At(i - 1, j - 1 + r), At(i, j - 1 + r), At(i + 1, j - 1 + r),
                        At(i + 2, j - 1 + r), tx);
    return cubic(rows[0], rows[1], rows[2], rows[3], ty) + outside;
}

namespace {

// Freudenthal split of a cube into six tetrahedra along the diagonal 0-7;
// corner bits are x, y, z. Neighbouring cubes split their shared faces alike.
constexpr int kTets[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                             {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};

}  // namespace

// The order of the stages matters. Thinning rebuilds the vertices, so projection and normals come
// after it, and giving folded faces their own corners comes last because it ends the sharing of
// vertices that the earlier passes use.
Mesh Surface(const Field& f, const SurfaceOptions& o) {
    const float cell = o.cell;
    const int nx = std::max(1, int(std::ceil((o.max.x - o.min.x) / cell)));
    const int ny = std::max(1, int(std::ceil((o.max.y - o.min.y) / cell)));
    const int nz = std::max(1, int(std::ceil((o.max.z - o.min.z) / cell)));
    const int sx = nx + 1, sy = ny + 1, sz = nz + 1;
    auto gridPoint = [&](int i, int j, int k) {
        return o.min + Vec3{float(i), float(j), float(k)} * cell;
    };
    // x runs fastest, and pointOf below undoes this numbering. The number of grid points must fit
    // an int.
    auto id = [&](int i, int j, int k) { return std::uint32_t((k * sy + j) * sx + i); };
    // Narrow band: the field is evaluated only in blocks of cells that the
    // surface may pass (the field at the block's centre is not far beyond
    // its half diagonal); elsewhere a grid point only needs its sign.
    constexpr int B = 4;
    const int bx = (nx + B - 1) / B, by = (ny + B - 1) / B, bz = (nz + B - 1) / B;
    std::vector<signed char> blockSign(std::size_t(bx) * by * bz, 0);  // 0 = active
    for (int k = 0; k < bz; ++k)
        for (int j = 0; j < by; ++j)
            for (int i = 0; i < bx; ++i) {
                const Vec3 c = o.min + Vec3{(float(i) + 0.5f) * B, (float(j) + 0.5f) * B,
                                            (float(k) + 0.5f) * B} *
                                           cell;
                const float v = f(c);
                // Half the diagonal of a block of 4 cells is about 3.46 cells. With one cell of
                // margin and lipschitz 2, a block is skipped once the field at its centre exceeds
                // about 8.93 cells. A lipschitz value too small for the field would leave holes.
                const float halfDiagonal = 0.5f * float(B) * cell * 1.7321f;
                if (std::fabs(v) > o.lipschitz * (halfDiagonal + cell))
                    blockSign[(std::size_t(k) * by + j) * bx + i] = v < 0 ? -1 : 1;
            }
    auto blockOf = [&](int i, int j, int k) {
        return blockSign[(std::size_t(std::min(k / B, bz - 1)) * by + std::min(j / B, by - 1)) *
                             bx +
                         std::min(i / B, bx - 1)];
    };
    std::vector<float> value(std::size_t(sx) * sy * sz, 0.0f);
    std::vector<bool> known(value.size(), false);
    const float nudge = cell * 1e-3f;
    auto evaluate = [&](int i, int j, int k) {
        const std::uint32_t g = id(i, j, k);
        if (known[g]) return;
        known[g] = true;
        // Points on the box's border are forced outside, so the mesh closes even where the shape
        // reaches the box.
        float v = (i == 0 || j == 0 || k == 0 || i == nx || j == ny || k == nz)
                      ? cell
                      : f(gridPoint(i, j, k));
        // With no value at zero, the sign of each corner is definite and a crossing falls strictly
        // between the two ends of its edge.
        if (std::fabs(v) < nudge) v = v < 0 ? -nudge : nudge;  // never exactly on a corner
        value[g] = v;
    };
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                if (blockOf(i, j, k) == 0)
                    for (int c = 0; c < 8; ++c)
                        evaluate(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1));
    for (int k = 0; k < sz; ++k)
        for (int j = 0; j < sy; ++j)
            for (int i = 0; i < sx; ++i) {
                const std::uint32_t g = id(i, j, k);
                if (known[g]) continue;
                const bool border = i == 0 || j == 0 || k == 0 || i == nx || j == ny || k == nz;
                const signed char sign =
                    blockOf(std::min(i, nx - 1), std::min(j, ny - 1), std::min(k, nz - 1));
                value[g] = border ? cell : (sign < 0 ? -1e3f : 1e3f);
            }
    Mesh m;
    // One vertex per grid edge, shared by the tetrahedra and cells around it. Without this the
    // triangles would not be joined by index.
    std::unordered_map<std::uint64_t, std::uint32_t> edgeVertex;
    auto pointOf = [&](std::uint32_t g) {
        const int i = int(g % std::uint32_t(sx)),
                  j = int(g / std::uint32_t(sx) % std::uint32_t(sy)),
                  k = int(g / std::uint32_t(sx * sy));
        return gridPoint(i, j, k);
    };
    auto crossing = [&](std::uint32_t a, std::uint32_t b) {
        // Ordering the ends gives the same key whichever way a tetrahedron runs the edge.
        if (a > b) std::swap(a, b);
        const std::uint64_t key = std::uint64_t(a) << 32 | b;
        auto it = edgeVertex.find(key);
        if (it != edgeVertex.end()) return it->second;
        Vec3 pa = pointOf(a), pb = pointOf(b);
        float fa = value[a], fb = value[b];
        Vec3 p = Lerp(pa, pb, fa / (fa - fb));
        // A few steps of regula falsi along the edge.
        for (int step = 0; step < 4; ++step) {
            const float fp = f(p);
            // The end with the same sign as p is replaced, so the crossing stays between pa and
            // pb.
            if ((fp < 0) == (fa < 0))
                pa = p, fa = fp;
            else
                pb = p, fb = fp;
            if (fa == fb) break;
            // The clamp keeps the next guess off both ends, so a strongly curved field can't stall
            // the search at one of them.
            p = Lerp(pa, pb, Clamp(fa / (fa - fb), 0.02f, 0.98f));
        }
        const std::uint32_t v = m.AddVertex(p);
        edgeVertex.emplace(key, v);
        return v;
    };
    auto emit = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 outward) {
        const Vec3 n = Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        // Winding is settled by geometry, so the cases below need not list their corners in a
        // particular turning order.
        if (Dot(n, outward) < 0) std::swap(b, c);
        m.AddTriangle(a, b, c);
    };
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                if (blockOf(i, j, k) != 0) continue;
                std::uint32_t corner[8];
                bool anyIn = false, anyOut = false;
                for (int c = 0; c < 8; ++c) {
                    corner[c] = id(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1));
                    (value[corner[c]] < 0 ? anyIn : anyOut) = true;
                }
                if (!anyIn || !anyOut) continue;
                for (const auto& tet : kTets) {
                    std::uint32_t in[4], out[4];
                    int ni = 0, no = 0;
                    Vec3 ci{}, co{};
                    for (int c : tet) {
                        const std::uint32_t g = corner[c];
                        if (value[g] < 0)
                            in[ni++] = g, ci += pointOf(g);
                        else
                            out[no++] = g, co += pointOf(g);
                    }
                    if (ni == 0 || no == 0) continue;
                    // Points from the mean of the inside corners to the mean of the outside ones.
                    const Vec3 outward = co * (1.0f / float(no)) - ci * (1.0f / float(ni));
                    // One corner cut off from three gives a single triangle, across the three
                    // edges that meet at the lone corner.
                    if (ni == 1 || no == 1) {
                        const std::uint32_t apex = ni == 1 ? in[0] : out[0];
                        const std::uint32_t* others = ni == 1 ? out : in;
                        emit(crossing(apex, others[0]), crossing(apex, others[1]),
                             crossing(apex, others[2]), outward);
                    } else {
                        // Two against two gives a quad. Consecutive crossings share a corner of
                        // the tetrahedron, so a, b, c, d run round its rim and the diagonal a-c
                        // splits it into two triangles.
                        const std::uint32_t a = crossing(in[0], out[0]),
                                            b = crossing(in[0], out[1]);
                        const std::uint32_t c = crossing(in[1], out[1]),
                                            d = crossing(in[1], out[0]);
                        emit(a, b, c, outward);
                        emit(a, c, d, outward);
                    }
                }
            }
    if (m.triangles.size() > o.triangles) Simplify(m, o.triangles);
    // Back onto the surface, with the field's gradient as the normal. A
    // vertex whose move would turn one of its faces over stays where the
    // thinning put it.
    const float h = cell * 0.25f;
    const std::vector<Vec3> before = m.positions;
    auto faceNormal = [&](const Triangle& t, const std::vector<Vec3>& pos) {
        return Cross(pos[t[1]] - pos[t[0]], pos[t[2]] - pos[t[0]]);
    };
    for (std::size_t v = 0; v < m.positions.size(); ++v) {
        Vec3 p = m.positions[v];
        for (int step = 0; step < 3; ++step) {
            const Vec3 g = Gradient(f, p, h);
            const float gg = Dot(g, g);
            if (gg < 1e-12f) break;
            // A Newton step. Dividing by the squared gradient allows for fields that change faster
            // than distance: for f = 2x at x = 0.5, f is 1 and the gradient 2, so the move is 2 *
            // 1 / 4 = 0.5, right onto the surface. A step longer than a cell is refused, as it may
            // lead to another part of the shape.
            const Vec3 move = g * (f(p) / gg);
            if (Length(move) > cell) break;
            p = p - move;
        }
        m.positions[v] = p;
    }
    // Putting a vertex back changes its other faces too, so the check is repeated, for at most
    // four rounds.
    for (int round = 0; round < 4; ++round) {
        bool reverted = false;
        for (const Triangle& t : m.triangles)
            if (Dot(faceNormal(t, before), faceNormal(t, m.positions)) <= 0)
                for (std::uint32_t v : t)
                    if (m.positions[v].x != before[v].x || m.positions[v].y != before[v].y ||
                        m.positions[v].z != before[v].z) {
                        m.positions[v] = before[v];
                        reverted = true;
                    }
        if (!reverted) break;
    }
    auto folded = [&](const Triangle& t, const std::vector<Vec3>& normals) {
        const Vec3 n = Normalize(faceNormal(t, m.positions));
        // The sum is 3 on a flat patch. The limit of 0.6 is a mean cosine of 0.2, or about 78
        // degrees between the face and its corner normals.
        return Dot(n, normals[t[0]] + normals[t[1]] + normals[t[2]]) <= 0.6f;
    };
    std::vector<Vec3> meshNormal(m.positions.size());
    // The cross products are summed at full length, so larger faces weigh more.
    for (const Triangle& t : m.triangles)
        for (std::uint32_t v : t) meshNormal[v] += faceNormal(t, m.positions);
    for (Vec3& n : meshNormal) n = Normalize(n);
    for (std::size_t v = 0; v < m.positions.size(); ++v)
        m.normals[v] = Normalize(Gradient(f, m.positions[v], h));
    // Where two sheets of the surface nearly touch (a crevice) the gradient
    // can face against the triangles there: those corners take the mesh's
    // own normal instead.
    for (int round = 0; round < 6; ++round) {
        bool changed = false;
        for (const Triangle& t : m.triangles) {
            if (!folded(t, m.normals)) continue;
            for (std::uint32_t v : t)
                if (m.normals[v].x != meshNormal[v].x || m.normals[v].y != meshNormal[v].y ||
                    m.normals[v].z != meshNormal[v].z) {
                    m.normals[v] = meshNormal[v];
                    changed = true;
                }
        }
        if (!changed) break;
    }
    // A face folded against its neighbours (a sharp turn of the surface that
    // the thinning left) gets corners of its own with its own normal.
    for (Triangle& t : m.triangles) {
        if (!folded(t, m.normals)) continue;
        const Vec3 n = Normalize(faceNormal(t, m.positions));
        // The new vertices belong to this face alone, so its flat normal doesn't disturb the
        // neighbours. The old vertices stay in place for the faces that still use them.
        for (std::uint32_t& v : t) v = m.AddVertex(m.positions[v], n, m.uvs[v]);
    }
    return m;
}

}  // namespace assets::sdf
