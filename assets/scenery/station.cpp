// Environment 7, the space station's deck round the board (the floor object
// at y -0.04, its plate's top under the board): an octagonal rim of wall panels and a handrail, the hull's
// lip below it, two bulkheads at z +-8.5 that carry the blinking lamp
// panels on their inner faces (z 8.6), a freighter and a ringed planet.
#include "assets/scenery/catalog.h"

#include <cmath>

namespace scenery {

namespace {

using assets::Profile;
using assets::Vec2;
using assets::Vec3;

constexpr float kPi = 3.14159265f;
constexpr float kDeck = -0.04f, kRim = 9.4f;

assets::XMaterial Hull() {
    return Colour(200, 204, 210, 0.7f, 50);
}
assets::XMaterial Trim() {
    return Colour(70, 76, 86, 0.6f, 40);
}
assets::XMaterial Glow(int r, int g, int b) {
    assets::XMaterial m = Colour(r, g, b, 0.3f, 20);
    m.emissive = {r / 400.0f, g / 400.0f, b / 400.0f};
    return m;
}

BuiltModel Rim() {  // eight wall panels, posts and a rail round the deck
    Parts p({Hull(), Trim(), Glow(120, 200, 255)});
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * kPi / 4 + kPi / 8;
        if (std::fabs(std::cos(a)) > 0.9f) continue;  // the bulkheads stand there
        const Vec3 c{kRim * std::sin(a), kDeck + 0.8f, kRim * std::cos(a)};
        const float w = 2 * kRim * std::tan(kPi / 8);
        p.BoxTurned(c, {w / 2 - 0.05f, 0.85f, 0.2f}, a, 0.08f, 0, 2);
        p.BoxTurned(c + Vec3{0, 0.2f, 0} - Vec3{std::sin(a), 0, std::cos(a)} * 0.22f,
                    {w / 2 - 0.6f, 0.08f, 0.03f}, a, 0.02f, 2, 2);  // a light strip
    }
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * kPi / 4;
        const float r = kRim / std::cos(kPi / 8);
        p.Turned(Profile()
                     .Corner(0, 0)
                     .Round(0.3f, 0, 0.05f)
                     .Corner(0.18f, 0.3f)
                     .Corner(0.16f, 2.2f)
                     .Round(0.3f, 2.4f, 0.08f)
                     .Corner(0, 2.45f),
                 {r * std::sin(a), kDeck, r * std::cos(a)}, 1, 12);
    }
    std::vector<Vec3> rail;
    for (int i = 0; i <= 8; ++i) {
        const float a = float(i) * kPi / 4;
        rail.push_back({(kRim / std::cos(kPi / 8)) * std::sin(a) * 0.999f, kDeck + 2.25f,
                        (kRim / std::cos(kPi / 8)) * std::cos(a) * 0.999f});
    }
    for (std::size_t i = 0; i + 1 < rail.size(); ++i) p.Rod(rail[i], rail[i + 1], 0.07f, 1, 6);
    return p.Done({{0, 0.25f, 0}, {0.1f, 0.07f, 0.1f}});
}

BuiltModel Bulkhead() {  // a low console wall, its inner face at z 8.6, 1.7 high
    Parts p({Colour(255, 255, 255, 0.5f, 40), Trim(), Glow(255, 180, 80)});
    const float z0 = 8.62f - 8.5f, y0 = kDeck - 0.25f;  // in the row's frame (y 0.25)
    p.Box({-4.2f, y0 - 0.2f, z0}, {4.2f, y0 + 1.5f, z0 + 0.6f}, 0.12f, 0, 4);
    p.Box({-3.9f, y0 + 0.1f, z0 - 0.1f}, {-1.9f, y0 + 0.2f, z0 + 0.05f}, 0.03f, 2,
          4);  // light strips
    p.Box({1.9f, y0 + 0.1f, z0 - 0.1f}, {3.9f, y0 + 0.2f, z0 + 0.05f}, 0.03f, 2, 4);
    p.Box({-4.4f, y0 + 1.5f, z0 - 0.5f}, {4.4f, y0 + 1.75f, z0 + 0.6f}, 0.1f, 1, 4);  // desk top
    return p.Done({{0, 0, 0}, {0.12f, 0.08f, 0.12f}});
}

