#include "assets/tables/tables.h"

#include "assets/common/builders.h"
#include "assets/common/profile.h"

#include <cmath>

namespace tables {

using namespace assets;

namespace {

// A slab between two heights with the plan outline given in (x, z), its top
// and bottom edges rounded with the bevel radius.
Mesh Slab(const std::vector<Vec2>& planXZ, float bottom, float top, float bevel, int steps,
          float uvSize) {
    std::vector<Vec2> plan;
    for (Vec2 p : planXZ) plan.push_back({p.x, -p.y});  // plan y becomes -z when laid flat
    Mesh m = ExtrudeOutline(plan, top - bottom, bevel, steps, 0.6f, uvSize);
    RotateX(m, -kPi / 2);
    Translate(m, {0, (top + bottom) / 2, 0});
    BoxProjectUV(m, uvSize);
    return m;
}

std::vector<Vec2> RoundedRect(float cx, float cz, float hx, float hz, float radius) {
    const std::vector<Vec2> rect = {
        {cx - hx, cz - hz}, {cx + hx, cz - hz}, {cx + hx, cz + hz}, {cx - hx, cz + hz}};
    return RoundCorners(rect, radius, radius / 6);
}

std::vector<Vec2> Circle(float cx, float cz, float r, int n) {
    std::vector<Vec2> c;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * float(i) / float(n);
        c.push_back({cx + r * std::cos(a), cz + r * std::sin(a)});
    }
    return c;
}

Mesh Box(Vec3 centre, Vec3 half, float radius, float uvSize) {
    Mesh m = RoundedBox(half, radius, 3, 1);
    Translate(m, centre);
    BoxProjectUV(m, uvSize);
    return m;
}

Mesh Turned(const Profile& p, Vec3 at, int segments, float vLength, float tolerance = 0.02f,
            float maxTurnDeg = 8) {
    LatheOptions o;
    o.segments = segments;
    o.vLength = vLength;
    Mesh m = Lathe(p.Sample(tolerance, maxTurnDeg, 0.2f), false, o);
    Translate(m, at);
    return m;
}

// table1.x: a polished marble table on four turned legs with an apron.
Mesh MarbleTable(const TableModel& t) {
    const float cx = t.centreX, cz = t.centreZ;
    Mesh m = Slab(RoundedRect(cx, cz, t.halfX, t.halfZ, 22), t.top - 5.5f, t.top, 2.4f, 6, 150);
    // A thinner under-top, stepped in, gives the edge a moulded look.
    m.Append(Slab(RoundedRect(cx, cz, t.halfX - 4, t.halfZ - 4, 18), t.top - 8.5f, t.top - 5, 1.0f,
                  3, 150));
    const float legAt = t.halfX - 26, apron = t.halfX - 22;
    for (int side = 0; side < 4; ++side) {
        const bool alongX = side % 2 == 0;
        const float s = side < 2 ? -1.0f : 1.0f;
        const Vec3 c =
            alongX ? Vec3{cx, t.top - 15, cz + s * apron} : Vec3{cx + s * apron, t.top - 15, cz};
        const Vec3 half = alongX ? Vec3{apron, 7, 2} : Vec3{2, 7, apron};
        m.Append(Box(c, half, 0.8f, 150));
    }
    const float h = t.top - 7 - t.floor;  // the leg from the floor into the under-top
    Profile leg;
    leg.Corner(0, 0)
        .Round(6.5f, 0, 1)
        .Smooth(7.5f, 3)
        .Smooth(6.2f, 6.5f)
        .Round(4.2f, 9, 0.6f)
        .Smooth(5.2f, h * 0.28f)
        .Smooth(6.6f, h * 0.5f)
        .Smooth(5.0f, h * 0.7f)
        .Round(4.4f, h * 0.8f, 0.8f)
        .Round(7.4f, h * 0.83f, 0.8f)
        .Round(7.4f, h * 0.86f, 0.8f)
        .Round(6.2f, h * 0.88f, 0.6f)
        .Round(8.0f, h * 0.9f, 1.5f)
        .Round(8.0f, h, 0.5f)
        .Corner(0, h);
    for (int i = 0; i < 4; ++i) {
        const float sx = i % 2 ? 1.0f : -1.0f, sz = i / 2 ? 1.0f : -1.0f;
        // Within half a pixel of the turned shape where a leg comes into
        // view (a unit is about 0.05 world units, a tenth of a square).
        m.Append(Turned(leg, {cx + sx * legAt, t.floor, cz + sz * legAt}, 20, 50, 0.1f, 20));
    }
    return m;
}

// lrtable.x: a walnut coffee table with tapered legs.
Mesh CoffeeTable(const TableModel& t) {
    const float cx = t.centreX, cz = t.centreZ;
    Mesh m = Slab(RoundedRect(cx, cz, t.halfX, t.halfZ, 2.5f), t.top - 1.4f, t.top, 0.45f, 4, 32);
    const float apron = t.halfX - 3;
    for (int side = 0; side < 4; ++side) {
        const bool alongX = side % 2 == 0;
        const float s = side < 2 ? -1.0f : 1.0f;
        const Vec3 c = alongX ? Vec3{cx, t.top - 2.6f, cz + s * apron}
                              : Vec3{cx + s * apron, t.top - 2.6f, cz};
        const Vec3 half = alongX ? Vec3{apron, 1.3f, 0.4f} : Vec3{0.4f, 1.3f, apron};
        m.Append(Box(c, half, 0.15f, 32));
    }
    const float legAt = t.halfX - 4.2f;
    const float height = t.top - 1.2f - t.floor;
    for (int i = 0; i < 4; ++i) {
        const float sx = i % 2 ? 1.0f : -1.0f, sz = i / 2 ? 1.0f : -1.0f;
        Mesh leg = RoundedBox({1.3f, height / 2, 1.3f}, 0.2f, 2, 1, 8, 1);
        // Tapered toward the foot.
        Warp(
            leg,
            [&](Vec3 p) {
                const float k = 0.55f + 0.45f * (p.y + height / 2) / height;
                return Vec3{p.x * k, p.y, p.z * k};
            },
            0.6f);
        Translate(leg, {cx + sx * legAt, t.floor + height / 2, cz + sz * legAt});
        BoxProjectUV(leg, 32);
        m.Append(leg);
    }
    return m;
}

// table7.x: a round oak table on a turned pedestal.
Mesh PedestalTable(const TableModel& t) {
    const float cx = t.centreX, cz = t.centreZ, r = t.halfX;
    Mesh m = Slab(Circle(cx, cz, r, 96), t.top - 0.14f, t.top, 0.05f, 4, 3);
    m.Append(Slab(Circle(cx, cz, r * 0.45f, 64), t.top - 0.3f, t.top - 0.1f, 0.04f, 3, 3));
    const float h = t.top - 0.2f - t.floor;
    Profile column;
    column.Corner(0, 0)
        .Round(1.5f, 0, 0.05f)
        .Round(1.5f, 0.1f, 0.05f)
        .Smooth(1.1f, 0.22f)
        .Round(0.7f, 0.35f, 0.06f)
        .Smooth(0.5f, h * 0.3f)
        .Smooth(0.62f, h * 0.45f)
        .Smooth(0.38f, h * 0.65f)
        .Round(0.3f, h * 0.8f, 0.05f)
        .Round(0.5f, h * 0.84f, 0.05f)
        .Round(0.5f, h * 0.87f, 0.05f)
        .Round(0.32f, h * 0.9f, 0.05f)
        .Round(0.6f, h, 0.06f)
        .Corner(0, h);
    m.Append(Turned(column, {cx, t.floor, cz}, 48, 3));
    return m;
}

// table2.x: a rustic plank table on square legs with stretchers.
Mesh PlankTable(const TableModel& t) {
    const float cx = t.centreX, cz = t.centreZ;
    Mesh m = Slab(RoundedRect(cx, cz, t.halfX, t.halfZ, 0.3f), t.top - 0.5f, t.top, 0.12f, 3, 8);
    const float lx = t.halfX - 1.5f, lz = t.halfZ - 1.3f;
    const float height = t.top - 0.4f - t.floor;
    for (int i = 0; i < 4; ++i) {
        const float sx = i % 2 ? 1.0f : -1.0f, sz = i / 2 ? 1.0f : -1.0f;
        m.Append(Box({cx + sx * lx, t.floor + height / 2, cz + sz * lz}, {0.6f, height / 2, 0.45f},
                     0.08f, 8));
    }
    for (float s : {-1.0f, 1.0f}) {
        m.Append(Box({cx, t.top - 0.9f, cz + s * lz}, {lx, 0.45f, 0.22f}, 0.06f, 8));
        m.Append(Box({cx + s * lx, t.top - 0.9f, cz}, {0.3f, 0.45f, lz}, 0.06f, 8));
        m.Append(Box({cx + s * lx, t.floor + 1.2f, cz}, {0.3f, 0.3f, lz}, 0.06f, 8));
    }
    m.Append(Box({cx, t.floor + 1.2f, cz}, {lx, 0.3f, 0.25f}, 0.06f, 8));
    return m;
}

// table.x: a stone slab on four square pillars with plinths (its origin lies
// above its top).
Mesh StoneTable(const TableModel& t) {
    const float cx = t.centreX, cz = t.centreZ;
    Mesh m = Slab(RoundedRect(cx, cz, t.halfX, t.halfZ, 6), t.top - 16, t.top, 3, 3, 95);
    const float at = t.halfX - 60;
    const float top = t.top - 15;
    for (int i = 0; i < 4; ++i) {
        const float sx = i % 2 ? 1.0f : -1.0f, sz = i / 2 ? 1.0f : -1.0f;
        const float x = cx + sx * at, z = cz + sz * at;
        m.Append(Box({x, t.floor + 6, z}, {30, 6, 30}, 1.5f, 95));
        m.Append(Box({x, (t.floor + 11 + top) / 2, z}, {22, (top - t.floor - 11) / 2, 22}, 2, 95));
        m.Append(Box({x, top - 5, z}, {27, 5, 27}, 1.5f, 95));
    }
    return m;
}

}  // namespace

