// Environment 8, the dragon hall: thick stone walls at x +-42, z +-34 over
// a floor at y -7.75 (closed: the hall casts shadows and stands in the
// physics), a granite dais under the table with its top at -6.4, fire bowls
// on the table at the board's corners, a cage hanging on its chain, a barrel, a chest,
// and a dragon (body and wings; neck and head) beside the table, looking
// at it.
#include "assets/scenery/catalog.h"

#include "assets/common/builders.h"

#include <cmath>

namespace scenery {

BuiltModel WallTorch();

namespace {

using assets::Profile;
using assets::Vec2;
using assets::Vec3;

constexpr float kFloor = -7.75f, kDais = -6.4f;
constexpr float kPi = 3.14159265f;

assets::XMaterial Stone() {
    return Colour(128, 116, 100, 0.15f, 12);
}
assets::XMaterial Iron() {
    return Colour(58, 56, 54, 0.6f, 40);
}
assets::XMaterial Scales() {
    return Colour(70, 96, 60, 0.5f, 30);
}

BuiltModel Hall() {
    Parts p({Stone(), Colour(100, 90, 78, 0.15f, 12), Colour(90, 62, 40, 0.2f, 12)});
    const float x = 42, z = 34, top = 26, t = 2;
    p.Box({-x - t, kFloor - 2, -z - t}, {x + t, kFloor, z + t}, 0.2f, 1, 6);  // floor
    p.Box({-x - t, kFloor - 0.1f, -z - t}, {-x, top, z + t}, 0.3f, 0, 6);
    p.Box({x, kFloor - 0.1f, -z - t}, {x + t, top, z + t}, 0.3f, 0, 6);
    p.Box({-x + 0.1f, kFloor - 0.1f, z}, {x - 0.1f, top, z + t}, 0.3f, 0, 6);
    p.Box({-x + 0.1f, kFloor - 0.1f, -z - t}, {x - 0.1f, top, -z}, 0.3f, 0, 6);
    // Pilasters along the walls and beams overhead.
    for (float px : {-28.0f, -14.0f, 0.0f, 14.0f, 28.0f})
        for (float sz : {-1.0f, 1.0f})
            p.Box({px - 1.2f, kFloor, sz * z - (sz > 0 ? 1.4f : -0.05f) - (sz < 0 ? 0 : 0)},
                  {px + 1.2f, top - 0.2f, sz * z + (sz > 0 ? -0.05f : 1.4f)}, 0.25f, 1, 6);
    for (float px : {-21.0f, 0.0f, 21.0f})
        p.Box({px - 1, top - 3, -z + 0.1f}, {px + 1, top - 1, z - 0.1f}, 0.2f, 2, 6);
    return p.Done(Uniform({0, 8, 0}, 0.6f));
}

BuiltModel Dais() {  // three round steps of granite under the table
    Parts p({Colour(255, 255, 255, 0.3f, 30)});
    p.Turned(Profile()
                 .Corner(0, kFloor - 0.2f)
                 .Corner(14, kFloor - 0.2f)
                 .Round(14, kFloor + 0.45f, 0.08f)
                 .Round(12.8f, kFloor + 0.45f, 0.08f)
                 .Round(12.8f, kFloor + 0.9f, 0.08f)
                 .Round(11.6f, kFloor + 0.9f, 0.08f)
                 .Round(11.6f, kDais, 0.08f)
                 .Corner(0, kDais),
             {}, 0, 64);
    BuiltModel b = p.Done({{0, -8, 0}, {0.8f, 2, 0.8f}});
    assets::BoxProjectUV(b.mesh, 4 / 0.8f);
    return b;
}

void CageBars(Parts& p, float bottom, float r, float h) {
    for (int k = 0; k < 12; ++k) {
        const float a = float(k) * kPi / 6;
        const Vec3 d{std::sin(a), 0, std::cos(a)};
        std::vector<Vec3> bar;
        for (int i = 0; i <= 6; ++i) {
            const float t = float(i) / 6;
            bar.push_back(
                t < 0.5f ? Vec3{0, bottom + h * t * 2 * 0.7f, 0} + d * r
                         : Vec3{0, bottom + 0.7f * h + 0.3f * h * std::sin((t - 0.5f) * kPi), 0} +
                               d * (r * std::cos((t - 0.5f) * kPi * 0.9f)));
        }
        p.Tube(bar, std::vector<float>(bar.size(), 0.06f), 0, 6);
    }
}

BuiltModel Cage() {  // bars, rings and the chain up to the beam, origin at its top ring
    Parts p({Iron()});
    const float bottom = -5, r = 2.2f, h = 5;
    CageBars(p, bottom, r, h);
    for (float y : {bottom + 0.1f, bottom + 2.2f}) p.Torus({0, y, 0}, r + 0.02f, 0.1f, 0, 40, 6);
    p.Torus({0, bottom + h + 0.15f, 0}, 0.35f, 0.1f, 0, 16, 6);
    for (int k = 0; k < 12; ++k) {  // chain links, alternately turned
        assets::Mesh link = Parts::TorusMesh(0.35f, 0.08f, 12, 5);
        assets::RotateZ(link, kPi / 2);
        if (k % 2) assets::RotateY(link, kPi / 2);
        assets::Translate(link, {0, bottom + h + 0.7f + float(k) * 1.25f, 0});
        p.Add(std::move(link), 0);
    }
    return p.Done(Local(0.03f));
}

BuiltModel CageFloor() {  // the cage's floor plate, straw and a skull in it
    Parts p({Iron(), Colour(190, 160, 90, 0.05f, 4), Colour(220, 210, 186, 0.2f, 10)});
    p.Turned(Profile()
                 .Corner(0, -5.3f)
                 .Round(2.4f, -5.3f, 0.05f)
                 .Round(2.4f, -5.0f, 0.05f)
                 .Corner(0, -5.0f),
             {}, 0, 40);
    for (int k = 0; k < 7; ++k) {
        const float a = float(k) * 2.1f, d = 0.5f + float(k % 3) * 0.5f;
        p.Ball({d * std::sin(a), -4.95f, d * std::cos(a)}, {0.7f, 0.15f, 0.4f}, 1, 10);
    }
    p.Ball({0.6f, -4.6f, -0.4f}, {0.45f, 0.42f, 0.52f}, 2, 14);
    return p.Done(Local(0.03f));
}

BuiltModel Barrel2() {
    Parts p({Colour(120, 80, 46, 0.3f, 20), Iron()});
    Barrel(p, {}, 1.6f, 4.4f, 0, 1);
    return p.Done(Local(0.07f));
}

BuiltModel TreasureChest() {
    Parts p({Colour(110, 66, 36, 0.3f, 24), Colour(200, 168, 86, 0.85f, 60)});
    VaultedChest(p, 0, 2.6f, 1.6f, 2.0f, 0, 1);
    return p.Done(Local(0.07f));
}

// The dragon's frame: its row's, feet 2.25 above the origin, head toward -z.
constexpr float kFeet = 2.25f;

BuiltModel DragonBody() {
    Parts p({Scales(), Colour(150, 60, 50, 0.2f, 12), Colour(220, 210, 180, 0.6f, 40)});
    const float y = kFeet;
    p.Ball({0, y + 4.2f, 0.5f}, {2.4f, 2.2f, 4.2f}, 0, 24);  // torso
    // Tail: a sweep back and round, tapering.
    std::vector<Vec3> tail;
    std::vector<float> tr;
    for (int i = 0; i <= 14; ++i) {
        const float t = float(i) / 14;
        tail.push_back({3.5f * std::sin(t * 2.4f) * t, y + 3.8f - 3.2f * t, 3.5f + 9 * t});
        tr.push_back(1.5f * (1 - t) + 0.08f);
    }
    p.Tube(tail, tr, 0, 10);
    // Legs: thigh, shin and foot with claws.
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            const Vec3 hip{sx * 1.9f, y + 3.6f, 0.5f + sz * 2.4f};
            const Vec3 knee{sx * 2.6f, y + 1.9f, 0.5f + sz * 2.4f - 0.9f};
            const Vec3 ankle{sx * 2.5f, y + 0.5f, 0.5f + sz * 2.4f + 0.2f};
            p.Tube({hip, knee, ankle}, {0.9f, 0.55f, 0.4f}, 0, 10);
            p.Ball(ankle + Vec3{0, -0.15f, -0.5f}, {0.55f, 0.3f, 0.9f}, 0, 10);
            for (float cx : {-0.3f, 0.0f, 0.3f})
                p.Tube({ankle + Vec3{cx, -0.2f, -1.1f}, ankle + Vec3{cx * 1.3f, -0.35f, -1.6f}},
                       {0.12f, 0.03f}, 2, 5);
        }
    // Wings: membranes between swept fingers, raised and spread.
    for (float sx : {-1.0f, 1.0f}) {
        const Vec3 root{sx * 1.6f, y + 5.6f, -0.6f};
        const Vec3 elbow = root + Vec3{sx * 3.5f, 3.0f, 1.2f};
        const Vec3 tip = elbow + Vec3{sx * 3.0f, 2.5f, 2.0f};
        p.Tube({root, elbow, tip}, {0.4f, 0.3f, 0.1f}, 0, 8);
        std::vector<Vec2> outline;  // the membrane in its own plane: x outward, y along the body
        outline = {{0, 0},       {3.7f, 1.4f}, {6.6f, 3.6f}, {5.2f, 3.6f},
                   {4.4f, 4.4f}, {2.8f, 4.2f}, {1.4f, 4.6f}, {0, 3.6f}};
        assets::Mesh m = assets::ExtrudeOutline(outline, 0.12f, 0.04f, 1, 0.6f, 8);
        // Map (x, y, z) to the body: x outward and up, y backward.
        for (Vec3& q : m.positions)
            q = root + Vec3{sx * q.x * 0.95f, q.x * 0.8f - q.y * 0.35f + q.z, q.y * 1.2f};
        for (Vec3& q : m.normals) q = {};
        if (sx > 0)  // the map turns the winding over on this side
            for (auto& t : m.triangles) std::swap(t[1], t[2]);
        p.Add(std::move(m), 1);
    }
    // Spines along the back.
    for (int k = 0; k < 7; ++k) {
        const float z = -2.5f + float(k) * 1.1f;
        p.Turned(Profile().Corner(0, 0).Corner(0.3f, 0).Corner(0, 0.9f),
                 {0, y + 6.1f - 0.1f * float(k), z}, 2, 8);
    }
    return p.Done(Local({0.25f, 0.25f, 0.3f}));
}

BuiltModel DragonHead() {
    Parts p({Scales(), Colour(220, 210, 180, 0.6f, 40), Colour(255, 190, 40, 0.9f, 80),
             Colour(150, 40, 30, 0.2f, 12)});
    const float y = kFeet;
    const Vec3 chest{0, y + 5.4f, -2.8f}, head{0, y + 11.2f, -4.4f};
    p.Tube(
        {chest, chest + Vec3{0, 2.6f, -0.2f}, head + Vec3{0, -1.4f, 1.2f}, head + Vec3{0, 0, 0.6f}},
        {1.5f, 1.1f, 0.8f, 0.7f}, 0, 12);
    p.Ball(head, {1.1f, 1.0f, 1.5f}, 0, 18);
    p.Ball(head + Vec3{0, -0.2f, -1.6f}, {0.8f, 0.6f, 1.5f}, 0, 16);  // snout
    p.Ball(head + Vec3{0, -0.8f, -1.3f}, {0.7f, 0.3f, 1.4f}, 3, 14);  // lower jaw
    for (float sx : {-1.0f, 1.0f}) {
        p.Ball(head + Vec3{sx * 0.75f, 0.35f, -0.6f}, {0.22f, 0.22f, 0.22f}, 2, 10);  // eyes
        p.Tube({head + Vec3{sx * 0.6f, 0.7f, 0.4f}, head + Vec3{sx * 1.0f, 1.6f, 1.4f},
                head + Vec3{sx * 1.1f, 1.9f, 2.5f}},
               {0.25f, 0.15f, 0.04f}, 1, 6);  // horns
        for (int k = 0; k < 4; ++k)
            p.Turned(Profile().Corner(0, 0).Corner(0.07f, 0).Corner(0, -0.3f),
                     head + Vec3{sx * 0.45f, -0.55f, -1.4f - 0.35f * float(k)}, 1, 6);
    }
    return p.Done(Local({0.25f, 0.25f, 0.3f}));
}

BuiltModel Brazier() {  // a fire bowl on three legs on the table's top (0.24 below the row)
    Parts p({Iron(), Colour(60, 30, 20, 0.1f, 8)});
    const float top = -0.24f;
    p.Turned(Profile()
                 .Corner(0, 0.45f)
                 .Round(0.18f, 0.45f, 0.05f)
                 .Smooth(0.55f, 0.85f)
                 .Round(0.7f, 1.15f, 0.04f)
                 .Corner(0.6f, 1.15f)
                 .Corner(0.48f, 0.9f)
                 .Corner(0, 0.9f),
             {}, 0, 32);
    for (int k = 0; k < 3; ++k) {
        const float a = float(k) * 2 * kPi / 3;
        const Vec3 d{std::sin(a), 0, std::cos(a)};
        p.Tube({d * 0.3f + Vec3{0, 0.75f, 0}, d * 0.5f + Vec3{0, 0.3f, 0},
                d * 0.55f + Vec3{0, top + 0.05f, 0}},
               {0.06f, 0.05f, 0.05f}, 0, 6);
        p.Ball(d * 0.56f + Vec3{0, top + 0.04f, 0}, {0.09f, 0.04f, 0.09f}, 0, 8);
    }
    for (int k = 0; k < 5; ++k) {
        const float a = float(k) * 1.3f;
        p.Ball({0.22f * std::sin(a), 1.0f, 0.22f * std::cos(a)}, {0.18f, 0.12f, 0.16f}, 1, 8);
    }
    return p.Done(Local(0.6f));
}

}  // namespace

const std::vector<SceneryModel>& DragonHallModels() {
    static const std::vector<SceneryModel> list = {
        {"env2b.x", false, Hall},           {"cage.x", false, Cage},
        {"cage2.x", false, CageFloor},      {"barrel2.x", false, Barrel2},
        {"chesta.x", false, TreasureChest}, {"dragon1.x", false, DragonBody},
        {"dragon2.x", false, DragonHead},   {"env2x.x", false, Dais},
        {"env2a.x", false, Brazier},
    };
    return list;
}

}  // namespace scenery
