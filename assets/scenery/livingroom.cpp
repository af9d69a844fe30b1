// Environment 2, the living room: wallpapered walls round the camera box
// (x -27 .. 29, z -58 .. 34, floor y -7), a parquet floor, a sofa and two
// armchairs round the coffee table, a side table, a desk on the right, a
// curtained window, and behind the start camera a floor lamp, a painting,
// a small table with a plant, a pouf and the door. Furniture is designed in
// world units in its own row's frame (origin at the row's position, front
// toward -z) and written in model units.
#include "assets/scenery/catalog.h"

#include <algorithm>
#include <cmath>

namespace scenery {

namespace {

using assets::Profile;
using assets::Vec2;
using assets::Vec3;

constexpr float kFloor = -7;
constexpr float kPi = 3.14159265f;

assets::XMaterial Fabric(int r, int g, int b) {
    return Colour(r, g, b, 0.08f, 6);
}
assets::XMaterial Walnut() {
    return Colour(96, 60, 36, 0.45f, 40);
}

BuiltModel Walls() {
    Parts p({Textured("room1wall.jpg", 0.1f, 8)});
    p.Add(InwardWalls({{-27, -58}, {-27, 34}, {29, 34}, {29, -58}}, kFloor, 14, 12), 0);
    return p.Done({{1, -4.5f, 7}, {0.7f, 0.7f, 1}});
}

BuiltModel Parquet() {
    Parts p({Colour(170, 120, 72, 0.35f, 30), Colour(150, 102, 60, 0.35f, 30)});
    p.BoardFloor({-27, -58}, {29, 34}, kFloor, 22, 1, 0);
    return p.Done(Local(0.7f));
}

// A padded seat: base, seat cushions, back, arms and turned feet, `width`
// wide, front toward -z, on the floor at y 0.
void Upholstered(Parts& p, float width, int cushions) {
    const float hw = width / 2;
    p.Box({-hw + 0.9f, 0.8f, -2.5f}, {hw - 0.9f, 2.5f, 2.5f}, 0.45f, 0);
    p.Box({-hw + 0.9f, 2.3f, 1.2f}, {hw - 0.9f, 6.4f, 2.7f}, 0.6f, 0);
    for (float s : {-1.0f, 1.0f})
        p.Box({s > 0 ? hw - 1.2f : -hw, 0.8f, -2.7f}, {s > 0 ? hw : -hw + 1.2f, 4.4f, 2.7f}, 0.55f,
              0);
    const float cw = (width - 2.4f) / float(cushions);
    for (int k = 0; k < cushions; ++k) {
        const float x0 = -hw + 1.2f + float(k) * cw;
        p.Box({x0 + 0.04f, 2.4f, -2.8f}, {x0 + cw - 0.04f, 3.5f, 1.2f}, 0.45f, 1);
        p.Box({x0 + 0.1f, 3.3f, 0.4f}, {x0 + cw - 0.1f, 6.0f, 1.3f}, 0.4f, 1);
    }
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            p.Turned(Profile()
                         .Corner(0, 0)
                         .Round(0.22f, 0, 0.05f)
                         .Smooth(0.3f, 0.5f)
                         .Round(0.32f, 0.85f, 0.05f)
                         .Corner(0, 0.85f),
                     {sx * (hw - 0.6f), 0, sz * 2.2f}, 2, 16);
}

BuiltModel Sofa() {
    Parts p({Fabric(58, 98, 104), Fabric(70, 114, 118), Walnut()});
    Upholstered(p, 14, 3);
    return p.Done(Local(0.08f));
}

BuiltModel Armchair() {
    Parts p({Fabric(58, 98, 104), Fabric(70, 114, 118), Walnut()});
    Upholstered(p, 5.6f, 1);
    return p.Done(Local(0.08f));
}

BuiltModel SideTable() {  // round top on a turned pedestal with three feet
    Parts p({Walnut()});
    p.Turned(Profile()
                 .Corner(0, 0.6f)
                 .Round(0.6f, 0.6f, 0.1f)
                 .Smooth(0.28f, 1.4f)
                 .Smooth(0.2f, 3.2f)
                 .Round(0.45f, 3.9f, 0.08f)
                 .Round(1.9f, 4.1f, 0.12f)
                 .Round(1.9f, 4.45f, 0.12f)
                 .Corner(0, 4.45f),
             {}, 0, 40);
    for (int k = 0; k < 3; ++k) {
        const float a = float(k) * 2 * kPi / 3;
        p.Tube({{0, 1.0f, 0},
                {0.7f * std::sin(a), 0.5f, 0.7f * std::cos(a)},
                {1.3f * std::sin(a), 0.12f, 1.3f * std::cos(a)}},
               {0.16f, 0.14f, 0.11f}, 0, 8);
    }
    return p.Done(Local(0.2f));
}

BuiltModel Desk() {  // a pedestal desk with drawers, a lamp and books, back to the wall
    Parts p({Walnut(), Colour(200, 170, 90, 0.8f, 60), Colour(40, 60, 40, 0.3f, 20),
             Colour(140, 40, 36), Colour(236, 220, 170, 0.05f, 6)});
    p.Box({-6, 4.8f, -2.6f}, {6, 5.3f, 2.6f}, 0.15f, 0);  // top
    for (float s : {-1.0f, 1.0f}) {
        const float x0 = s < 0 ? -5.8f : 2.6f, x1 = x0 + 3.2f;
        p.Box({x0, 0.2f, -2.3f}, {x1, 4.8f, 2.4f}, 0.15f, 0);
        p.Box({x0 - 0.1f, 0, -2.4f}, {x1 + 0.1f, 0.3f, 2.5f}, 0.1f, 0);  // plinth
        for (int d = 0; d < 3; ++d) {
            const float y0 = 0.5f + float(d) * 1.4f;
            p.Box({x0 + 0.15f, y0, -2.45f}, {x1 - 0.15f, y0 + 1.25f, -2.25f}, 0.06f, 0);
            p.Ball({(x0 + x1) / 2, y0 + 0.62f, -2.55f}, {0.16f, 0.16f, 0.16f}, 1, 10);
        }
    }
    p.Box({-2.5f, 3.9f, -2.45f}, {2.5f, 4.7f, -2.25f}, 0.06f, 0);  // middle drawer
    p.Box({-2.7f, 0.8f, 2.0f}, {2.7f, 4.8f, 2.3f}, 0.06f, 0);      // modesty panel
    // A desk lamp with a green shade, books.
    p.Turned(Profile()
                 .Corner(0, 0)
                 .Round(0.7f, 0, 0.08f)
                 .Round(0.6f, 0.25f, 0.08f)
                 .Smooth(0.1f, 0.4f)
                 .Corner(0.08f, 2.4f)
                 .Corner(0, 2.4f),
             {-4, 5.3f, 0.8f}, 1, 24);
    p.Ball({-4, 7.7f, 0.6f}, {1.2f, 0.5f, 0.8f}, 2, 20);
    for (int k = 0; k < 4; ++k)
        p.Box({2 + float(k) * 0.45f, 5.3f, 0.6f},
              {2.4f + float(k) * 0.45f, 6.9f - float(k % 2) * 0.3f, 2}, 0.05f, k % 2 ? 3 : 2);
    p.Box({-1.2f, 5.3f, -1.4f}, {1.4f, 5.4f, 0.4f}, 0.02f, 4);  // paper
    return p.Done(Local(0.25f));
}

BuiltModel Curtain() {  // drapes in folds at a glowing window, a rod and a pelmet
    assets::XMaterial glass = Colour(180, 205, 230, 0.9f, 80);
    glass.emissive = {0.45f, 0.5f, 0.58f};
    Parts p({Fabric(150, 44, 48), Colour(200, 170, 90, 0.8f, 60), glass,
             Colour(236, 232, 222, 0.3f, 24)});
    const float back = 1.7f;
    p.Box({-5, -1, back - 0.3f}, {5, 10, back}, 0.05f, 2);           // the pane
    p.Box({-5.6f, -1.6f, back - 0.9f}, {5.6f, -1, back}, 0.15f, 3);  // sill
    p.Box({-0.2f, -1, back - 0.5f}, {0.2f, 10, back - 0.2f}, 0.08f, 3);
    p.Box({-5, 4.3f, back - 0.5f}, {5, 4.7f, back - 0.2f}, 0.08f, 3);
    for (float s : {-1.0f, 1.0f}) {
        // A wavy band 0.3 thick seen from above: a sine centre line offset
        // both ways along its normal.
        std::vector<Vec2> front, back;
        const int n = 32;
        for (int i = 0; i <= n; ++i) {
            const float t = float(i) / n, x = s * (3.6f + 3.2f * t), a = 9.6f * t;
            const Vec2 c{x, -0.35f * std::sin(a)};
            const Vec2 nn = assets::Normalize(Vec2{0.35f * 3.0f * std::cos(a) * s, 1});
            front.push_back(c - nn * 0.15f);
            back.push_back(c + nn * 0.15f);
        }
        std::vector<Vec2> folds = front;
        folds.insert(folds.end(), back.rbegin(), back.rend());
        p.Prism(folds, -6.8f, 11.8f, 0.05f, 0);
    }
    p.Rod({-7.6f, 12.2f, 0.2f}, {7.6f, 12.2f, 0.2f}, 0.18f, 1);
    for (float s : {-1.0f, 1.0f}) p.Ball({s * 7.8f, 12.2f, 0.2f}, {0.35f, 0.35f, 0.35f}, 1, 12);
    p.Box({-7.4f, 12.6f, -0.6f}, {7.4f, 14.2f, back}, 0.3f, 0);  // pelmet
    return p.Done({{}, {0.2f, 0.1f, 0.1f}});
}

BuiltModel FloorLamp() {  // foot 1 below the row's height
    assets::XMaterial shade = Colour(240, 220, 180, 0.05f, 6);
    shade.emissive = {0.4f, 0.34f, 0.24f};
    Parts p({Colour(60, 52, 44, 0.7f, 50), shade});
    p.Turned(Profile()
                 .Corner(0, -1)
                 .Round(1.4f, -1, 0.1f)
                 .Round(1.2f, -0.6f, 0.15f)
                 .Smooth(0.15f, -0.2f)
                 .Corner(0.12f, 11)
                 .Corner(0, 11),
             {}, 0, 32);
    p.Turned(Profile()
                 .Corner(0, 9.6f)
                 .Round(2.4f, 9.6f, 0.08f)
                 .Round(1.4f, 12.6f, 0.08f)
                 .Corner(0, 12.6f),
             {}, 1, 40);
    return p.Done(Local(0.2f));
}

BuiltModel Painting() {  // a gilt frame round a landscape, back toward +z
    Parts p({Colour(180, 140, 64, 0.7f, 50), Colour(86, 120, 150, 0.1f, 8),
             Colour(80, 110, 60, 0.1f, 8)});
    const float w = 4, h = 3, z0 = 0.9f, z1 = 1.4f, f = 0.45f;
    p.Box({-w, -h, z0}, {w, -h + f, z1}, 0.15f, 0);
    p.Box({-w, h - f, z0}, {w, h, z1}, 0.15f, 0);
    p.Box({-w, -h + f, z0}, {-w + f, h - f, z1}, 0.15f, 0);
    p.Box({w - f, -h + f, z0}, {w, h - f, z1}, 0.15f, 0);
    p.Box({-w + f, -0.6f, z0 + 0.15f}, {w - f, h - f, z1 - 0.05f}, 0.03f, 1);    // sky
    p.Box({-w + f, -h + f, z0 + 0.14f}, {w - f, -0.55f, z1 - 0.05f}, 0.03f, 2);  // land
    return p.Done(Local(0.4f));
}

BuiltModel SmallTable() {  // foot 0.8 below the row
    Parts p({Walnut()});
    p.Box({-2.6f, 4.0f, -2.6f}, {2.6f, 4.4f, 2.6f}, 0.15f, 0);
    p.Box({-2.3f, 3.4f, -2.3f}, {2.3f, 4.05f, 2.3f}, 0.08f, 0);
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            p.Tube({{sx * 2.0f, 3.6f, sz * 2.0f},
                    {sx * 2.05f, 1.5f, sz * 2.05f},
                    {sx * 2.2f, -0.8f, sz * 2.2f}},
                   {0.22f, 0.18f, 0.12f}, 0, 8);
    return p.Done(Local(0.1f));
}

BuiltModel Door() {  // a panelled door in the back wall, facing +z
    Parts p({Colour(226, 220, 206, 0.3f, 24), Colour(196, 160, 70, 0.8f, 60)});
    const float w = 4, h = 16, z = -1;
    p.Box({-w - 0.8f, 0, z}, {-w, h + 0.8f, z + 0.7f}, 0.2f, 0);  // casing
    p.Box({w, 0, z}, {w + 0.8f, h + 0.8f, z + 0.7f}, 0.2f, 0);
    p.Box({-w, h, z}, {w, h + 0.8f, z + 0.7f}, 0.2f, 0);
    p.Box({-w, 0, z - 0.2f}, {w, h, z + 0.4f}, 0.1f, 0);  // leaf
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) {
            const float x0 = -w + 0.7f + float(col) * (w - 0.3f);
            const float y0 = 0.9f + float(row) * 5;
            p.Box({x0, y0, z + 0.35f}, {x0 + w - 1.1f, y0 + 4.2f, z + 0.6f}, 0.18f, 0);
        }
    p.Ball({w - 0.9f, 7.5f, z + 0.75f}, {0.35f, 0.35f, 0.3f}, 1, 12);
    p.Box({w - 1.1f, 6.8f, z + 0.38f}, {w - 0.7f, 8.2f, z + 0.5f}, 0.05f, 1);
    return p.Done(Local(0.12f));
}

BuiltModel Plant() {  // a glazed pot with arching leaves, foot 2 below the row
    Parts p({Colour(176, 90, 60, 0.4f, 30), Colour(60, 120, 50, 0.3f, 20),
             Colour(70, 50, 34, 0.05f, 4)});
    p.Turned(Profile()
                 .Corner(0, -2)
                 .Round(0.9f, -2, 0.1f)
                 .Smooth(1.3f, 0.2f)
                 .Round(1.5f, 0.9f, 0.1f)
                 .Round(1.25f, 1.0f, 0.05f)
                 .Corner(0, 1.0f),
             {}, 0, 32);
    p.Turned(Profile().Corner(0, 0.8f).Corner(1.25f, 0.8f).Round(1.2f, 1.05f, 0.1f).Corner(0, 1.1f),
             {}, 2, 24);
    for (int k = 0; k < 9; ++k) {
        const float a = float(k) * 2.4f, len = 2.5f + float(k % 3) * 0.7f;
        const Vec3 d{std::sin(a), 0, std::cos(a)};
        std::vector<Vec3> path;
        std::vector<float> r;
        for (int i = 0; i <= 6; ++i) {
            const float t = float(i) / 6;
            path.push_back(Vec3{0, 1.0f, 0} + d * (len * t) +
                           Vec3{0, len * (1.6f * t - 1.1f * t * t), 0});
            r.push_back(0.06f + 0.32f * std::sin(kPi * std::fmin(1.0f, t * 1.1f)));
        }
        p.Tube(path, r, 1, 6);
    }
    return p.Done(Local(0.3f));
}

BuiltModel Pouf() {  // a round tufted cushion, foot 2 below the row
    Parts p({Fabric(150, 110, 70)});
    p.Turned(Profile()
                 .Corner(0, -2)
                 .Round(1.8f, -2, 0.4f)
                 .Smooth(2.1f, -0.9f)
                 .Round(1.8f, 0.2f, 0.5f)
                 .Corner(0, 0.05f),
             {}, 0, 40);
    return p.Done(Local(0.2f));
}

}  // namespace

const std::vector<SceneryModel>& LivingRoomModels() {
    static const std::vector<SceneryModel> list = {
        {"room1wall.x", true, Walls},       {"room1fa.x", false, Parquet},
        {"lrsofa.x", false, Sofa},          {"lrsessel.x", false, Armchair},
        {"lrtisch.x", false, SideTable},    {"lrdesk.x", false, Desk},
        {"lrvorhang.x", false, Curtain},    {"lrstehlampe.x", false, FloorLamp},
        {"lrpainting2.x", false, Painting}, {"lrtisch2.x", false, SmallTable},
        {"lrtuere.x", false, Door},         {"lrplant.x", false, Plant},
        {"lrpuf.x", false, Pouf},
    };
    return list;
}

}  // namespace scenery
