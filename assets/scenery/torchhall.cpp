// Environment 9, the torch hall, in the world round the board (floor y
// -1.3): a flagged floor with a ring of columns (`central_roomm`), four
// walls in alcoves, each lit by its own torch (`central_room1` left at x
// -45, 2 far at z 52, 3 right at x 43, 4 near at z -46), a dark boarded
// platform under the board and four pedestals at its corners.
#include "assets/scenery/catalog.h"

#include <cmath>

namespace scenery {

namespace {

using assets::Profile;
using assets::Vec2;
using assets::Vec3;

constexpr float kFloor = -1.3f, kTop = 22;
constexpr float kLeft = -45, kRight = 43, kNear = -46, kFar = 52;
constexpr float kPi = 3.14159265f;
const Frame kRoomParts{{0, -1.5f, -4}, {1.8f, 1.2f, 1.8f}};

assets::XMaterial Stone() {
    return Colour(120, 110, 98, 0.15f, 12);
}

BuiltModel Floor() {
    Parts p({Colour(96, 90, 84, 0.2f, 14), Colour(84, 78, 72, 0.2f, 14), Stone()});
    const float s = 11;
    for (float x = kLeft; x < kRight - 0.1f; x += s)
        for (float z = kNear; z < kFar - 0.1f; z += s) {
            const int k = int(std::lround((x - kLeft) / s + (z - kNear) / s));
            p.Box({x + 0.05f, kFloor - 0.8f, z + 0.05f},
                  {std::fmin(x + s, kRight) - 0.05f, kFloor, std::fmin(z + s, kFar) - 0.05f}, 0.08f,
                  std::uint32_t(k % 2), 6);
        }
    for (int k = 0; k < 8; ++k) {  // columns on a ring round the board
        const float a = float(k) * kPi / 4 + kPi / 8;
        const Vec3 at{24 * std::sin(a), kFloor, 24 * std::cos(a)};
        p.Turned(Profile()
                     .Corner(0, 0)
                     .Round(2.0f, 0, 0.1f)
                     .Round(2.0f, 0.8f, 0.1f)
                     .Round(1.4f, 1.2f, 0.2f)
                     .Smooth(1.2f, 8)
                     .Smooth(1.25f, 15)
                     .Round(1.7f, 16.2f, 0.2f)
                     .Round(2.0f, 17.0f, 0.1f)
                     .Corner(0, 17.0f),
                 at, 2, 24);
    }
    return p.Done(kRoomParts);
}

// One wall of the hall in an alcove: the back wall between two returns,
// faces inward; `axis` 0 for the walls at x, 2 for those at z.
BuiltModel Wall(int axis, float at, float from, float to) {
    Parts p({Stone()});
    const float depth = 5;
    std::vector<Vec2> c;  // clockwise seen from above, the room's side out
    if (axis == 0) {
        const float in = at < 0 ? at + depth : at - depth;
        if (at < 0)
            c = {{in, from}, {at, from}, {at, to}, {in, to}};
        else
            c = {{in, to}, {at, to}, {at, from}, {in, from}};
    } else {
        const float in = at < 0 ? at + depth : at - depth;
        if (at > 0)
            c = {{from, in}, {from, at}, {to, at}, {to, in}};
        else
            c = {{to, in}, {to, at}, {from, at}, {from, in}};
    }
    // Three walls, the side toward the room left open.
    p.Add(InwardWalls(c, kFloor, kTop, 8, true), 0);
    return p.Done(kRoomParts);
}

BuiltModel Platform() {  // dark boards under the board, its top at -0.9
    Parts p({Colour(255, 255, 255, 0.2f, 12)});
    p.Box({-5.8f, kFloor - 0.1f, -5.8f}, {5.8f, -0.9f, 5.8f}, 0.12f, 0, 4);
    p.Box({-6.4f, kFloor - 0.1f, -6.4f}, {6.4f, -1.1f, 6.4f}, 0.12f, 0, 4);
    return p.Done(Uniform({0, -0.75f, 0}, 0.22f));
}

// A stepped stone pedestal with an iron fire bowl, floor 0.5 below the row:
// the side to move's fire burns on its glowing coals, 1.0 above the row.
BuiltModel Pedestal() {
    assets::XMaterial iron = Colour(54, 50, 48, 0.5f, 30);
    assets::XMaterial coal = Colour(90, 40, 20, 0.1f, 8);
    coal.emissive = {0.8f, 0.3f, 0.08f};
    Parts p({Colour(200, 190, 176, 0.2f, 14), iron, coal});
    const float f = -0.5f;
    p.Box({-0.9f, f, -0.9f}, {0.9f, f + 0.35f, 0.9f}, 0.08f, 0, 2);
    p.Box({-0.7f, f + 0.35f, -0.7f}, {0.7f, f + 0.6f, 0.7f}, 0.08f, 0, 2);
    p.Box({-0.45f, f + 0.6f, -0.45f}, {0.45f, 0.62f, 0.45f}, 0.08f, 0, 2);
    p.Box({-0.62f, 0.62f, -0.62f}, {0.62f, 0.78f, 0.62f}, 0.06f, 0, 2);
    p.Turned(Profile()
                 .Corner(0, 0.77f)
                 .Round(0.3f, 0.77f, 0.04f)
                 .Smooth(0.5f, 0.9f)
                 .Round(0.6f, 1.06f, 0.03f)
                 .Corner(0.52f, 1.06f)
                 .Corner(0.44f, 0.92f)
                 .Corner(0, 0.92f),
             {}, 1, 24);
    for (int k = 0; k < 6; ++k) {
        const float a = float(k) * 1.1f;
        const float r = k == 0 ? 0.0f : 0.24f;
        p.Ball({r * std::sin(a), 0.97f, r * std::cos(a)}, {0.17f, 0.09f, 0.15f}, 2, 8);
    }
    return p.Done(Uniform({}, 0.15f));
}

}  // namespace

const std::vector<SceneryModel>& TorchHallModels() {
    static const std::vector<SceneryModel> list = {
        {"central_roomm.x", false, Floor},
        {"central_room1.x", true, [] { return Wall(0, kLeft, kNear, kFar); }},
        {"central_room2.x", true, [] { return Wall(2, kFar, kLeft, kRight); }},
        {"central_room3.x", true, [] { return Wall(0, kRight, kNear, kFar); }},
        {"central_room4.x", true, [] { return Wall(2, kNear, kLeft, kRight); }},
        {"env2f.x", false, Platform},
        {"env2e.x", false, Pedestal},
    };
    return list;
}

}  // namespace scenery
