/*
 * Thins a mesh by collapsing edges, cheapest first, until a triangle budget is met or no permitted
 * collapse is left. Each vertex carries a quadric summing squared distances to the planes of its
 * original faces, and a heap orders the edges by the error of their best merge point. A collapse
 * folds one end into the other, sums their quadrics and normals, and queues the surviving vertex's
 * edges again. Older heap entries are recognised by stamps and dropped when they surface.
 */
#include "assets/common/simplify.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>

namespace assets {

namespace {

// Double precision, because the quadrics add up many products of coordinates and the costs are
// small differences between them.
struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Len(V3 a) {
    return std::sqrt(Dot(a, a));
}

// Symmetric 4x4 quadric: a b c d / e f g / h i / j.
struct Quadric {
    double q[10] = {};
    // Adds w times the squared distance to the plane, so n must be of unit length and d must be
    // -Dot(n, point on the plane). Only the upper triangle is stored, row by row.
    void AddPlane(V3 n, double d, double w) {
        const double v[4] = {n.x, n.y, n.z, d};
        int k = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j) q[k++] += w * v[i] * v[j];
    }
    void Add(const Quadric& o) {
        for (int i = 0; i < 10; ++i) q[i] += o.q[i];
    }
    // The entries off the diagonal count twice. For the plane y = 2 with weight 1, q[4] = 1, q[6]
    // = -2 and q[9] = 4, so a point at y = 5 gives 25 - 20 + 4 = 9, its distance of 3 squared.
    double Error(V3 p) const {
        const double x = p.x, y = p.y, z = p.z;
        return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y +
               2 * q[5] * y * z + 2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
    }
    // The point of least error, when the 3x3 part is well conditioned.
    bool Optimum(V3& p) const {
        const double a = q[0], b = q[1], c = q[2], e = q[4], f = q[5], h = q[7];
        const double det = a * (e * h - f * f) - b * (b * h - f * c) + c * (b * f - e * c);
        const double scale = std::fabs(a) + std::fabs(e) + std::fabs(h);
        if (std::fabs(det) < 1e-9 * scale * scale * scale || scale == 0) return false;
        const double r0 = -q[3], r1 = -q[6], r2 = -q[8];
        p.x = (r0 * (e * h - f * f) - b * (r1 * h - f * r2) + c * (r1 * f - e * r2)) / det;
        p.y = (a * (r1 * h - f * r2) - r0 * (b * h - f * c) + c * (b * r2 - r1 * c)) / det;
        p.z = (a * (e * r2 - r1 * f) - b * (b * r2 - r1 * c) + r0 * (b * f - e * c)) / det;
        return true;
    }
};

struct Candidate {
    double cost;
    std::uint32_t a, b, stampA, stampB;
    float t;  // where on the edge the vertex goes
    // Reversed, because priority_queue hands out the largest element and the cheapest is wanted.
    // Ties go to the lower indices, which keeps the order of collapses repeatable.
    bool operator<(const Candidate& o) const {
        if (cost != o.cost) return cost > o.cost;
        if (a != o.a) return a > o.a;
        return b > o.b;
    }
};

}  // namespace

