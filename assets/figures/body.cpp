/*
 * Builds a figure from simple turned shapes and makes posable, skin-mapped triangles of it.
 * Capsule, Egg, Lathe and the like reduce a shape to an axis, a radius function and an aspect, and
 * store it through AddPart on a bone looked up by name, so bones must be added before the parts
 * that name them. Tessellate then has LayOutPatches give the parts their rectangles of the skin,
 * picks a grid for each part, and fills the rest positions, vertex bones and command strips. Pose
 * reads those results, so it comes last and may run any number of times.
 */
#include "assets/figures/body.h"

#include <algorithm>
#include <cmath>

namespace figures {

using assets::Cross;
using assets::Dot;
using assets::kPi;
using assets::Length;
using assets::Normalize;

// The product applies b first, then a: a(b p) = Ra Rb p + (Ra Tb + Ta), which is why the new
// translation is b's carried through a.
Xf operator*(const Xf& a, const Xf& b) {
    Xf out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.R[r * 3 + c] =
                a.R[r * 3] * b.R[c] + a.R[r * 3 + 1] * b.R[3 + c] + a.R[r * 3 + 2] * b.R[6 + c];
    out.T = a.Apply(b.T);
    return out;
}

Xf TurnAbout(Vec3 pivot, Vec3 angles) {
    const float cx = std::cos(angles.x), sx = std::sin(angles.x);
    const float cy = std::cos(angles.y), sy = std::sin(angles.y);
    const float cz = std::cos(angles.z), sz = std::sin(angles.z);
    Xf rx, ry, rz;
    rx.R = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
    ry.R = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    rz.R = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
    Xf r = rz * ry * rx;
    // r.T is still zero here, so this choice makes the pivot a fixed point. With pivot (0, 1, 0)
    // and a quarter turn about z, R takes the pivot to (-1, 0, 0), T becomes (1, 1, 0) and the sum
    // is (0, 1, 0) again.
    r.T = pivot - r.Turn(pivot);
    return r;
}

// The parent has to be there already: Pose walks the bones in index order and relies on a parent
// coming before its children. An unknown parent name gives -1, which makes the bone a root.
int Body::AddBone(const std::string& name, const std::string& parent, Vec3 pivot) {
    bones_.push_back({name, parent.empty() ? -1 : BoneIndex(parent), pivot});
    return int(bones_.size()) - 1;
}

int Body::BoneIndex(const std::string& name) const {
    for (std::size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].name == name) return int(i);
    return -1;
}

int Body::AddMaterial(Material m) {
    materials_.push_back(m);
    return int(materials_.size()) - 1;
}

int Body::AddPart(Part p) {
    // A bone name that was not found arrives as -1. The part then hangs on the first bone, which
    // keeps the index valid for Pose as long as the body has a bone.
    if (p.bone < 0) p.bone = 0;
    parts_.push_back(std::move(p));
    return int(parts_.size()) - 1;
}

int Body::Capsule(const std::string& bone, Vec3 a, Vec3 b, float ra, float rb, int material,
                  float aspect, Vec3 side) {
    const Vec3 d = Normalize(b - a);
    const float len = Length(b - a);
    Part p;
    p.bone = BoneIndex(bone);
    // The ends move out by their radii, so a and b are the centres of the round caps. With a and b
    // 1 apart, ra 0.1 and rb 0.2 the axis is 1.3 long, and at x = 0.05 the radius is sqrt(0.01 -
    // 0.0025), about 0.087.
    p.a = a - d * ra;
    p.b = b + d * rb;
    const float total = len + ra + rb;
    p.radius = [=](float t) {
        const float x = t * total;
        if (x < ra) return std::sqrt(std::max(0.0f, ra * ra - (ra - x) * (ra - x)));
        if (x > total - rb) {
            const float e = x - (total - rb);
            return std::sqrt(std::max(0.0f, rb * rb - e * e));
        }
        return assets::Mix(ra, rb, len > 0 ? (x - ra) / len : 0);
    };
    p.material = material;
    p.aspect = aspect;
    p.side = side;
    return AddPart(std::move(p));
}

int Body::Ellipsoid(const std::string& bone, Vec3 centre, Vec3 halfAxes, int material,
                    std::uint8_t features) {
    // Along y when that axis is the longest or the figure's up matters; the
    // cross section spans z (wide) and x (deep).
    Part p;
    p.bone = BoneIndex(bone);
    p.a = centre - Vec3{0, halfAxes.y, 0};
    p.b = centre + Vec3{0, halfAxes.y, 0};
    const float depth = halfAxes.x;
    p.aspect = halfAxes.z / depth;
    p.radius = [=](float t) {
        const float s = 2 * t - 1;
        return depth * std::sqrt(std::max(0.0f, 1 - s * s));
    };
    p.material = material;
    p.features = features;
    return AddPart(std::move(p));
}

