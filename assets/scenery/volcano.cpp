// Environment 6, the volcano plain: the great volcano on the horizon, three
// station bases (one block model that the rows stretch), a landing pad with
// its saucer and three small craters whose tops are their origins.
#include "assets/scenery/catalog.h"

#include <cmath>

namespace scenery {

namespace {

using assets::Profile;
using assets::Vec3;

constexpr float kPi = 3.14159265f;

assets::XMaterial Metal() {
    return Colour(190, 194, 200, 0.7f, 50);
}
assets::XMaterial Lamp(int r, int g, int b) {
    assets::XMaterial m = Colour(r, g, b, 0.3f, 20);
    m.emissive = {r / 320.0f, g / 320.0f, b / 320.0f};
    return m;
}

BuiltModel Volcano() {  // in world units of its row: 90 across, the crater 11 up
    Parts p({Colour(255, 255, 255, 0.1f, 8)});
    Crater(p, {0, -8, 0}, 45, 19, 4.5f, 3, 61, 0, 48);
    BuiltModel b = p.Done(Local({0.5f, 0.25f, 0.5f}));
    assets::BoxProjectUV(b.mesh, 40);
    return b;
}

BuiltModel Base() {  // a block 100 wide in model units: walls, a window band, a dome, masts
    Parts p({Metal(), Colour(80, 86, 96, 0.6f, 40), Lamp(140, 210, 255)});
    p.Box({-50, -30, -50}, {50, 20, 50}, 6, 0, 40);
    p.Box({-50.5f, 4, -50.5f}, {50.5f, 10, 50.5f}, 2, 2, 40);  // windows all round
    p.Box({-52, -32, -52}, {52, -26, 52}, 3, 1, 40);           // plinth
    p.Turned(Profile().Corner(0, 19).Round(30, 19, 2).Arc(0, 19, 30, 0, 90), {}, 0, 32);
    for (float sx : {-1.0f, 1.0f})
        p.Turned(Profile().Corner(0, 19).Round(2, 19, 0.5f).Corner(1, 70).Corner(0, 70),
                 {sx * 38, 0, sx * 30}, 1, 8);
    return p.Done(Local({1, 1, 1}));
}

BuiltModel Pad() {  // a landing pad in model units: top at 0, radius 1.6, legs to -2
    Parts p({Metal(), Colour(70, 76, 86, 0.6f, 40), Lamp(255, 200, 90)});
    p.Turned(Profile()
                 .Corner(0, -0.35f)
                 .Round(1.5f, -0.35f, 0.05f)
                 .Round(1.65f, -0.05f, 0.05f)
                 .Round(1.55f, 0, 0.03f)
                 .Corner(0, 0),
             {}, 0, 48);
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * kPi / 4;
        p.Ball({1.45f * std::sin(a), 0.02f, 1.45f * std::cos(a)}, {0.07f, 0.05f, 0.07f}, 2, 8);
    }
    for (int k = 0; k < 4; ++k) {
        const float a = float(k) * kPi / 2 + kPi / 4;
        p.Rod({1.1f * std::sin(a), -0.3f, 1.1f * std::cos(a)},
              {1.4f * std::sin(a), -2.2f, 1.4f * std::cos(a)}, 0.09f, 1, 8);
    }
    p.Turned(
        Profile().Corner(0, -2.2f).Round(0.5f, -2.2f, 0.05f).Corner(0.3f, -0.3f).Corner(0, -0.3f),
        {}, 1, 16);
    return p.Done(Local({1, 1, 1}));
}

BuiltModel Saucer() {  // designed in the world over the pad, turned by its row
    Parts p({Colour(255, 255, 255, 0.8f, 60), Lamp(120, 255, 160), Colour(60, 66, 76, 0.6f, 40)});
    const Vec3 c{40, 13, 76};
    p.Turned(Profile()
                 .Corner(0, -0.6f)
                 .Round(2.5f, -0.55f, 0.2f)
                 .Round(4.2f, 0, 0.15f)
                 .Smooth(2.6f, 0.45f)
                 .Round(1.4f, 0.9f, 0.2f)
                 .Arc(0, 0.9f, 1.3f, 0, 90),
             c, 0, 48);
    for (int k = 0; k < 10; ++k) {
        const float a = float(k) * kPi / 5;
        p.Ball(c + Vec3{3.3f * std::sin(a), 0.05f, 3.3f * std::cos(a)}, {0.22f, 0.12f, 0.22f}, 1,
               8);
    }
    p.Turned(
        Profile().Corner(0, -0.9f).Round(1.0f, -0.9f, 0.1f).Corner(1.2f, -0.5f).Corner(0, -0.5f), c,
        2, 24);
    return p.Done({c, {0.08f, 0.08f, 0.08f}, {-kPi / 2, 0, 0}});
}

BuiltModel SmallVolcano() {  // a cone whose crater is its origin
    Parts p({Colour(255, 255, 255, 0.1f, 8)});
    Crater(p, {0, -7, 0}, 10, 7, 1.6f, 1, 62, 0, 32);
    BuiltModel b = p.Done(Local({0.06f, 0.06f, 0.06f}));
    assets::BoxProjectUV(b.mesh, 60);
    return b;
}

}  // namespace

const std::vector<SceneryModel>& VolcanoModels() {
    static const std::vector<SceneryModel> list = {
        {"vulkan.x", false, Volcano},
        {"stbase.x", false, Base},
        {"mbt.x", false, Pad},
        {"ufo.x", false, Saucer},
        {"vulksmall.x", false, SmallVolcano},
    };
    return list;
}

}  // namespace scenery