const std::vector<TableModel>& TableModels() {
    // Figures from each environment's table and board placement (see the
    // README): top = (board y - table y) / scale y, centre = (board - table) /
    // scale, half sizes at least one and a half board widths.
    static const std::vector<TableModel> models = {
        {"table1.x", 88.5f, 1, 63, -28.85f, 150, 150, "marble15.jpg"},
        {"lrtable.x", 16.56f, 6.2f, 0, -2, 32, 32, "ewalnut.jpg"},
        {"table7.x", 3.264f, -0.045f, 0, 0, 3.55f, 3.55f, "wood39.jpg"},
        {"table2.x", 7.3f, 1, 0, -4.21f, 11.2f, 7.8f, "bucketi.jpg"},
        {"table.x", -18.5f, 0, 51.6f, -172.5f, 190, 190, "bstone1.jpg"},
    };
    return models;
}

Mesh BuildTable(const TableModel& t) {
    const std::string f = t.file;
    if (f == "table1.x") return MarbleTable(t);
    if (f == "lrtable.x") return CoffeeTable(t);
    if (f == "table7.x") return PedestalTable(t);
    if (f == "table2.x") return PlankTable(t);
    return StoneTable(t);
}

std::string TableXFile(const TableModel& t) {
    XMaterial m;
    const std::string f = t.file;
    // Polished marble and stone shine; wood less so.
    if (f == "table1.x")
        m.specular = {0.6f, 0.6f, 0.6f}, m.power = 50;
    else if (f == "table.x")
        m.specular = {0.15f, 0.15f, 0.15f}, m.power = 10;
    else
        m.specular = {0.3f, 0.3f, 0.3f}, m.power = 20;
    m.texture = t.texture;
    return ToXFile(BuildTable(t), f.substr(0, f.find('.')), m);
}

}  // namespace tables
