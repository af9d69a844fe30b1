/*
 * Builds scenery meshes out of simple solids and writes them as .x text. A builder creates a Parts
 * with its material list, adds boxes, tubes, lathes and compound props to it, then calls Done
 * once, which maps the geometry into the frame its row will apply again. Each solid passes through
 * Add, which keeps one material index per triangle in step with the merged mesh. The wall and
 * plane helpers return bare meshes with ready normals, and SceneryXFile runs the builder and
 * serialises its result.
 */
#include "assets/scenery/kit.h"

#include "assets/common/builders.h"
#include "assets/common/noise.h"

#include <algorithm>
#include <cmath>

namespace scenery {

using assets::Mesh;
using assets::Vec2;
using assets::Vec3;
using assets::XMaterial;

// Channels are given as 0 .. 255 and stored as 0 .. 1 without clamping, so 110 becomes 0.431.
// Emissive stays at its default; a glowing material sets it afterwards.
XMaterial Colour(int r, int g, int b, float specular, float power) {
    XMaterial m;
    m.diffuse = {r / 255.0f, g / 255.0f, b / 255.0f};
    m.specular = {specular, specular, specular};
    m.power = power;
    return m;
}

XMaterial Textured(const char* texture, float specular, float power) {
    // White diffuse, so the material adds no tint of its own to the texture.
    XMaterial m = Colour(255, 255, 255, specular, power);
    m.texture = texture;
    return m;
}

// Applies scale, then the turns about z, x and y, then the position. Done undoes exactly this
// sequence, so a change of order here needs the mirrored change there. The scaling touches
// positions only, not normals.
void ToWorld(Mesh& mesh, const Frame& f) {
    for (Vec3& q : mesh.positions) q = Vec3{q.x * f.scale.x, q.y * f.scale.y, q.z * f.scale.z};
    if (f.rotation.z != 0) assets::RotateZ(mesh, f.rotation.z);
    if (f.rotation.x != 0) assets::RotateX(mesh, f.rotation.x);
    if (f.rotation.y != 0) assets::RotateY(mesh, f.rotation.y);
    assets::Translate(mesh, f.position);
}

Parts::Parts(std::vector<XMaterial> materials) {
    out_.materials = std::move(materials);
}

// The material is an index into the constructor's list and is not checked. The triangle count is
// taken from the part itself, so faceMaterial stays as long as the merged triangle list.
void Parts::Add(Mesh part, std::uint32_t material) {
    out_.faceMaterial.insert(out_.faceMaterial.end(), part.triangles.size(), material);
    out_.mesh.Append(part);
}

// Takes opposite corners, with lo below hi on every axis, since half their difference becomes the
// half size.
void Parts::Box(Vec3 lo, Vec3 hi, float bevel, std::uint32_t material, float uvSize) {
    BoxTurned((lo + hi) * 0.5f, (hi - lo) * 0.5f, 0, bevel, material, uvSize);
}

void Parts::BoxTurned(Vec3 centre, Vec3 halfSize, float yaw, float bevel, std::uint32_t material,
                      float uvSize) {
    // Parts that meet face to face would share welded corners (edges of
    // four faces): each box is drawn in by its own few thousandths.
    const float in = 0.002f * float(1 + boxes_++ % 5);
    const Vec3 half = halfSize - Vec3{in, in, in};
    // Keeps the rounding inside thin boxes: a plate 0.03 thick has half size 0.015, an inset of
    // 0.010 leaves 0.005, and the radius is capped at 0.0045 whatever bevel was asked for.
    const float r = std::min({bevel, half.x * 0.9f, half.y * 0.9f, half.z * 0.9f});
    Mesh m = assets::RoundedBox(half, r, r < 0.1f ? 1 : 2, 1);
    // Projected before the turn and the move, so the texture follows the box's own axes and centre
    // rather than its place in the model.
    assets::BoxProjectUV(m, uvSize);
    if (yaw != 0) assets::RotateY(m, yaw);
    assets::Translate(m, centre);
    Add(std::move(m), material);
}

Mesh Parts::Lathe(const assets::Profile& p, int segments) {
    assets::LatheOptions o;
    o.segments = segments;
    return assets::Lathe(p.Sample(0.01f, 8, 0.1f), false, o);
}

void Parts::Turned(const assets::Profile& p, Vec3 at, std::uint32_t material, int segments) {
    Mesh m = Lathe(p, segments);
    assets::Translate(m, at);
    Add(std::move(m), material);
}

// The radius list runs parallel to the path, one entry per point, which is how tails and blades
// taper.
void Parts::Tube(const std::vector<Vec3>& path, const std::vector<float>& radius,
                 std::uint32_t material, int sides) {
    Add(assets::SweepTube(path, radius, sides, true), material);
}

void Parts::Rod(Vec3 a, Vec3 b, float radius, std::uint32_t material, int sides) {
    Tube({a, b}, {radius, radius}, material, sides);
}

void Parts::Ball(Vec3 centre, Vec3 radii, std::uint32_t material, int segments) {
    Mesh m = assets::Sphere({0, 0, 0}, 1, segments, segments / 2);
    // Squashes a unit sphere into an ellipsoid. The normals remain the sphere's until SceneryXFile
    // smooths them.
    for (Vec3& q : m.positions) q = Vec3{q.x * radii.x, q.y * radii.y, q.z * radii.z};
    assets::Translate(m, centre);
    Add(std::move(m), material);
}

void Parts::Slab(const std::vector<Vec2>& outline, float depth, float bevel, Vec3 at, float yaw,
                 std::uint32_t material) {
    Mesh m = assets::ExtrudeOutline(outline, depth, bevel, 2, 0.6f, 8);
    // Turned while still at the origin, so yaw spins the slab about its own axis and not about the
    // model's.
    if (yaw != 0) assets::RotateY(m, yaw);
    assets::Translate(m, at);
    Add(std::move(m), material);
}

// The ring lies flat round the y axis; R reaches to the middle of the tube and r is the tube's own
// radius.
Mesh Parts::TorusMesh(float R, float r, int segments, int sides) {
    Mesh m;
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            const float a = 2 * 3.14159265f * float(i) / float(segments);
            const float b = 2 * 3.14159265f * float(j) / float(sides);
            const Vec3 n{std::cos(b) * std::sin(a), std::sin(b), std::cos(b) * std::cos(a)};
            const Vec3 c{R * std::sin(a), 0, R * std::cos(a)};
            m.AddVertex(c + n * r, n, {float(i) / float(segments), float(j) / float(sides)});
        }
    // The modulo joins the last segment and side back to the first, so the ring closes without
    // duplicate vertices: 32 by 6 gives 192 vertices and 384 triangles. Texture coordinates
    // therefore run backwards across the closing strip.
    auto at = [&](int i, int j) { return std::uint32_t((i % segments) * sides + (j % sides)); };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            m.AddTriangle(at(i, j), at(i + 1, j), at(i, j + 1));
            m.AddTriangle(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return m;
}

void Parts::Torus(Vec3 centre, float R, float r, std::uint32_t material, int segments, int sides) {
    Mesh m = TorusMesh(R, r, segments, sides);
    assets::Translate(m, centre);
    Add(std::move(m), material);
}

void Parts::Prism(const std::vector<Vec2>& outline, float y0, float y1, float bevel,
                  std::uint32_t material) {
    Mesh m = assets::ExtrudeOutline(outline, y1 - y0, bevel, 2, 0.6f, 8);
    assets::RotateX(m, 1.5707963f);  // the extrusion runs down y, the outline's y along z
    // The extrusion is centred on its outline, so moving it to the midpoint makes it span y0 ..
    // y1.
    assets::Translate(m, {0, 0.5f * (y0 + y1), 0});
    Add(std::move(m), material);
}

// Lays boards side by side along x, each cut into pieces along z, with the top at y. Materials
// first and first + 1 must both exist, as pieces alternate between them like a chequerboard.
void Parts::BoardFloor(Vec2 lo, Vec2 hi, float y, int boards, float depth, std::uint32_t first) {
    const float w = (hi.x - lo.x) / float(boards), length = hi.y - lo.y;
    for (int k = 0; k < boards; ++k) {
        const float x0 = lo.x + float(k) * w;
        float z = lo.y;
        int piece = 0;
        while (z < hi.y - 0.1f) {
            // Joints staggered from board to board, pieces about a third long.
            const float step = length * (0.22f + 0.06f * float((k * 7 + piece * 3) % 5));
            // The first piece is half a step plus a shift by board, so neighbouring joints do not
            // line up. Over a length of 10, board 0 is cut at 1.1, 5.1 and 7.9.
            const float z1 = piece == 0 ? lo.y + step * 0.5f + float(k % 3) * length * 0.07f
                                        : std::min(hi.y, z + step);
            // A remainder under 12% of the length is swallowed by this piece, which avoids slivers
            // and lands z exactly on hi.y to end the loop.
            const float end = hi.y - z1 < length * 0.12f ? hi.y : z1;
            // Gaps are left only at inner joints, so the floor's two ends stay flush with lo.y and
            // hi.y.
            Box({x0 + 0.02f, y - depth, z + (piece ? 0.03f : 0)},
                {x0 + w - 0.02f, y, end - (end < hi.y ? 0.03f : 0)}, 0.08f,
                first + std::uint32_t((k + piece) % 2));
            z = end;
            ++piece;
        }
    }
}

// Moves the design into the world, then through the inverse of f: position, y, x and z turns, and
// scale last. With position y -8 and scale 2, a world height of -6.4 is stored as 0.8, and the row
// brings it back to -6.4. No scale component may be zero. The mesh is moved out, so the Parts is
// spent afterwards.
BuiltModel Parts::Done(const Frame& f, const Frame& design) {
    ToWorld(out_.mesh, design);
    assets::Translate(out_.mesh, -f.position);
    if (f.rotation.y != 0) assets::RotateY(out_.mesh, -f.rotation.y);
    if (f.rotation.x != 0) assets::RotateX(out_.mesh, -f.rotation.x);
    if (f.rotation.z != 0) assets::RotateZ(out_.mesh, -f.rotation.z);
    for (Vec3& q : out_.mesh.positions) q = Vec3{q.x / f.scale.x, q.y / f.scale.y, q.z / f.scale.z};
    return std::move(out_);
}

void Barrel(Parts& p, Vec3 foot, float radius, float height, std::uint32_t wood,
            std::uint32_t iron) {
    const float r0 = radius * 0.82f, h = height;
    p.Turned(assets::Profile()
                 .Corner(0, 0)
                 .Round(r0, 0, 0.04f * h)
                 .Smooth(radius, 0.5f * h)
                 .Round(r0, h, 0.04f * h)
                 .Corner(0, h),
             foot, wood, 32);
    for (float t : {0.1f, 0.3f, 0.7f, 0.9f}) {
        // The sine follows the staves' bulge from 0.82 of the radius to the full radius at mid
        // height. For radius 1.6 the hoops at 0.1 and 0.9 get 1.40, those at 0.3 and 0.7 get 1.55.
        const float r = r0 + (radius - r0) * std::sin(3.14159265f * t);
        p.Torus(foot + Vec3{0, t * h, 0}, r, 0.03f * h, iron, 32, 6);
    }
}

void Rock(Parts& p, Vec3 centre, Vec3 radii, std::uint32_t seed, float rough,
          std::uint32_t material, int segments) {
    Mesh m = assets::Sphere({0, 0, 0}, 1, segments, std::max(3, segments / 2));
    assets::WeldExact(m);
    const assets::Noise noise(seed);
    assets::Warp(
        m,
        [&](Vec3 q) {
            // Noise is read on the unit sphere, before radii and centre apply, so one seed gives
            // the same bumps at any size or place.
            const float k = 1 + rough * noise.Fractal(q.x * 1.7f + 3, q.y * 1.7f, q.z * 1.7f, 3);
            return centre + Vec3{q.x * radii.x * k, q.y * radii.y * k, q.z * radii.z * k};
        },
        0.7f);
    assets::BoxProjectUV(m, 0.5f * (radii.x + radii.z));
    p.Add(std::move(m), material);
}

// The profile climbs the outer flank, crosses the rim and drops to a flat bowl floor at height -
// depth, so depth should stay below height.
void Crater(Parts& p, Vec3 foot, float base, float height, float crater, float depth,
            std::uint32_t seed, std::uint32_t material, int segments) {
    Mesh m = Parts::Lathe(assets::Profile()
                              .Corner(0, 0)
                              .Round(base, 0, 0.1f * height)
                              .Smooth(base * 0.45f, height * 0.55f)
                              .Round(crater * 1.3f, height, 0.08f * height)
                              .Round(crater, height - 0.3f * depth, 0.05f * height)
                              .Smooth(crater * 0.5f, height - depth)
                              .Corner(0, height - depth),
                          segments);
    const assets::Noise noise(seed);
    assets::Warp(
        m,
        [&](Vec3 q) {
            const float r = std::sqrt(q.x * q.x + q.z * q.z);
            // Points on the axis and at ground level stay put, which keeps the centre closed and
            // the foot flat. The ground test needs the foot at zero, hence the translation only
            // after the warp.
            if (r < 1e-4f || q.y <= 1e-4f) return q;
            const float k =
                1 + 0.12f * noise.Fractal(q.x / base * 4, q.y / height * 2, q.z / base * 4, 3);
            // Bumps push mainly sideways: k = 1.12 widens a point by 12% but lifts it by just
            // 0.6%.
            return Vec3{q.x * k, q.y * (1 + 0.05f * (k - 1)), q.z * k};
        },
        0.7f);
    assets::Translate(m, foot);
    p.Add(std::move(m), material);
}

// w and d are half sizes, h is the full height of the body below the lid, and the front faces -z.
void VaultedChest(Parts& p, float y0, float w, float d, float h, std::uint32_t wood,
                  std::uint32_t iron) {
    constexpr float kPi = 3.14159265f;
    // Half an ellipse across the chest, sprung from the body's top edge. With y0 -2.4, d 1.9 and h
    // 2.6 it starts at 0.2 and peaks at 1.055. The over argument grows it outward for the straps.
    auto arch = [&](float over) {
        std::vector<Vec2> a;
        for (int i = 0; i <= 12; ++i) {
            const float t = kPi * float(i) / 12;
            a.push_back({(d + over) * std::cos(t), y0 + h + (0.45f * d + over) * std::sin(t)});
        }
        return a;
    };
    p.Box({-w, y0, -d}, {w, y0 + h, d}, 0.15f, wood);
    Mesh lid = assets::ExtrudeOutline(arch(0), 2 * w, 0.1f, 2, 0.6f, 8);
    // The outline is extruded along z; the quarter turn lays its length along x, already centred
    // on the body.
    assets::RotateY(lid, kPi / 2);
    p.Add(std::move(lid), wood);
    for (float x : {-0.75f * w, 0.0f, 0.75f * w}) {
        p.Box({x - 0.2f, y0 - 0.02f, -d - 0.05f}, {x + 0.2f, y0 + h + 0.02f, d + 0.05f}, 0.05f,
              iron);
        // Arching 0.05 above the lid matches the 0.05 by which the strap's box stands out from the
        // body, so the iron reads as one band.
        Mesh b = assets::ExtrudeOutline(arch(0.05f), 0.4f, 0.04f, 1, 0.6f, 8);
        assets::RotateY(b, kPi / 2);
        assets::Translate(b, {x, 0, 0});
        p.Add(std::move(b), iron);
    }
    // The lock plate projects 0.15, further than the straps, and overlaps the joint between body
    // and lid.
    p.Box({-0.4f, y0 + 0.7f * h, -d - 0.15f}, {0.4f, y0 + h + 0.1f, -d + 0.05f}, 0.05f, iron);
}

void Crate(Parts& p, Vec3 foot, Vec3 size, std::uint32_t wood, std::uint32_t dark) {
    // The foot is the middle of the crate's underside, so the centre sits half a height above it.
    const Vec3 h = size * 0.5f, c = foot + Vec3{0, h.y, 0};
    const float e = 0.12f * std::min({size.x, size.y, size.z});
    // The dark core stops at 97% of the half size, leaving the battens proud: at size 2 it ends
    // 0.97 from the centre, while they reach 1.
    p.Box(c - h * 0.97f, c + h * 0.97f, e * 0.3f, dark);
    // Edge battens on every side.
    for (float sy : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            p.Box({c.x - h.x, c.y + sy * h.y - (sy > 0 ? e : 0), c.z + sz * h.z - (sz > 0 ? e : 0)},
                  {c.x + h.x, c.y + sy * h.y + (sy < 0 ? e : 0), c.z + sz * h.z + (sz < 0 ? e : 0)},
                  e * 0.3f, wood);
    // The uprights are shortened by e at both ends to fit between the horizontal battens, and
    // widened by 0.01 so their faces do not coincide with those.
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            p.Box({c.x + sx * h.x - (sx > 0 ? e : 0) - 0.01f, c.y - h.y + e,
                   c.z + sz * h.z - (sz > 0 ? e : 0) - 0.01f},
                  {c.x + sx * h.x + (sx < 0 ? e : 0) + 0.01f, c.y + h.y - e,
                   c.z + sz * h.z + (sz < 0 ? e : 0) + 0.01f},
                  e * 0.3f, wood);
    // A diagonal brace on the front and the back.
    for (float sz : {-1.0f, 1.0f}) {
        // The brace's axis lies 0.2 e outside the face and its radius is 0.45 e, so it is partly
        // sunk into the crate.
        const Vec3 a{c.x - h.x + e, c.y - h.y + e, c.z + sz * (h.z + 0.2f * e)},
            b{c.x + h.x - e, c.y + h.y - e, c.z + sz * (h.z + 0.2f * e)};
        p.Tube({a, b}, {0.45f * e, 0.45f * e}, wood, 4);
    }
}

// Corners must run clockwise seen from above and consecutive ones must differ, since the direction
// divides by the wall's length. With open set, the wall from the last corner back to the first is
// left out.
Mesh InwardWalls(const std::vector<Vec2>& corners, float y0, float y1, float uvSize, bool open) {
    Mesh m;
    // Walls are cut into a grid of cells instead of single quads: 24.5 high gives 4 rows, 55.5
    // long gives 6 columns.
    const int rows = std::max(1, int((y1 - y0) / 6));
    float u0 = 0;
    for (std::size_t w = 0; w + (open ? 1 : 0) < corners.size(); ++w) {
        const Vec2 a2 = corners[w], b2 = corners[(w + 1) % corners.size()];
        const Vec3 a{a2.x, 0, a2.y}, b{b2.x, 0, b2.y};
        const float length = assets::Length(b - a);
        const int cols = std::max(1, int(length / 8));
        const Vec3 along = (b - a) * (1 / length);
        const Vec3 inward{along.z, 0, -along.x};  // clockwise seen from above
        // Every wall gets its own vertices, so corners stay sharp with a separate normal on each
        // side.
        const std::uint32_t first = std::uint32_t(m.positions.size());
        for (int i = 0; i <= cols; ++i)
            for (int j = 0; j <= rows; ++j) {
                const float t = float(i) / float(cols), y = y0 + (y1 - y0) * float(j) / float(rows);
                Vec3 p = a + (b - a) * t;
                p.y = y;
                m.AddVertex(p, inward, {(u0 + t * length) / uvSize, (y1 - y) / uvSize});
            }
        for (int i = 0; i < cols; ++i)
            for (int j = 0; j < rows; ++j) {
                const std::uint32_t v00 = first + std::uint32_t(i * (rows + 1) + j);
                const std::uint32_t v10 = v00 + std::uint32_t(rows) + 1, v01 = v00 + 1,
                                    v11 = v10 + 1;
                // Up first, then along: this winding faces the same way as inward.
                m.AddTriangle(v00, v01, v10);
                m.AddTriangle(v10, v01, v11);
            }
        // Carries the texture on round the corner instead of restarting it at each wall.
        u0 += length;
    }
    return m;
}

Mesh FlatInward(Vec2 lo, Vec2 hi, float y, bool up, float uvSize) {
    Mesh m;
    const int nx = std::max(1, int((hi.x - lo.x) / 8)), nz = std::max(1, int((hi.y - lo.y) / 8));
    const Vec3 n{0, up ? 1.0f : -1.0f, 0};
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= nz; ++j) {
            const float x = lo.x + (hi.x - lo.x) * float(i) / float(nx);
            const float z = lo.y + (hi.y - lo.y) * float(j) / float(nz);
            // Texture coordinates come from x and z themselves, so planes with the same uvSize
            // line up wherever they meet.
            m.AddVertex({x, y, z}, n, {x / uvSize, -z / uvSize});
        }
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < nz; ++j) {
            const std::uint32_t v00 = std::uint32_t(i * (nz + 1) + j),
                                v10 = v00 + std::uint32_t(nz) + 1;
            // The winding is swapped together with the normal, so a ceiling is faced from below.
            if (up) {
                m.AddTriangle(v00, v00 + 1, v10);
                m.AddTriangle(v10, v00 + 1, v10 + 1);
            } else {
                m.AddTriangle(v00, v10, v00 + 1);
                m.AddTriangle(v10, v10 + 1, v00 + 1);
            }
        }
    return m;
}

std::string SceneryXFile(const SceneryModel& model) {
    BuiltModel b = model.build();
    // Inward models keep the normals they were built with; the rest are smoothed here, after Done,
    // because scaling parts leaves their normals out of step with their shape.
    if (!model.inward) assets::SmoothNormals(b.mesh, 0.6f, 1e-4f);
    const std::string f = model.file;
    // The name is cut at the first dot, so room3.x passes room3; without a dot the whole name is
    // used.
    return assets::ToXFile(b.mesh, f.substr(0, f.find('.')), b.materials, b.faceMaterial);
}

}  // namespace scenery
