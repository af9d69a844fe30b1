// Environment 10, the candle room, in the world round the board (floor y
// -1.06): a stone base under everything (`envhrf`), four quadrants of
// flagstones meeting at (-2.5, 9), each with its corner's two walls facing
// inward (x -27 .. 21, z -25 .. 41, to y 16; a camera outside a wall sees
// through it), an open door in the near wall, candelabra, a sack, barrels,
// two skeletons and crates.
#include "assets/scenery/catalog.h"

#include <cmath>

namespace scenery {

namespace {

using assets::Profile;
using assets::Vec2;
using assets::Vec3;

constexpr float kFloor = -1.06f, kTop = 16;
constexpr float kLeft = -27, kRight = 21, kNear = -25, kFar = 41, kMidX = -2.5f, kMidZ = 9;
const Frame kParts{{-2.5f, -3, 9}, {0.35f, 0.35f, 0.35f}};

assets::XMaterial Bone() {
    return Colour(214, 204, 180, 0.25f, 12);
}

BuiltModel Base() {
    Parts p({Textured("envhfloor.jpg", 0.2f, 12)});
    p.Box({kLeft - 2, -3.9f, kNear - 2}, {kRight + 2, kFloor - 0.05f, kFar + 2}, 0.1f, 0, 6);
    return p.Done({{-2.5f, -3.9f, 9}, {2, 0.5f, 2}});
}

BuiltModel Flagstones(Vec2 lo, Vec2 hi) {
    Parts p({Colour(100, 96, 90, 0.3f, 20), Colour(88, 84, 80, 0.3f, 20)});
    const float s = 4.9f;
    int k = 0;
    for (float x = lo.x; x < hi.x - 0.2f; x += s)
        for (float z = lo.y; z < hi.y - 0.2f; z += s, ++k) {
            const unsigned h = unsigned(k * 2654435761u) >> 20;
            const float drop = 0.02f * float(h % 4);
            p.Box({x + 0.06f, kFloor - 0.3f, z + 0.06f},
                  {std::fmin(x + s, hi.x) - 0.06f, kFloor - drop, std::fmin(z + s, hi.y) - 0.06f},
                  0.08f, std::uint32_t(h % 2), 4.9f);
        }
    return p.Done(kParts);
}

BuiltModel Walls(std::vector<Vec2> corners) {
    Parts p({Textured("envhwall.jpg", 0.15f, 10)});
    p.Add(InwardWalls(corners, kFloor - 0.1f, kTop, 6, true), 0);
    return p.Done(kParts);
}

// An open plank door in the near wall. The doorway is wide (x -10 .. 5.5)
// so that its jambs stand outside the default camera's view, which looks
// from beyond the near wall through it at the board.
BuiltModel Door() {
    Parts p({Colour(80, 56, 36, 0.2f, 16), Colour(50, 48, 46, 0.6f, 40),
             Colour(110, 100, 90, 0.2f, 12)});
    const float z = kNear, x0 = -10, x1 = 5.5f, h = 12;
    p.Box({x0 - 1.2f, kFloor, z}, {x0, kFloor + h + 1.2f, z + 0.8f}, 0.2f, 2, 4);  // stone jambs
    p.Box({x1, kFloor, z}, {x1 + 1.2f, kFloor + h + 1.2f, z + 0.8f}, 0.2f, 2, 4);
    p.Box({x0, kFloor + h, z}, {x1, kFloor + h + 1.2f, z + 0.8f}, 0.2f, 2, 4);
    // The leaf swung right round against the wall's inner face, beyond the
    // right jamb, out of the view through the doorway: planks and iron bands.
    const float lz = z + 0.85f, len = 7.8f, lx0 = x1 + 1.3f;
    for (int k = 0; k < 5; ++k) {
        const float a = lx0 + float(k) * len / 5;
        p.Box({a + 0.03f, kFloor + 0.1f, lz}, {a + len / 5 - 0.03f, kFloor + h - 0.1f, lz + 0.4f},
              0.1f, 0);
    }
    for (float y : {1.5f, 6.0f, 10.5f})
        p.Box({lx0, kFloor + y, lz + 0.38f}, {lx0 + len, kFloor + y + 0.5f, lz + 0.55f}, 0.06f, 1);
    return p.Done(Uniform({-1.5f, 1, -24}, 0.04f));
}

BuiltModel Candelabrum() {  // three candles in a row along x, flames 3.4 above the origin
    assets::XMaterial wax = Colour(236, 226, 200, 0.2f, 10);
    wax.emissive = {0.2f, 0.16f, 0.1f};
    Parts p({Colour(255, 255, 255, 0.6f, 40), wax});
    p.Turned(Profile()
                 .Corner(0, 0)
                 .Round(0.6f, 0, 0.05f)
                 .Round(0.5f, 0.2f, 0.08f)
                 .Smooth(0.12f, 0.5f)
                 .Smooth(0.08f, 1.5f)
                 .Round(0.16f, 1.7f, 0.04f)
                 .Smooth(0.07f, 1.9f)
                 .Corner(0.07f, 2.4f)
                 .Corner(0, 2.4f),
             {}, 0, 24);
    std::vector<Vec3> arm;
    for (int i = 0; i <= 10; ++i) {
        const float t = -1 + 2 * float(i) / 10;
        arm.push_back({0.57f * t, 2.1f + 0.3f * t * t, 0});
    }
    p.Tube(arm, std::vector<float>(arm.size(), 0.05f), 0, 6);
    for (float x : {-0.57f, 0.0f, 0.57f}) {
        const float y = 2.4f;
        p.Turned(Profile()
                     .Corner(0, y - 0.05f)
                     .Round(0.16f, y - 0.05f, 0.03f)
                     .Round(0.16f, y + 0.12f, 0.02f)
                     .Corner(0, y + 0.12f),
                 {x, 0, 0}, 0, 16);
        p.Turned(Profile()
                     .Corner(0, y + 0.1f)
                     .Corner(0.1f, y + 0.1f)
                     .Round(0.1f, 3.3f, 0.03f)
                     .Corner(0, 3.28f),
                 {x, 0, 0}, 1, 12);
    }
    return p.Done(Local({0.02f, 0.0095f, 0.02f}));
}

BuiltModel Sack() {  // a tied grain sack, foot 0.14 below the row
    Parts p({Colour(170, 146, 104, 0.05f, 4), Colour(120, 96, 60, 0.05f, 4)});
    const float f = 0.14f;
    p.Turned(Profile()
                 .Corner(0, -f)
                 .Round(1.0f, -f, 0.3f)
                 .Smooth(1.25f, 0.6f)
                 .Smooth(0.9f, 1.6f)
                 .Smooth(0.3f, 2.1f)
                 .Smooth(0.4f, 2.5f)
                 .Round(0.3f, 2.7f, 0.1f)
                 .Corner(0, 2.7f),
             {}, 0, 24);
    p.Torus({0, 2.15f, 0}, 0.3f, 0.08f, 1, 16, 5);
    return p.Done(Local({0.2f, 0.1f, 0.2f}));
}

BuiltModel Barril() {  // centred on its origin, its foot 0.96 below
    Parts p({Colour(116, 78, 44, 0.3f, 20), Colour(58, 56, 54, 0.6f, 40)});
    Barrel(p, {0, -0.96f, 0}, 0.75f, 1.92f, 0, 1);
    return p.Done(Local(0.03f));
}

// A skeleton lying on its back along x, skull toward -x, on y `floor`.
void Skeleton(Parts& p, float floor) {
    const float y = floor + 0.25f;
    p.Ball({-2.6f, y + 0.1f, 0}, {0.42f, 0.38f, 0.34f}, 0, 14);    // skull
    p.Ball({-2.75f, y - 0.05f, 0}, {0.25f, 0.16f, 0.22f}, 0, 10);  // jaw
    p.Tube({{-2.2f, y, 0}, {-0.9f, y - 0.05f, 0}, {0.4f, y, 0}}, {0.08f, 0.09f, 0.08f}, 0,
           6);                     // spine
    for (int k = 0; k < 5; ++k) {  // ribs
        const float x = -1.8f + 0.28f * float(k), r = 0.55f - 0.04f * float(k);
        std::vector<Vec3> rib;
        for (int i = 0; i <= 8; ++i) {
            const float a = 3.14159265f * float(i) / 8;
            rib.push_back(
                {x + 0.1f * std::sin(a), y + 0.02f + 0.35f * std::sin(a), r * std::cos(a)});
        }
        p.Tube(rib, std::vector<float>(rib.size(), 0.045f), 0, 5);
    }
    p.Ball({0.55f, y, 0}, {0.3f, 0.22f, 0.5f}, 0, 12);  // pelvis
    for (float s : {-1.0f, 1.0f}) {
        p.Tube({{-1.9f, y, s * 0.6f}, {-1.0f, y - 0.1f, s * 0.85f}, {-0.1f, y - 0.12f, s * 1.0f}},
               {0.07f, 0.06f, 0.06f}, 0, 6);  // arm
        p.Tube({{-0.05f, y - 0.12f, s * 1.0f}, {0.8f, y - 0.14f, s * 1.05f}}, {0.05f, 0.05f}, 0, 6);
        p.Tube({{0.7f, y, s * 0.3f}, {1.6f, y - 0.05f, s * 0.4f}, {2.0f, y, s * 0.42f}},
               {0.1f, 0.08f, 0.09f}, 0, 6);  // thigh
        p.Tube({{2.05f, y, s * 0.42f}, {3.0f, y - 0.08f, s * 0.5f}}, {0.08f, 0.06f}, 0, 6);
        p.Ball({3.15f, y - 0.1f, s * 0.5f}, {0.22f, 0.08f, 0.12f}, 0, 8);  // foot
    }
}

BuiltModel LyingSkeleton() {
    Parts p({Bone()});
    Skeleton(p, -0.26f);
    return p.Done(Local(0.1f));
}

BuiltModel Crate01() {
    Parts p({Colour(150, 110, 66, 0.2f, 14), Colour(100, 72, 44, 0.2f, 14)});
    Crate(p, {}, {1.9f, 1.5f, 1.9f}, 0, 1);
    return p.Done(Local(0.015f));
}

}  // namespace

const std::vector<SceneryModel>& CandleRoomModels() {
    static const std::vector<SceneryModel> list = {
        {"envhrf.x", false, Base},
        {"envhr1f.x", false,
         [] {
             return Flagstones({kLeft, kMidZ}, {kMidX, kFar});
         }},
        {"envhr2f.x", false,
         [] {
             return Flagstones({kMidX, kMidZ}, {kRight, kFar});
         }},
        {"envhr3f.x", false,
         [] {
             return Flagstones({kLeft, kNear}, {kMidX, kMidZ});
         }},
        {"envhr4f.x", false,
         [] {
             return Flagstones({kMidX, kNear}, {kRight, kMidZ});
         }},
        {"envhr1w.x", true,
         [] {
             return Walls({{kLeft, kMidZ}, {kLeft, kFar}, {kMidX, kFar}});
         }},
        {"envhr2w.x", true,
         [] {
             return Walls({{kMidX, kFar}, {kRight, kFar}, {kRight, kMidZ}});
         }},
        {"envhr3w.x", true,
         [] {
             return Walls({{kMidX, kNear}, {kLeft, kNear}, {kLeft, kMidZ}});
         }},
        {"envhr4w.x", true,
         [] {
             return Walls({{kRight, kMidZ}, {kRight, kNear}, {kMidX, kNear}});
         }},
        {"door4.x", false, Door},
        {"cndlhold4.x", false, Candelabrum},
        {"sack.x", false, Sack},
        {"barril.x", false, Barril},
        {"skelett.x", false, LyingSkeleton},
        {"skelett2.x", false, LyingSkeleton},
        {"crate01.x", false, Crate01},
    };
    return list;
}

}  // namespace scenery