int Body::Egg(const std::string& bone, Vec3 a, Vec3 b, float r, int material, float aspect,
              Vec3 side, std::uint8_t features) {
    Part p;
    p.bone = BoneIndex(bone);
    p.a = a;
    p.b = b;
    p.radius = [r](float t) {
        // s runs from -1 to 1 along the axis, so r is reached in the middle and both ends close:
        // at t = 0.25, s is -0.5 and the radius 0.87 r.
        const float s = 2 * t - 1;
        return r * std::sqrt(std::max(0.0f, 1 - s * s));
    };
    p.material = material;
    p.aspect = aspect;
    p.side = side;
    p.features = features;
    return AddPart(std::move(p));
}

// The profile needs at least one point, with t ascending. Before the first point and after the
// last the radius follows a square root down to zero, which rounds the ends: with a first point
// (0.1, 0.06), t = 0.025 gives 0.06 * sqrt(0.25) = 0.03.
int Body::Lathe(const std::string& bone, Vec3 a, Vec3 b, std::vector<std::array<float, 2>> profile,
                int material, float aspect, Vec3 side) {
    Part p;
    p.bone = BoneIndex(bone);
    p.a = a;
    p.b = b;
    p.radius = [profile](float t) {
        if (t <= profile.front()[0])
            return profile.front()[1] *
                   std::sqrt(std::max(0.0f, t / std::max(profile.front()[0], 1e-4f)));
        for (std::size_t i = 1; i < profile.size(); ++i)
            if (t <= profile[i][0]) {
                const float f = (t - profile[i - 1][0]) / (profile[i][0] - profile[i - 1][0]);
                return assets::Mix(profile[i - 1][1], profile[i][1], f * f * (3 - 2 * f));
            }
        const float last = profile.back()[0];
        const float f = last < 1 ? (1 - t) / (1 - last) : 0;
        return profile.back()[1] * std::sqrt(std::max(0.0f, f));
    };
    p.material = material;
    p.aspect = aspect;
    p.side = side;
    return AddPart(std::move(p));
}

// Copies the part added just before, so it must follow that part at once. Radius, aspect and
// features carry over; the flipped z takes a left limb to the right, and mirrorOf saves it a skin
// patch of its own.
int Body::MirrorLast(const std::string& bone) {
    Part p = parts_.back();
    p.mirrorOf = int(parts_.size()) - 1;
    p.bone = BoneIndex(bone);
    p.a.z = -p.a.z;
    p.b.z = -p.b.z;
    p.side.z = -p.side.z;
    return AddPart(std::move(p));
}

void PartFrame(const Part& p, Vec3& axis, Vec3& side, Vec3& depth) {
    axis = Normalize(p.b - p.a);
    // Takes out the share of p.side that runs along the axis, so the cross section stays square to
    // it. If almost nothing is left, side was parallel to the axis, and a world axis well away
    // from it steps in.
    side = p.side - axis * Dot(p.side, axis);
    if (Length(side) < 1e-3f) {
        side = std::fabs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        side = side - axis * Dot(side, axis);
    }
    side = Normalize(side);
    depth = Normalize(Cross(axis, side));
}

