// Environment 5, the cellar kitchen: sandstone walls round the camera box
// (x -30 .. 30, z -29.5 .. 26, on env 1's floor at y -6.4), rafters and
// corner posts, a stone oven, a leaning broom, a bucket, a chest, a stool,
// a shield on the wall, a wall torch, and a book and a candle on the table.
// Each model is designed in world units, in its row's frame where it is
// plain and in the world where it leans or hangs.
#include "assets/scenery/catalog.h"

#include "assets/common/builders.h"

#include <cmath>

namespace scenery {

namespace {

using assets::Profile;
using assets::Vec2;
using assets::Vec3;

constexpr float kFloor = -6.4f;
constexpr float kX = 30, kNear = -29.5f, kFar = 26, kTop = 18;
constexpr float kPi = 3.14159265f;

assets::XMaterial OldWood() {
    return Colour(110, 80, 52, 0.2f, 16);
}
assets::XMaterial Iron() {
    return Colour(58, 56, 54, 0.6f, 40);
}

BuiltModel Shell() {  // sandstone blocks come from the normal map
    Parts p({Colour(196, 170, 130, 0.15f, 12)});
    p.Add(InwardWalls({{-kX, kNear}, {-kX, kFar}, {kX, kFar}, {kX, kNear}}, kFloor - 0.1f, kTop, 8),
          0);
    return p.Done(Uniform({0, -1, 0}, 0.7f));
}

BuiltModel Rafters() {  // corner posts, wall plates and two tie beams
    Parts p({Colour(96, 66, 40, 0.2f, 12)});
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {kNear, kFar}) {
            const float x = sx * (kX - 0.8f), z = sz + (sz < 0 ? 0.8f : -0.8f);
            p.Box({x - 0.8f, kFloor, z - 0.8f}, {x + 0.8f, kTop - 1.6f, z + 0.8f}, 0.15f, 0);
        }
    for (float sx : {-1.0f, 1.0f})
        p.Box({sx * (kX - 0.8f) - 0.9f, kTop - 1.7f, kNear}, {sx * (kX - 0.8f) + 0.9f, kTop, kFar},
              0.15f, 0);
    for (float z : {-12.0f, 10.0f})
        p.Box({-kX + 0.1f, kTop - 2.2f, z - 0.8f}, {kX - 0.1f, kTop - 0.6f, z + 0.8f}, 0.15f, 0);
    return p.Done(Local(0.7f));
}

BuiltModel Book() {  // a closed book lying on the table
    Parts p({Colour(110, 36, 30, 0.3f, 20), Colour(230, 220, 190, 0.05f, 6),
             Colour(200, 168, 86, 0.8f, 50)});
    p.Box({-0.8f, 0.0f, -1.1f}, {0.8f, 0.08f, 1.1f}, 0.03f, 0);
    p.Box({-0.8f, 0.3f, -1.1f}, {0.8f, 0.38f, 1.1f}, 0.03f, 0);
    p.Box({-0.72f, 0.06f, -1.05f}, {0.75f, 0.32f, 1.05f}, 0.02f, 1);
    p.Box({-0.86f, 0.0f, -1.1f}, {-0.7f, 0.38f, 1.1f}, 0.06f, 0);  // spine
    p.Box({-0.2f, 0.37f, -0.3f}, {0.3f, 0.4f, 0.3f}, 0.01f, 2);
    return p.Done(Local(0.7f));
}

BuiltModel Bucket() {  // staves, two iron hoops and a handle
    Parts p({OldWood(), Iron()});
    const float f = 0.1f;
    p.Turned(Profile()
                 .Corner(0, f)
                 .Round(1.5f, f, 0.08f)
                 .Smooth(1.8f, f + 1.6f)
                 .Round(1.9f, f + 2.9f, 0.06f)
                 .Corner(1.7f, f + 2.9f)
                 .Corner(1.5f, f + 0.6f)
                 .Corner(0, f + 0.6f),
             {}, 0, 32);
    for (float y : {0.6f, 2.3f}) p.Torus({0, f + y, 0}, 1.6f + y * 0.12f, 0.1f, 1, 32, 6);
    std::vector<Vec3> arc;
    for (int i = 0; i <= 10; ++i) {
        const float a = kPi * float(i) / 10;
        arc.push_back({1.9f * std::cos(a), f + 2.7f + 1.6f * std::sin(a), 0});
    }
    p.Tube(arc, std::vector<float>(arc.size(), 0.07f), 1, 6);
    return p.Done(Local(0.7f));
}

BuiltModel Chest() {  // floor 2.4 below the row
    Parts p({Colour(120, 82, 48, 0.3f, 24), Iron()});
    VaultedChest(p, -2.4f, 3.2f, 1.9f, 2.6f, 0, 1);
    return p.Done(Local(0.15f));
}

BuiltModel Oven() {  // a stone oven against the far wall, its fire hole toward -z
    Parts p({Colour(170, 160, 150, 0.2f, 16), Colour(40, 30, 26, 0.1f, 8),
             Colour(90, 80, 72, 0.2f, 16)});
    const float f = 0.6f, back = 4;
    p.Box({-6, f, -2.5f}, {-3.4f, f + 9, back}, 0.3f, 0, 4);
    p.Box({3.4f, f, -2.5f}, {6, f + 9, back}, 0.3f, 0, 4);
    p.Box({-3.5f, f + 5.5f, -2.5f}, {3.5f, f + 9, back}, 0.3f, 0, 4);
    p.Box({-3.5f, f, 1.5f}, {3.5f, f + 5.6f, back}, 0.2f, 1, 4);        // soot-black back
    p.Box({-3.5f, f, -2.3f}, {3.5f, f + 0.5f, 1.6f}, 0.1f, 2, 4);       // hearth stone
    p.Box({-6.6f, f + 9, -3.0f}, {6.6f, f + 9.8f, back}, 0.25f, 2, 4);  // mantel
    for (int k = 0; k < 4; ++k) {  // the flue narrowing to the rafters
        const float t = float(k) / 4;
        const float hw = 5.5f - 3 * t, hd = 3 - 1.4f * t;
        p.Box({-hw, f + 9.8f + float(k) * 4.2f, back - 2 * hd},
              {hw, f + 9.8f + float(k + 1) * 4.2f, back}, 0.2f, 0, 4);
    }
    return p.Done(Local(0.7f));
}

BuiltModel Broom() {  // leaning on the oven's side, designed in the world
    Parts p({Colour(150, 110, 66, 0.2f, 16), Colour(196, 170, 100, 0.05f, 6),
             Colour(80, 60, 40, 0.1f, 8)});
    const Vec3 foot{18.5f, kFloor, 12.5f}, top{16.2f, 6.5f, 15.6f};
    const Vec3 d = assets::Normalize(top - foot);
    const Vec3 neck = foot + d * 3.2f;
    p.Rod(neck, top, 0.16f, 0);
    // Bristles: a flared bundle from the neck to the floor, tied twice.
    const Vec3 side = assets::Normalize(assets::Cross(d, {0, 0, 1}));
    for (int k = -4; k <= 4; ++k) {
        const Vec3 end = foot + side * (0.18f * float(k)) + Vec3{0, 0.15f, 0};
        p.Tube({neck - d * 0.2f + side * (0.05f * float(k)), end}, {0.12f, 0.16f}, 1, 6);
    }
    p.Torus(neck - d * 0.6f, 0.38f, 0.07f, 2, 12, 5);
    BuiltModel b = p.Done({{17, -1.5f, 14}, {0.08f, 0.08f, 0.1f}, {1.8f, 1.2f, 0.3f}});
    return b;
}

BuiltModel Shield() {  // a heraldic shield with crossed swords on the left wall, in the world
    Parts p({Colour(40, 70, 130, 0.4f, 30), Colour(200, 168, 86, 0.8f, 60),
             Colour(170, 170, 176, 0.9f, 80), Colour(90, 60, 36, 0.3f, 20)});
    const float x = -kX + 0.5f, y = 6, z = -23;
    std::vector<Vec2> outline;  // along z, up y
    for (int i = 0; i <= 16; ++i) {
        const float t = float(i) / 16;
        outline.push_back({-2.2f + 4.4f * t, 2.4f + 0.25f * std::sin(kPi * t)});
    }
    for (int i = 0; i <= 16; ++i) {
        const float t = float(i) / 16, a = kPi * t;
        outline.push_back({2.2f * std::cos(a * 0.5f), 2.4f - 5.4f * std::sin(a * 0.5f)});
    }
    for (int i = 1; i < 16; ++i) {
        const float t = float(i) / 16, a = kPi * 0.5f + kPi * 0.5f * t;
        outline.push_back({2.2f * std::cos(a), 2.4f - 5.4f * std::sin(a)});
    }
    // Drop the points the two arcs share with the top edge.
    std::vector<Vec2> clean;
    for (const Vec2& q : outline)
        if (clean.empty() || assets::Length(q - clean.back()) > 0.05f) clean.push_back(q);
    if (assets::Length(clean.front() - clean.back()) < 0.05f) clean.pop_back();
    assets::Mesh s = assets::ExtrudeOutline(clean, 0.4f, 0.12f, 2, 0.6f, 8);
    assets::RotateY(s, kPi / 2);  // the outline's x along -z, depth along x
    assets::Translate(s, {x + 0.2f, y, z});
    p.Add(std::move(s), 0);
    p.Box({x + 0.35f, y - 3.0f, z - 0.25f}, {x + 0.5f, y + 2.5f, z + 0.25f}, 0.05f, 1);  // a pale
    for (float sgn : {-1.0f, 1.0f}) {
        const Vec3 a{x + 0.7f, y - 4.5f, z + sgn * 3.4f}, b{x + 0.7f, y + 4.2f, z - sgn * 3.4f};
        const Vec3 dir = assets::Normalize(b - a);
        p.Rod(a, a + dir * 1.6f, 0.16f, 3, 8);  // grip
        p.Rod(a + dir * 1.6f + Vec3{0, 0, 0.9f}, a + dir * 1.6f - Vec3{0, 0, 0.9f}, 0.12f, 1, 8);
        p.Tube({a + dir * 1.7f, b}, {0.22f, 0.05f}, 2, 6);  // blade
    }
    return p.Done({{-20, 6, -23}, {0.12f, 0.12f, 0.12f}, {0, -1.7f, 0}});
}

BuiltModel Stool() {  // three splayed legs, a round seat, floor 0.9 below the row
    Parts p({OldWood()});
    const float y0 = -0.9f;
    p.Turned(Profile()
                 .Corner(0, y0 + 2.2f)
                 .Round(1.4f, y0 + 2.2f, 0.12f)
                 .Round(1.4f, y0 + 2.6f, 0.15f)
                 .Corner(0, y0 + 2.6f),
             {}, 0, 32);
    for (int k = 0; k < 3; ++k) {
        const float a = float(k) * 2 * kPi / 3;
        p.Tube({{0.8f * std::sin(a), y0 + 2.3f, 0.8f * std::cos(a)},
                {1.3f * std::sin(a), y0 + 0.12f, 1.3f * std::cos(a)}},
               {0.17f, 0.13f}, 0, 8);
    }
    return p.Done(Local({0.15f, 0.25f, 0.15f}));
}

BuiltModel Candle() {  // a brass dish and a candle, its wick 0.95 above the row
    assets::XMaterial wax = Colour(240, 228, 200, 0.2f, 10);
    wax.emissive = {0.15f, 0.12f, 0.08f};
    Parts p({Colour(200, 168, 86, 0.85f, 60), wax, Colour(30, 26, 20)});
    const float y0 = -0.34f;
    p.Turned(Profile()
                 .Corner(0, y0)
                 .Round(0.5f, y0, 0.03f)
                 .Round(0.55f, y0 + 0.1f, 0.03f)
                 .Corner(0.45f, y0 + 0.1f)
                 .Corner(0.2f, y0 + 0.06f)
                 .Corner(0, y0 + 0.06f),
             {}, 0, 24);
    p.Tube({{0.5f, y0 + 0.06f, 0},
            {0.68f, y0 + 0.12f, 0},
            {0.7f, y0 + 0.32f, 0},
            {0.6f, y0 + 0.36f, 0}},
           {0.04f, 0.04f, 0.04f, 0.04f}, 0, 6);  // handle
    p.Turned(Profile()
                 .Corner(0, y0 + 0.05f)
                 .Corner(0.17f, y0 + 0.05f)
                 .Round(0.17f, 0.85f, 0.05f)
                 .Corner(0, 0.82f),
             {}, 1, 16);
    p.Ball({0.12f, 0.6f, 0.08f}, {0.05f, 0.14f, 0.05f}, 1, 8);  // a drip
    p.Rod({0, 0.8f, 0}, {0, 0.95f, 0}, 0.015f, 2, 4);
    return p.Done(Local(0.7f));
}

}  // namespace

