// Environment 4, the meadow: rocks, crystals, a mountain and outcrops on
// the horizon, a camp fire with a crate, a fallen trunk, and trees of swept
// branches with clumps of leaves. Models reach well below their rows'
// heights so that they stand in the hills whatever the ground does there.
#include "assets/scenery/catalog.h"

#include "assets/common/builders.h"

#include "assets/common/noise.h"

#include <cmath>

namespace scenery {

namespace {

using assets::Profile;
using assets::Vec2;
using assets::Vec3;

constexpr float kPi = 3.14159265f;

assets::XMaterial Granite() {
    return Colour(150, 146, 138, 0.2f, 14);
}
assets::XMaterial Bark() {
    return Colour(110, 84, 60, 0.1f, 8);
}
// The meadow has no ambient light: the leaves glow a little of their own
// colour, as the sky lights them, so that their shaded side is not black.
assets::XMaterial Leaves(int r, int g, int b) {
    assets::XMaterial m = Colour(r, g, b, 0.15f, 10);
    m.emissive = {0.35f * float(r) / 255, 0.35f * float(g) / 255, 0.35f * float(b) / 255};
    return m;
}

// A tree: a trunk and branches swept as tapering tubes that fork `depth`
// times, clumps of leaves at the twigs. Seeded, so each tree keeps its
// shape from run to run.
struct TreeShape {
    float height, radius;
    int forks, depth;
    float spread;  // how far branches lean out (radians)
    float clump;   // leaf clump radius
    std::uint32_t seed;
};

void Branch(Parts& p, const TreeShape& t, const assets::Noise& n, Vec3 from, Vec3 dir, float len,
            float r, int level, int& count) {
    std::vector<Vec3> path;
    std::vector<float> radius;
    const int steps = 5;
    Vec3 q = from, d = dir;
    for (int i = 0; i <= steps; ++i) {
        path.push_back(q);
        radius.push_back(r * (1 - 0.45f * float(i) / steps));
        const float k = float(count * 7 + i);
        d = assets::Normalize(d + Vec3{0.18f * n.Value(k, 1.3f), 0.06f, 0.18f * n.Value(k, 7.1f)});
        q = q + d * (len / steps);
    }
    p.Tube(path, radius, 0, level == 0 ? 10 : 6);
    ++count;
    if (level >= t.depth) {
        const float c = t.clump * (0.8f + 0.4f * (0.5f + 0.5f * n.Value(float(count), 3.3f)));
        Rock(p, q, {c, c * 0.75f, c}, t.seed + std::uint32_t(count), 0.35f, 1, 10);
        return;
    }
    for (int k = 0; k < t.forks; ++k) {
        const float a = float(k) * 2 * kPi / float(t.forks) + float(level) * 1.1f +
                        0.5f * n.Value(float(count), 5.5f);
        const Vec3 side{std::sin(a), 0, std::cos(a)};
        const Vec3 nd = assets::Normalize(d * std::cos(t.spread) + side * std::sin(t.spread));
        const Vec3 start = path[std::size_t(steps - 1 - (k % 2))];
        Branch(p, t, n, start, nd, len * 0.62f, radius[std::size_t(steps - 1)] * 0.75f, level + 1,
               count);
    }
}

void Tree(Parts& p, const TreeShape& t, Vec3 foot) {
    const assets::Noise n(t.seed);
    int count = 0;
    // Root flare below the ground line, then the trunk.
    p.Turned(Profile()
                 .Corner(0, -1.5f * t.radius)
                 .Round(2.2f * t.radius, -1.5f * t.radius, 0.2f * t.radius)
                 .Smooth(t.radius, 1.5f * t.radius)
                 .Corner(0.9f * t.radius, 2.5f * t.radius)
                 .Corner(0, 2.5f * t.radius),
             foot, 0, 12);
    Branch(p, t, n, foot + Vec3{0, 2 * t.radius, 0}, {0, 1, 0}, t.height * 0.5f, t.radius, 0,
           count);
}

BuiltModel Stones() {  // three standing stones and a fallen one
    Parts p({Granite()});
    Rock(p, {-3, 1.5f, 0}, {1.4f, 6, 1.1f}, 11, 0.2f, 0);
    Rock(p, {2.5f, 0.5f, 1}, {1.2f, 5, 1.0f}, 12, 0.2f, 0);
    Rock(p, {0, -0.5f, -3}, {1.1f, 4, 1.0f}, 13, 0.2f, 0);
    Rock(p, {1, -3.2f, -0.5f}, {4, 1.2f, 1.4f}, 14, 0.2f, 0);
    return p.Done(Local(0.08f));
}

BuiltModel Boulder() {  // designed in the world where its row puts it
    Parts p({Granite()});
    Rock(p, {-20, -6.5f, 26}, {3, 2.2f, 2.6f}, 21, 0.25f, 0);
    return p.Done({{-20, -6.5f, 26}, {0.1f, 0.24f, 0.1f}, {1.57f, 1.57f, 0.2f}});
}

BuiltModel FallenTrunk() {  // lying along z on the ground, in the world
    Parts p({Bark()});
    const float y = -5.6f, x = -34.5f;
    p.Tube({{x, y - 0.3f, -5}, {x + 0.3f, y, 0}, {x - 0.2f, y + 0.1f, 6}, {x, y, 11}},
           {1.3f, 1.15f, 1.0f, 0.9f}, 0, 12);
    p.Tube({{x, y + 0.5f, 2}, {x + 1.5f, y + 2.2f, 3}, {x + 2.2f, y + 3.6f, 3.5f}},
           {0.35f, 0.25f, 0.1f}, 0, 8);
    p.Tube({{x - 0.4f, y + 0.3f, 7}, {x - 2, y + 1.2f, 8.5f}}, {0.3f, 0.12f}, 0, 8);
    for (int k = 0; k < 6; ++k) {  // roots at the near end
        const float a = float(k) * kPi / 3;
        p.Tube({{x, y - 0.2f, -5},
                {x + 1.8f * std::cos(a), y - 0.2f + 1.8f * std::sin(a), -6.2f},
                {x + 2.6f * std::cos(a), y - 0.6f + 2.4f * std::sin(a), -6.6f}},
               {0.35f, 0.22f, 0.08f}, 0, 6);
    }
    BuiltModel b = p.Done({{-34.5f, -3, 3.36f}, {3, 5, 3}, {0, 1.5f, 1.57f}});
    return b;
}

BuiltModel CrateModel() {
    Parts p({Colour(160, 118, 70, 0.2f, 14), Colour(110, 80, 48, 0.2f, 14)});
    Crate(p, {0, -1.6f, 0}, {2.6f, 2.6f, 2.6f}, 0, 1);
    return p.Done(Local(0.07f));
}

// A cluster of six-sided crystals, buried 3 deep, reaching 2 above the
// origin: the row in front of the default camera stays under its sight
// line to the board's near edge.
BuiltModel Crystal() {
    Parts p({Colour(255, 255, 255, 1, 90)});
    const struct {
        Vec3 at;
        float r, h, tiltX, tiltZ;
    } c[] = {{{0, -3, 0}, 0.8f, 5, 0, 0},
             {{1.0f, -3, 0.4f}, 0.5f, 4.2f, 0, -0.4f},
             {{-0.9f, -3, 0.5f}, 0.55f, 4.4f, 0.3f, 0.35f},
             {{0.2f, -3, -0.9f}, 0.4f, 3.8f, -0.45f, 0},
             {{-0.5f, -3, -0.7f}, 0.35f, 3.5f, -0.3f, 0.5f}};
    for (const auto& k : c) {
        assets::Mesh m = Parts::Lathe(
            Profile().Corner(0, 0).Corner(k.r, 0).Corner(k.r, k.h * 0.8f).Corner(0, k.h), 6);
        assets::RotateX(m, k.tiltX);
        assets::RotateZ(m, k.tiltZ);
        assets::Translate(m, k.at);
        assets::BoxProjectUV(m, 2);
        p.Add(std::move(m), 0);
    }
    return p.Done(Local(0.2f));
}

// In model units: a massif of two peaks 44 high, 90 across, its foot 12
// below, with a low pass between them (at most 11 above the origin within 9
// of the middle) and a low shoulder behind it: where the meadow's row stands
// it between the default camera and the board, the camera looks through the
// pass.
BuiltModel Mountain() {
    Parts p({Colour(255, 255, 255, 0.1f, 8)});
    Rock(p, {-27, 2, 0}, {16, 40, 22}, 31, 0.3f, 0, 20);
    Rock(p, {27, 0, -2}, {16, 36, 20}, 34, 0.3f, 0, 20);
    Rock(p, {-38, -4, 8}, {12, 18, 12}, 32, 0.3f, 0, 14);
    Rock(p, {38, -6, -6}, {12, 16, 12}, 33, 0.3f, 0, 14);
    Rock(p, {0, -11, 4}, {15, 18, 16}, 35, 0.12f, 0, 16);
    // A low shoulder behind the pass (toward +z), which fills the ground
    // between the massif and the meadow's edge under the camera's view.
    Rock(p, {0, -3, 32}, {36, 14, 22}, 36, 0.12f, 0, 16);
    return p.Done(Local(1));
}

// In model units: a massif of crags 100 across and up to 100 high, its
// foot 25 below the origin, so that the rows' stretching makes ridges
// whichever way they turn it.
BuiltModel Outcrop() {
    Parts p({Colour(255, 255, 255, 0.1f, 8)});
    int k = 0;
    for (float z : {-30.0f, 0.0f, 30.0f})
        for (float x : {-38.0f, -13.0f, 13.0f, 38.0f}) {
            const float h = 62 + float((k * 5) % 3) * 9;
            Rock(p, {x, h * 0.5f, z + float(k % 2) * 6 - 3}, {15, h * 0.75f, 17},
                 40 + std::uint32_t(k), 0.3f, 0);
            ++k;
        }
    return p.Done(Local(1));
}

BuiltModel Campfire() {  // a ring of stones, logs leaning together, embers
    assets::XMaterial ember = Colour(255, 120, 40, 0.2f, 10);
    ember.emissive = {0.9f, 0.4f, 0.1f};
    Parts p({Granite(), Bark(), ember});
    for (int k = 0; k < 9; ++k) {
        const float a = float(k) * 2 * kPi / 9;
        Rock(p, {1.6f * std::sin(a), 0.1f, 1.6f * std::cos(a)}, {0.45f, 0.35f, 0.4f},
             50 + std::uint32_t(k), 0.2f, 0, 8);
    }
    for (int k = 0; k < 5; ++k) {
        const float a = float(k) * 2 * kPi / 5;
        p.Tube({{1.3f * std::sin(a), 0.0f, 1.3f * std::cos(a)},
                {0.15f * std::sin(a), 1.3f, 0.15f * std::cos(a)}},
               {0.16f, 0.12f}, 1, 7);
    }
    for (int k = 0; k < 4; ++k)
        p.Ball({0.5f * std::sin(float(k) * 1.7f), 0.05f, 0.5f * std::cos(float(k) * 1.7f)},
               {0.35f, 0.12f, 0.3f}, 2, 8);
    return p.Done(Local(0.6f));
}

BuiltModel LeaningTree() {  // a broad tree, in the world, leaning as its row turns it
    Parts p({Colour(255, 255, 255, 0.1f, 8), Leaves(70, 120, 50)});
    Tree(p, {18, 0.7f, 3, 3, 0.7f, 2.6f, 71}, {-10, -7, -34.7f});
    return p.Done({{-10, 7, -34.7f}, {0.6f, 0.6f, 0.6f}, {0.4f, 0, -0.5f}});
}

BuiltModel MonsterTree() {  // a huge gnarled oak
    Parts p({Bark(), Leaves(60, 104, 44)});
    Tree(p, {26, 1.6f, 3, 3, 0.8f, 3.4f, 81}, {0, -1, 0});
    return p.Done(Local(0.1f));
}

BuiltModel Birch() {  // a slender tree, 13 high at scale 6
    Parts p({Colour(200, 196, 186, 0.1f, 8), Leaves(110, 150, 60)});
    Tree(p, {13, 0.35f, 2, 3, 0.55f, 1.6f, 91}, {0, -0.5f, 0});
    return p.Done(Local(6));
}

BuiltModel Pine() {  // a fir: a straight trunk and tiers of needle cones
    Parts p({Bark(), Leaves(40, 86, 50)});
    p.Turned(Profile()
                 .Corner(0, -0.6f)
                 .Round(0.5f, -0.6f, 0.05f)
                 .Smooth(0.35f, 1)
                 .Corner(0.1f, 14)
                 .Corner(0, 14),
             {}, 0, 10);
    for (int k = 0; k < 5; ++k) {
        const float y = 3 + float(k) * 2.2f, r = 3.6f - 0.6f * float(k);
        assets::Mesh cone =
            Parts::Lathe(Profile().Corner(0, y).Round(r, y, 0.3f).Corner(0, y + 3.4f), 9);
        const assets::Noise n(100 + std::uint32_t(k));
        assets::Warp(
            cone,
            [&](Vec3 q) {
                const float f = 1 + 0.15f * n.Value(q.x * 2, q.y * 2, q.z * 2);
                return Vec3{q.x * f, q.y, q.z * f};
            },
            0.7f);
        p.Add(std::move(cone), 1);
    }
    return p.Done(Local(6));
}

}  // namespace

const std::vector<SceneryModel>& MeadowModels() {
    static const std::vector<SceneryModel> list = {
        {"stones3.x", false, Stones},    {"stone2.x", false, Boulder},
        {"ftree.x", false, FallenTrunk}, {"crate.x", false, CrateModel},
        {"crystal.x", false, Crystal},   {"berg2.x", false, Mountain},
        {"felsen.x", false, Outcrop},    {"campfire.x", false, Campfire},
        {"baum.x", false, LeaningTree},  {"monstertree.x", false, MonsterTree},
        {"tree09.x", false, Birch},      {"tree03.x", false, Pine},
    };
    return list;
}

}  // namespace scenery