namespace {

struct Grid {
    int segments = 8, rings = 6;
};

float MeanRadius(const Part& p) {
    float sum = 0;
    for (int i = 1; i < 16; ++i) sum += p.radius(float(i) / 16);
    return sum / 15;
}

Grid GridFor(const Part& p, float density) {
    const float len = Length(p.b - p.a);
    const float circ = 2 * kPi * MeanRadius(p) * (1 + p.aspect) * 0.5f;
    const float verts = std::max(20.0f, density * p.weight * circ * len);
    Grid g;
    // Aims at squarish cells: segments times rings makes verts, and segments over rings makes circ
    // / len. For 100 vertices, circ 1 and len 0.25 that is sqrt(400) = 20 segments and 100 / 20 +
    // 1 = 6 rings.
    g.segments =
        std::clamp(int(std::lround(std::sqrt(verts * circ / std::max(len, 1e-3f)))), 8, 40);
    g.rings = std::clamp(int(std::lround(verts / float(g.segments))) + 1, 5, 48);
    return g;
}

// Ring j of Rings along a part's axis, crowded at the caps.
float RingT(int j, int rings) {
    // With 4 rings t is 0, 0.146, 0.5, 0.854 and 1.
    return 0.5f * (1 - std::cos(kPi * float(j) / float(rings)));
}

// The coarsest grid whose facets stay about FacetPixels across and whose
// rings and segments keep the outline within SilhouettePixels.
Grid PixelGrid(const Part& p, float px) {
    constexpr int samples = 32;
    const float len = Length(p.b - p.a) * px;
    float widest = 0, arc = 0, previous = p.radius(0) * px;
    for (int i = 1; i <= samples; ++i) {
        const float r = p.radius(float(i) / samples) * px;
        widest = std::max(widest, r);
        arc += std::hypot(len / samples, r - previous);
        previous = r;
    }
    widest *= std::max(1.0f, p.aspect);
    // A chord of a circle of radius r over the angle a strays r (1 - cos a/2).
    const auto steps = [](float r, float length) {
        // Solving e = r (1 - cos a/2) for a gives pi / acos(1 - e / r) steps to the circle. At r =
        // 8 pixels that is 8.8, but 50.3 pixels of outline over 4 ask for 13, so the facet size
        // decides. Below e the acos could leave its range, hence the constant.
        const float e = Body::SilhouettePixels;
        const float outline = r > e ? assets::kPi / std::acos(1 - e / r) : 1.0f;
        return std::max(outline, length / Body::FacetPixels);
    };
    Grid g;
    g.segments = std::clamp(int(std::ceil(steps(widest, 2 * assets::kPi * widest))), 6, 40);
    // The fewest rings, spaced as Tessellate spaces them, whose chords keep
    // within SilhouettePixels of the profile (in the axis and radius plane).
    const auto strays = [&](int rings) {
        float worst = 0;
        for (int j = 0; j < rings; ++j) {
            const float t0 = RingT(j, rings), t1 = RingT(j + 1, rings);
            const float r0 = p.radius(t0) * px, r1 = p.radius(t1) * px;
            const float dx = (t1 - t0) * len, dr = r1 - r0, chord = std::hypot(dx, dr);
            if (chord <= 0) continue;
            for (int k = 1; k < 8; ++k) {
                const float t = t0 + (t1 - t0) * float(k) / 8;
                const float x = (t - t0) * len, r = p.radius(t) * px - r0;
                // The cross product over the chord's length is the distance of the profile point
                // from the chord.
                worst = std::max(worst, std::fabs(x * dr - r * dx) / chord);
            }
        }
        return worst * std::max(1.0f, p.aspect);
    };
    // Rings start from the facet size and grow until the outline fits. The start is not capped at
    // 48, but Tessellate takes the smaller of this and GridFor's count, which is.
    g.rings = std::max(4, int(std::ceil(arc / Body::FacetPixels)));
    while (g.rings < 48 && strays(g.rings) > Body::SilhouettePixels) ++g.rings;
    return g;
}

// Must match what Tessellate adds: rings - 1 full rings and the two poles, so 34 vertices for
// GridFor's smallest grid of 8 by 5.
int Count(const Grid& g) {
    return g.segments * (g.rings - 1) + 2;
}

// The triangles a command list makes, in the reader's corner order.
void ReaderTriangles(const Strip& s, std::vector<std::array<int, 3>>& out) {
    // Every other triangle of a strip has two corners swapped so that the winding stays the same:
    // four corners give (2, 1, 0) and then (2, 3, 1).
    const auto& v = s.corners;
    for (std::size_t j = 2; j < v.size(); ++j) {
        if (!s.strip)
            out.push_back({v[j].vertex, v[j - 1].vertex, v[0].vertex});
        else if ((j - 2) % 2 == 0)
            out.push_back({v[j].vertex, v[j - 1].vertex, v[j - 2].vertex});
        else
            out.push_back({v[j - 1].vertex, v[j].vertex, v[j - 2].vertex});
    }
}

}  // namespace