// The torch of the cellar, the dragon hall and the torch hall: a wrapped
// handle under a wide iron cresset of glowing pitch, upright, the cresset's
// rim 2.7 above the origin and 0.75 in radius at scale 0.07 (the rows' roll
// leans it off the wall). Each row's fire burns in the cresset's mouth: at
// (0.2 .. 0.6, 2.1 .. 3.2) from the axis in these units, which the cresset
// is wide and deep enough to hold.
BuiltModel WallTorch() {
    assets::XMaterial pitch = Colour(70, 34, 16, 0.1f, 8);
    pitch.emissive = {0.7f, 0.28f, 0.06f};
    Parts p({Colour(100, 70, 40, 0.2f, 16), Colour(58, 56, 54, 0.6f, 40), pitch});
    p.Turned(Profile()
                 .Corner(0, -0.8f)
                 .Round(0.12f, -0.8f, 0.04f)
                 .Smooth(0.15f, 0.5f)
                 .Corner(0.17f, 1.9f)
                 .Corner(0, 1.9f),
             {}, 0, 12);
    p.Turned(Profile()
                 .Corner(0, 1.75f)
                 .Round(0.2f, 1.75f, 0.04f)
                 .Smooth(0.45f, 2.2f)
                 .Smooth(0.68f, 2.55f)
                 .Round(0.78f, 2.7f, 0.04f)
                 .Corner(0.7f, 2.7f)
                 .Corner(0.6f, 2.5f)
                 .Corner(0, 2.5f),
             {}, 1, 20);
    p.Ball({0, 2.52f, 0}, {0.6f, 0.14f, 0.6f}, 2, 16);
    for (int k = 0; k < 5; ++k) {
        const float a = float(k) * 1.26f;
        p.Ball({0.32f * std::sin(a), 2.6f, 0.32f * std::cos(a)}, {0.16f, 0.1f, 0.16f}, 2, 8);
    }
    for (float y : {0.2f, 1.0f}) p.Torus({0, y, 0}, 0.17f, 0.05f, 1, 12, 5);
    return p.Done(Local(0.07f));
}

const std::vector<SceneryModel>& CellarModels() {
    static const std::vector<SceneryModel> list = {
        {"room3.x", true, Shell},      {"room31.x", false, Rafters}, {"book.x", false, Book},
        {"bucket.x", false, Bucket},   {"chest2.x", false, Chest},   {"ofen.x", false, Oven},
        {"broom.x", false, Broom},     {"schild.x", false, Shield},  {"schemel.x", false, Stool},
        {"torch.x", false, WallTorch}, {"candle.x", false, Candle},
    };
    return list;
}

}  // namespace scenery
