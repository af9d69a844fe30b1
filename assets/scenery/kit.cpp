#include "assets/scenery/kit.h"

#include "assets/common/builders.h"

#include <algorithm>
#include <cmath>

namespace scenery {

using assets::Mesh;
using assets::Vec2;
using assets::Vec3;
using assets::XMaterial;

XMaterial Colour(int r, int g, int b, float specular, float power) {
    XMaterial m;
    m.diffuse = {r / 255.0f, g / 255.0f, b / 255.0f};
    m.specular = {specular, specular, specular};
    m.power = power;
    return m;
}

XMaterial Textured(const char* texture, float specular, float power) {
    XMaterial m = Colour(255, 255, 255, specular, power);
    m.texture = texture;
    return m;
}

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

void Parts::Add(Mesh part, std::uint32_t material) {
    out_.faceMaterial.insert(out_.faceMaterial.end(), part.triangles.size(), material);
    out_.mesh.Append(part);
}

void Parts::Box(Vec3 lo, Vec3 hi, float bevel, std::uint32_t material, float uvSize) {
    BoxTurned((lo + hi) * 0.5f, (hi - lo) * 0.5f, 0, bevel, material, uvSize);
}

void Parts::BoxTurned(Vec3 centre, Vec3 halfSize, float yaw, float bevel, std::uint32_t material,
                      float uvSize) {
    // Parts that meet face to face would share welded corners (edges of
    // four faces): each box is drawn in by its own few thousandths.
    const float in = 0.002f * float(1 + boxes_++ % 5);
    const Vec3 half = halfSize - Vec3{in, in, in};
    const float r = std::min({bevel, half.x * 0.9f, half.y * 0.9f, half.z * 0.9f});
    Mesh m = assets::RoundedBox(half, r, r < 0.1f ? 1 : 2, 1);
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

void Parts::Tube(const std::vector<Vec3>& path, const std::vector<float>& radius,
                 std::uint32_t material, int sides) {
    Add(assets::SweepTube(path, radius, sides, true), material);
}

void Parts::Rod(Vec3 a, Vec3 b, float radius, std::uint32_t material, int sides) {
    Tube({a, b}, {radius, radius}, material, sides);
}

void Parts::Ball(Vec3 centre, Vec3 radii, std::uint32_t material, int segments) {
    Mesh m = assets::Sphere({0, 0, 0}, 1, segments, segments / 2);
    for (Vec3& q : m.positions) q = Vec3{q.x * radii.x, q.y * radii.y, q.z * radii.z};
    assets::Translate(m, centre);
    Add(std::move(m), material);
}

void Parts::Slab(const std::vector<Vec2>& outline, float depth, float bevel, Vec3 at, float yaw,
                 std::uint32_t material) {
    Mesh m = assets::ExtrudeOutline(outline, depth, bevel, 2, 0.6f, 8);
    if (yaw != 0) assets::RotateY(m, yaw);
    assets::Translate(m, at);
    Add(std::move(m), material);
}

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
    auto at = [&](int i, int j) {
        return std::uint32_t((i % segments) * sides + (j % sides));
    };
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
    assets::Translate(m, {0, 0.5f * (y0 + y1), 0});
    Add(std::move(m), material);
}

void Parts::BoardFloor(Vec2 lo, Vec2 hi, float y, int boards, float depth, std::uint32_t first) {
    const float w = (hi.x - lo.x) / float(boards), length = hi.y - lo.y;
    for (int k = 0; k < boards; ++k) {
        const float x0 = lo.x + float(k) * w;
        float z = lo.y;
        int piece = 0;
        while (z < hi.y - 0.1f) {
            // Joints staggered from board to board, pieces about a third long.
            const float step = length * (0.22f + 0.06f * float((k * 7 + piece * 3) % 5));
            const float z1 = piece == 0 ? lo.y + step * 0.5f + float(k % 3) * length * 0.07f
                                        : std::min(hi.y, z + step);
            const float end = hi.y - z1 < length * 0.12f ? hi.y : z1;
            Box({x0 + 0.02f, y - depth, z + (piece ? 0.03f : 0)},
                {x0 + w - 0.02f, y, end - (end < hi.y ? 0.03f : 0)}, 0.15f,
                first + std::uint32_t((k + piece) % 2));
            z = end;
            ++piece;
        }
    }
}

BuiltModel Parts::Done(const Frame& f, const Frame& design) {
    ToWorld(out_.mesh, design);
    assets::Translate(out_.mesh, -f.position);
    if (f.rotation.y != 0) assets::RotateY(out_.mesh, -f.rotation.y);
    if (f.rotation.x != 0) assets::RotateX(out_.mesh, -f.rotation.x);
    if (f.rotation.z != 0) assets::RotateZ(out_.mesh, -f.rotation.z);
    for (Vec3& q : out_.mesh.positions)
        q = Vec3{q.x / f.scale.x, q.y / f.scale.y, q.z / f.scale.z};
    return std::move(out_);
}

Mesh InwardWalls(const std::vector<Vec2>& corners, float y0, float y1, float uvSize) {
    Mesh m;
    const int rows = std::max(1, int((y1 - y0) / 6));
    float u0 = 0;
    for (std::size_t w = 0; w < corners.size(); ++w) {
        const Vec2 a2 = corners[w], b2 = corners[(w + 1) % corners.size()];
        const Vec3 a{a2.x, 0, a2.y}, b{b2.x, 0, b2.y};
        const float length = assets::Length(b - a);
        const int cols = std::max(1, int(length / 8));
        const Vec3 along = (b - a) * (1 / length);
        const Vec3 inward{along.z, 0, -along.x};  // clockwise seen from above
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
                m.AddTriangle(v00, v01, v10);
                m.AddTriangle(v10, v01, v11);
            }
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
            m.AddVertex({x, y, z}, n, {x / uvSize, -z / uvSize});
        }
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < nz; ++j) {
            const std::uint32_t v00 = std::uint32_t(i * (nz + 1) + j), v10 = v00 + std::uint32_t(nz) + 1;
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
    if (!model.inward) assets::SmoothNormals(b.mesh, 0.6f, 1e-4f);
    const std::string f = model.file;
    return assets::ToXFile(b.mesh, f.substr(0, f.find('.')), b.materials, b.faceMaterial);
}

}  // namespace scenery