// Starts from empty results, so it may be called again with other arguments. LayOutPatches comes
// first because the corners get their skin coordinates from patches_.
void Body::Tessellate(int budget, float pixelsPerUnit) {
    rest_.clear();
    vertexBone_.clear();
    vertexPart_.clear();
    strips_.clear();
    LayOutPatches();
    // The largest density whose vertices fit the budget.
    float lo = 0, hi = 1e7f;
    for (int it = 0; it < 60; ++it) {
        const float mid = 0.5f * (lo + hi);
        int total = 0;
        // lo only takes densities that were tried and fit, so the grids built from it keep to the
        // budget. If even the smallest grids are too many, lo stays 0 and those are used.
        for (const Part& p : parts_) total += Count(GridFor(p, mid));
        (total <= budget ? lo : hi) = mid;
    }
    for (std::size_t pi = 0; pi < parts_.size(); ++pi) {
        const Part& p = parts_[pi];
        Grid g = GridFor(p, lo);
        if (pixelsPerUnit > 0) {
            const Grid fine = PixelGrid(p, pixelsPerUnit);
            g.segments = std::min(g.segments, fine.segments);
            g.rings = std::min(g.rings, fine.rings);
        }
        Vec3 axis, side, depth;
        PartFrame(p, axis, side, depth);
        const float len = Length(p.b - p.a);
        const Rect& r = patches_[std::size_t(p.mirrorOf >= 0 ? p.mirrorOf : int(pi))];
        const auto st = [&](float u, float v) {
            return std::array<float, 2>{r.u0 + u * (r.u1 - r.u0), r.v0 + v * (r.v1 - r.v0)};
        };
        const int first = int(rest_.size());
        const auto add = [&](Vec3 q) {
            rest_.push_back(q);
            vertexBone_.push_back(p.bone);
            vertexPart_.push_back(int(pi));
            return int(rest_.size()) - 1;
        };
        std::vector<float> ts(std::size_t(g.rings) + 1);
        for (int j = 0; j <= g.rings; ++j) ts[std::size_t(j)] = RingT(j, g.rings);
        const int poleA = add(p.a);
        std::vector<std::vector<int>> ring(std::size_t(g.rings));
        for (int j = 1; j < g.rings; ++j) {
            const float t = ts[std::size_t(j)];
            const float rad = p.radius(t);
            for (int k = 0; k < g.segments; ++k) {
                // phi starts at -depth, the back of an upright part with side z, so the skin's
                // seam lies there and u = 0.5 falls on the front, where features are drawn.
                const float phi = 2 * kPi * float(k) / float(g.segments);
                ring[std::size_t(j)].push_back(add(p.a + axis * (t * len) +
                                                   depth * (-std::cos(phi) * rad) +
                                                   side * (std::sin(phi) * rad * p.aspect)));
            }
        }
        const int poleB = add(p.b);
        // Commands, then turned round when the reader would show them inside out.
        std::vector<Strip> cmds;
        const auto corner = [&](int vertex, float u, float v) {
            const auto c = st(u, v);
            return Corner{vertex, c[0], c[1]};
        };
        // The fans run round their rings against the strips beside them, so
        // that every edge is met once each way and the surface is closed.
        Strip fanA{false, {corner(poleA, 0.5f, 0)}};
        for (int k = g.segments; k >= 0; --k)
            fanA.corners.push_back(
                corner(ring[1][std::size_t(k % g.segments)], float(k) / float(g.segments), ts[1]));
        cmds.push_back(fanA);
        for (int j = 1; j + 1 < g.rings; ++j) {
            Strip s{true, {}};
            // k runs one past the last vertex: the modulo returns to the first one, but u is 1
            // there instead of 0, so the skin does not run backwards across the closing cell.
            for (int k = 0; k <= g.segments; ++k) {
                const float u = float(k) / float(g.segments);
                s.corners.push_back(corner(ring[std::size_t(j + 1)][std::size_t(k % g.segments)], u,
                                           ts[std::size_t(j + 1)]));
                s.corners.push_back(corner(ring[std::size_t(j)][std::size_t(k % g.segments)], u,
                                           ts[std::size_t(j)]));
            }
            cmds.push_back(s);
        }
        Strip fanB{false, {corner(poleB, 0.5f, 1)}};
        for (int k = 0; k <= g.segments; ++k)
            fanB.corners.push_back(
                corner(ring[std::size_t(g.rings - 1)][std::size_t(k % g.segments)],
                       float(k) / float(g.segments), ts[std::size_t(g.rings - 1)]));
        cmds.push_back(fanB);
        // Outward when the triangles' normals point away from the axis.
        float outward = 0;
        const Vec3 centre = (p.a + p.b) * 0.5f;
        for (const Strip& s : cmds) {
            std::vector<std::array<int, 3>> tris;
            ReaderTriangles(s, tris);
            for (const auto& t : tris) {
                const Vec3 a = rest_[std::size_t(t[0])], b = rest_[std::size_t(t[1])],
                           c = rest_[std::size_t(t[2])];
                // Each term is six times the signed volume of the tetrahedron between triangle and
                // centre; over a closed surface the sign of the sum tells which way the triangles
                // face.
                outward += Dot(Cross(b - a, c - a), (a + b + c) * (1.0f / 3) - centre);
            }
        }
        if (outward < 0)
            for (Strip& s : cmds) {
                // Swapping each pair reverses the triangles of a strip; a fan must keep its pole
                // in front, so the rest is turned round behind it.
                if (s.strip)
                    for (std::size_t k = 0; k + 1 < s.corners.size(); k += 2)
                        std::swap(s.corners[k], s.corners[k + 1]);
                else
                    std::reverse(s.corners.begin() + 1, s.corners.end());
            }
        (void)first;
        for (Strip& s : cmds) strips_.push_back(std::move(s));
    }
    lender_ = nullptr;
}