BuiltModel HullLip() {  // the hull's rounded lip under the rim
    Parts p({Hull(), Glow(90, 170, 255)});
    p.Turned(Profile()
                 .Corner(0, -2.6f)
                 .Round(8.6f, -2.6f, 0.3f)
                 .Smooth(10.6f, -1.6f)
                 .Round(11.2f, -0.4f, 0.3f)
                 .Round(10.0f, 0.05f, 0.1f)
                 .Corner(0, 0.05f),
             {0.1f, -0.12f, 0}, 0, 64);
    return p.Done({{0.1f, -0.12f, 0}, {0.13f, 0.07f, 0.13f}});
}

// A round deck plate, its top just under the board surface (y -0.05) so
// that the squares show over it.
BuiltModel Floor() {
    constexpr float top = kDeck - 0.02f;
    Parts p({Colour(150, 156, 166, 0.6f, 40)});
    p.Turned(Profile()
                 .Corner(0, -0.34f)
                 .Round(kRim + 0.4f, -0.34f, 0.05f)
                 .Round(kRim + 0.4f, top, 0.08f)
                 .Corner(0, top),
             {}, 0, 48);
    BuiltModel b = p.Done({{0, -0.04f, 0}, {0.1f, 0.01f, 0.1f}});
    assets::BoxProjectUV(b.mesh, 2 / 0.1f);
    return b;
}

BuiltModel Freighter() {  // a long hull, a bridge, cargo pods and engines, nose toward -z
    Parts p({Colour(255, 255, 255, 0.5f, 40), Trim(), Glow(120, 200, 255)});
    p.Ball({0, 0, 0}, {1.6f, 1.3f, 8}, 0, 24);
    p.Ball({0, 1.2f, -4.5f}, {1.0f, 0.7f, 1.8f}, 0, 16);  // bridge
    for (float sx : {-1.0f, 1.0f})
        for (int k = 0; k < 3; ++k)
            p.Box({sx * 1.4f - (sx > 0 ? 0 : 1.8f), -1.0f, -2.5f + float(k) * 2.4f},
                  {sx * 1.4f + (sx > 0 ? 1.8f : 0), 0.9f, -0.5f + float(k) * 2.4f}, 0.2f, 1, 2);
    for (float sx : {-1.2f, 1.2f}) {  // engines along z
        assets::Mesh e = Parts::Lathe(
            Profile().Corner(0, 0).Round(0.8f, 0.1f, 0.1f).Corner(0.7f, 2.5f).Corner(0, 2.5f), 16);
        assets::RotateX(e, kPi / 2);
        assets::Translate(e, {sx, -0.1f, 7});
        p.Add(std::move(e), 1);
        p.Ball({sx, -0.1f, 9.6f}, {0.55f, 0.55f, 0.2f}, 2, 12);
    }
    return p.Done(Uniform({}, 2));
}

BuiltModel Planet() {  // a planet with a ring
    Parts p({Colour(255, 255, 255, 0.1f, 8), Colour(200, 180, 150, 0.2f, 10)});
    p.Ball({}, {14, 14, 14}, 0, 48);
    assets::Mesh ring = Parts::TorusMesh(22, 3, 64, 6);
    for (Vec3& q : ring.positions) q.y *= 0.08f;
    assets::RotateX(ring, 0.35f);
    p.Add(std::move(ring), 1);
    return p.Done(Uniform({}, 1));
}

}  // namespace

const std::vector<SceneryModel>& StationModels() {
    static const std::vector<SceneryModel> list = {
        {"env3.x", false, Rim},
        {"env31.x", false, Bulkhead},
        {"env32.x", false, HullLip},
        {"env3c.x", false, Floor},
        {"spacefreighter.x", false, Freighter},
        {"sfplanet.x", false, Planet},
    };
    return list;
}

}  // namespace scenery