// Works on positions alone: vertices of one position class are merged, and their normals and
// texture coordinates are not carried over, so the caller must set them afterwards. The result can
// stay above the target when the remaining edges all fail the checks.
void Simplify(Mesh& mesh, std::size_t targetTriangles) {
    const std::vector<std::uint32_t> cls = PositionClasses(mesh, 0);
    std::vector<std::uint32_t> remap(mesh.positions.size(), 0xFFFFFFFFu);
    std::vector<V3> pos;
    for (std::size_t i = 0; i < cls.size(); ++i)
        if (cls[i] == i) {
            remap[i] = std::uint32_t(pos.size());
            const Vec3 p = mesh.positions[i];
            pos.push_back({p.x, p.y, p.z});
        }
    std::vector<std::array<std::uint32_t, 3>> faces;
    for (const Triangle& t : mesh.triangles) {
        const std::array<std::uint32_t, 3> f{remap[cls[t[0]]], remap[cls[t[1]]], remap[cls[t[2]]]};
        // Merging can leave a face with two equal corners; such faces are dropped before
        // connectivity is built.
        if (f[0] != f[1] && f[1] != f[2] && f[0] != f[2]) faces.push_back(f);
    }
    const std::size_t nv = pos.size();
    std::vector<std::vector<std::uint32_t>> around(nv);
    std::vector<bool> faceAlive(faces.size(), true), vertAlive(nv, true);
    std::vector<Quadric> quad(nv);
    // The original surface's normal round each vertex (area weighted), so
    // that no new face may face against the surface it stands for.
    std::vector<V3> surfaceNormal(nv);
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        const auto& t = faces[f];
        V3 n = Cross(pos[t[1]] - pos[t[0]], pos[t[2]] - pos[t[0]]);
        const double l = Len(n);
        for (int k = 0; k < 3; ++k) {
            around[t[k]].push_back(f);
            surfaceNormal[t[k]] = surfaceNormal[t[k]] + n;
        }
        // A face without area has no plane to add, but it is already listed in around and so still
        // counts for connectivity.
        if (l <= 0) continue;
        n = n * (1 / l);
        // l is twice the area, so l / 2 weights each plane by its face's area and the cost doesn't
        // depend on how finely a flat region is divided.
        for (int k = 0; k < 3; ++k) quad[t[k]].AddPlane(n, -Dot(n, pos[t[0]]), l / 2);
    }
    std::vector<std::uint32_t> stamp(nv, 0);
    std::priority_queue<Candidate> heap;
    auto push = [&](std::uint32_t a, std::uint32_t b) {
        if (a > b) std::swap(a, b);
        Quadric q = quad[a];
        q.Add(quad[b]);
        // The best point on the edge: the error along it is a parabola.
        const double e0 = q.Error(pos[a]), e1 = q.Error(pos[b]),
                     em = q.Error((pos[a] + pos[b]) * 0.5);
        // Fits alpha * t * t + beta * t + e0 through the errors at both ends and the middle. With
        // e0 = e1 = 1 and em = 0, alpha is 4 and beta -4, so the best t is 0.5 at cost 0. Where
        // the parabola doesn't open upward, the better end is kept.
        const double alpha = 2 * e1 + 2 * e0 - 4 * em, beta = e1 - e0 - alpha;
        double t = e0 <= e1 ? 0 : 1;
        double cost = std::min(e0, e1);
        if (alpha > 0) {
            const double tm = std::clamp(-beta / (2 * alpha), 0.0, 1.0);
            const double e = alpha * tm * tm + beta * tm + e0;
            if (e < cost) cost = e, t = tm;
        }
        heap.push({std::max(cost, 0.0), a, b, stamp[a], stamp[b], float(t)});
    };
    // Each edge once: the face that runs it from the lower index.
    for (const auto& t : faces)
        for (int k = 0; k < 3; ++k)
            if (t[k] < t[(k + 1) % 3]) push(t[k], t[(k + 1) % 3]);
    std::size_t alive = faces.size();
    // The list comes out sorted and without duplicates, which the binary searches and the count of
    // common corners below depend on.
    auto neighbours = [&](std::uint32_t v, std::vector<std::uint32_t>& out) {
        out.clear();
        for (std::uint32_t f : around[v]) {
            if (!faceAlive[f]) continue;
            for (std::uint32_t w : faces[f])
                if (w != v) out.push_back(w);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    };
    std::vector<std::uint32_t> na, nb;
    while (alive > targetTriangles && !heap.empty()) {
        const Candidate c = heap.top();
        heap.pop();
        const V3 target = pos[c.a] + (pos[c.b] - pos[c.a]) * double(c.t);
        // A stamp that has moved on means the vertex has changed since the entry was queued, so
        // its cost and t no longer hold.
        if (!vertAlive[c.a] || !vertAlive[c.b] || stamp[c.a] != c.stampA || stamp[c.b] != c.stampB)
            continue;
        neighbours(c.a, na);
        if (!std::binary_search(na.begin(), na.end(), c.b)) continue;
        neighbours(c.b, nb);
        // Link condition: the two ends share exactly the two opposite corners.
        std::size_t common = 0;
        for (std::uint32_t w : na)
            if (std::binary_search(nb.begin(), nb.end(), w)) ++common;
        // Other counts would pinch the surface or join separate parts of it. The two ends of an
        // edge in a lone tetrahedron have 3 + 3 = 6 neighbours, and collapsing it would leave two
        // faces back to back.
        if (common != 2 || na.size() + nb.size() < 7) continue;
        // No face may vanish or turn over.
        bool ok = true;
        for (std::uint32_t v : {c.a, c.b}) {
            for (std::uint32_t f : around[v]) {
                if (!faceAlive[f]) continue;
                const auto& t = faces[f];
                const bool hasA = t[0] == c.a || t[1] == c.a || t[2] == c.a;
                const bool hasB = t[0] == c.b || t[1] == c.b || t[2] == c.b;
                // Faces on the edge itself disappear with the collapse, so only those that stay
                // and change shape are tested.
                if (hasA && hasB) continue;
                V3 p[3], q[3];
                for (int k = 0; k < 3; ++k) {
                    p[k] = pos[t[k]];
                    q[k] = (t[k] == c.a || t[k] == c.b) ? target : p[k];
                }
                const V3 before = Cross(p[1] - p[0], p[2] - p[0]);
                const V3 after = Cross(q[1] - q[0], q[2] - q[0]);
                // Uses the summed normal that the merged vertex will have, so the test matches the
                // state after the collapse.
                V3 surface{};
                for (int k = 0; k < 3; ++k)
                    surface = surface + (t[k] == c.a || t[k] == c.b
                                             ? surfaceNormal[c.a] + surfaceNormal[c.b]
                                             : surfaceNormal[t[k]]);
                const double lb = Len(before), la = Len(after);
                // Squared edge lengths have the same units as the cross products, so the limits
                // below hold at any model scale.
                const double edge = Dot(p[1] - p[0], p[1] - p[0]) + Dot(p[2] - p[0], p[2] - p[0]);
                if (la <= 1e-12 * edge)
                    ok = false;  // would vanish
                else if (lb > 1e-3 * edge && Dot(before, after) < 0.3 * lb * la)
                    ok = false;  // folds over
                else if (Dot(after, surface) <= 0.2 * la * Len(surface))
                    ok = false;  // against the surface
                if (!ok) break;
            }
            if (!ok) break;
        }
        if (!ok) continue;
        // Collapse b into a.
        for (std::uint32_t f : around[c.b]) {
            if (!faceAlive[f]) continue;
            auto& t = faces[f];
            const bool hasA = t[0] == c.a || t[1] == c.a || t[2] == c.a;
            if (hasA) {
                faceAlive[f] = false;
                --alive;
                continue;
            }
            for (auto& w : t)
                if (w == c.b) w = c.a;
            around[c.a].push_back(f);
        }
        vertAlive[c.b] = false;
        pos[c.a] = target;
        // The sum still measures against the original planes, so error builds up over repeated
        // collapses instead of starting afresh.
        quad[c.a].Add(quad[c.b]);
        surfaceNormal[c.a] = surfaceNormal[c.a] + surfaceNormal[c.b];
        // Must come before the pushes below, so that the new entries carry the current stamp and
        // the older ones are rejected.
        ++stamp[c.a];
        ++stamp[c.b];
        std::vector<std::uint32_t>& list = around[c.a];
        // Dead faces are removed here so that the list doesn't grow with each collapse.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](std::uint32_t f) { return !faceAlive[f]; }),
                   list.end());
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        neighbours(c.a, na);
        for (std::uint32_t w : na) push(c.a, w);
    }
    Mesh out;
    std::vector<std::uint32_t> index(nv, 0xFFFFFFFFu);
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faceAlive[f]) continue;
        Triangle t;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = faces[f][k];
            // Vertices are created at their first use, so those merged away or left without faces
            // don't reach the result.
            if (index[v] == 0xFFFFFFFFu)
                index[v] = out.AddVertex({float(pos[v].x), float(pos[v].y), float(pos[v].z)});
            t[k] = index[v];
        }
        out.triangles.push_back(t);
    }
    mesh = std::move(out);
}

}  // namespace assets