void Body::LayOutPatches() {
    // Patch sizes follow the parts' surfaces; shelves fill the square at the
    // largest scale that fits, with a gap against bleeding.
    struct Item {
        int part;
        float w, h;
    };
    std::vector<Item> items;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const Part& p = parts_[i];
        if (p.mirrorOf >= 0) continue;
        const float circ = 2 * kPi * MeanRadius(p) * (1 + p.aspect) * 0.5f;
        items.push_back({int(i), std::max(circ, 1e-3f), std::max(Length(p.b - p.a), 1e-3f)});
    }
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return items[a].h > items[b].h; });
    const float gap = 3.0f / 256;
    patches_.assign(parts_.size(), Rect{});
    // Fills shelves from left to right and reports whether they fit; with write set it also stores
    // the rectangles. Two patches 0.5 wide need 1 plus three gaps, so the second opens a new
    // shelf.
    const auto pack = [&](float scale, bool write) {
        float x = gap, y = gap, shelf = 0;
        for (std::size_t oi : order) {
            const Item& it = items[oi];
            const float w = std::min(it.w * scale, 1 - 2 * gap),
                        h = std::min(it.h * scale, 1 - 2 * gap);
            if (x + w + gap > 1) {
                x = gap;
                y += shelf + gap;
                shelf = 0;
            }
            if (write) patches_[std::size_t(it.part)] = Rect{x, y, x + w, y + h};
            x += w + gap;
            shelf = std::max(shelf, h);
        }
        return y + shelf + gap <= 1;
    };
    float lo = 0, hi = 100;
    for (int it = 0; it < 40; ++it) {
        const float mid = 0.5f * (lo + hi);
        (pack(mid, false) ? lo : hi) = mid;
    }
    pack(lo, true);
    for (std::size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i].mirrorOf >= 0) patches_[i] = patches_[std::size_t(parts_[i].mirrorOf)];
    if (!lender_) return;
    // A different paint costs 1000, more than the largest colour difference of 3 * 255 = 765, so a
    // like paint wins over a like colour.
    const auto distance = [](const Material& a, const Material& b) {
        float d = a.paint == b.paint ? 0.0f : 1000.0f;
        for (int k = 0; k < 3; ++k)
            d += std::fabs(float((a.light >> (8 * k)) & 0xFF) - float((b.light >> (8 * k)) & 0xFF));
        return d;
    };
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const Material& mine = materials_[std::size_t(parts_[i].material)];
        float best = 1e9f;
        for (std::size_t j = 0; j < lender_->parts_.size(); ++j) {
            const Part& theirs = lender_->parts_[j];
            if (theirs.features != parts_[i].features && (theirs.features | parts_[i].features))
                continue;
            const float d = distance(mine, lender_->materials_[std::size_t(theirs.material)]);
            if (d < best) best = d, patches_[i] = lender_->patches_[j];
        }
    }
}

std::vector<Vec3> Body::Pose(const std::vector<Vec3>& local, const Xf& root) const {
    std::vector<Xf> world(bones_.size());
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        const Vec3 angles = i < local.size() ? local[i] : Vec3{};
        const Xf turn = TurnAbout(bones_[i].pivot, angles);
        // A vertex is turned by its own bone first, then by the parents up to root. The pivots can
        // stay in rest-pose coordinates because the parents have not moved the point yet when its
        // own bone turns it.
        world[i] = (bones_[i].parent >= 0 ? world[std::size_t(bones_[i].parent)] : root) * turn;
    }
    std::vector<Vec3> out(rest_.size());
    for (std::size_t v = 0; v < rest_.size(); ++v)
        out[v] = world[std::size_t(vertexBone_[v])].Apply(rest_[v]);
    return out;
}

}  // namespace figures
