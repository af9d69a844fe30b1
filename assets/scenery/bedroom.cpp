// Environment 3, the bedroom: designed in the room's frame (origin (7, 0,
// 5), turned by -0.4 like the shell and the floor), sandstone walls at x
// -20.5 and 27, z -44.5 and 10.4 with a stone floor at y -3.9, a door in
// the right wall and a window in the left; the furniture in its own rows'
// frames (scale 2.2, front toward -z): chairs, a bookcase, a chest of
// drawers with an oil lamp, a painting, a rug, a long-case clock, a dresser
// with a candle and a bed.
#include "assets/scenery/catalog.h"

#include <cmath>

namespace scenery {

namespace {

using assets::Profile;
using assets::Vec2;
using assets::Vec3;

// Height that the shell and the door measure from. The clock, by contrast, counts from its own
// foot.
constexpr float kFloor = -3.9f;
constexpr float kLeft = -20.5f, kRight = 27, kNear = -44.5f, kFar = 10.4f, kTop = 24;
// Design frame of the shell, the door and the window: each hands it to Done beside the model's own
// frame, so their coordinates read directly against the bounds above. Its scale stays 1, while the
// shell's own frame shares the origin and turn but scales by 0.5, 0.7 and 0.7.
const Frame kRoom{{7, 0, 5}, {1, 1, 1}, {0, -0.4f, 0}};

assets::XMaterial Oak() {
    return Colour(150, 100, 58, 0.4f, 36);
}
assets::XMaterial Brass() {
    return Colour(200, 168, 86, 0.85f, 60);
}
BuiltModel Shell() {
    Parts p({Textured("wall0.jpg", 0.15f, 12)});
    // The walls start at y -4.0, a little under the floor plane at -3.95, so no slit opens where
    // they meet. The corners run left-near, left-far, right-far, right-near, the same way round as
    // the candle room's wall lists; keep that direction when changing them.
    p.Add(InwardWalls({{kLeft, kNear}, {kLeft, kFar}, {kRight, kFar}, {kRight, kNear}},
                      kFloor - 0.1f, kTop, 10),
          0);
    // Lies 0.05 below kFloor, so it does not share a plane with anything placed exactly at -3.9.
    p.Add(FlatInward({kLeft, kNear}, {kRight, kFar}, kFloor - 0.05f, true, 10), 0);
    return p.Done({{7, 0, 5}, {0.5f, 0.7f, 0.7f}, {0, -0.4f, 0}}, kRoom);
}

BuiltModel RoomDoor() {  // in the right wall, facing -x
    Parts p({Colour(110, 74, 44, 0.3f, 24), Colour(60, 58, 56, 0.7f, 50)});
    // Here z is the middle of the doorway and w half its width, but h is the full height: the
    // opening runs from z -31.2 to -22.8 and from y -3.9 to 11.1. The depth of the door goes
    // inward from the wall, toward smaller x.
    const float x = kRight, z = -27, w = 4.2f, h = 15;
    p.Box({x - 0.9f, kFloor, z - w - 1}, {x, kFloor + h + 1, z - w}, 0.2f, 0);
    p.Box({x - 0.9f, kFloor, z + w}, {x, kFloor + h + 1, z + w + 1}, 0.2f, 0);
    p.Box({x - 0.9f, kFloor + h, z - w}, {x, kFloor + h + 1, z + w}, 0.2f, 0);
    // Planks with two iron straps and a ring handle.
    for (int k = 0; k < 5; ++k) {
        // Five planks share the 8.4 width, 1.68 each, and lose 0.03 on either side, which leaves a
        // visible 0.06 joint. The first runs from z -31.17 to -29.55.
        const float z0 = z - w + float(k) * (2 * w / 5);
        p.Box({x - 0.5f, kFloor, z0 + 0.03f}, {x - 0.05f, kFloor + h, z0 + 2 * w / 5 - 0.03f},
              0.12f, 0);
    }
    for (float y : {3.0f, 11.5f})
        p.Box({x - 0.65f, kFloor + y, z - w + 0.3f}, {x - 0.45f, kFloor + y + 0.6f, z + w - 0.3f},
              0.08f, 1);
    // A ring handle standing on the door's face.
    assets::Mesh torus = Parts::TorusMesh(0.45f, 0.08f, 16, 6);
    // Turn before moving: the ring is still at the origin here, so the quarter turn only tips it
    // upright. Turned after the translation, it would swing away from the door.
    assets::RotateZ(torus, 1.5707963f);
    assets::Translate(torus, {x - 0.7f, kFloor + 7, z + w - 1.2f});
    p.Add(std::move(torus), 1);
    return p.Done({{36, -4, -12}, {1, 1.2f, 1}, {0, -0.4f, 0}}, kRoom);
}

BuiltModel Window() {  // in the left wall, facing +x, lit like daylight
    assets::XMaterial glass = Colour(170, 200, 230, 0.9f, 80);
    // The shell's walls are built without an opening, so there is nothing to see through here; the
    // pane's own glow stands in for the daylight.
    glass.emissive = {0.4f, 0.46f, 0.55f};
    Parts p({Colour(236, 230, 214, 0.3f, 24), glass});
    // Unlike in the door, both w and h are half sizes round the centre (z, y): the pane spans z
    // -7.2 to 1.8 and y 3 to 15.
    const float x = kLeft, z = -2.7f, y = 9, w = 4.5f, h = 6;
    p.Box({x, y - h - 0.8f, z - w - 0.8f}, {x + 1.3f, y - h, z + w + 0.8f}, 0.2f, 0);  // sill
    p.Box({x, y + h, z - w - 0.8f}, {x + 0.7f, y + h + 0.8f, z + w + 0.8f}, 0.2f, 0);
    p.Box({x, y - h, z - w - 0.8f}, {x + 0.7f, y + h, z - w}, 0.2f, 0);
    p.Box({x, y - h, z + w}, {x + 0.7f, y + h, z + w + 0.8f}, 0.2f, 0);
    p.Box({x + 0.1f, y - h, z - 0.2f}, {x + 0.5f, y + h, z + 0.2f}, 0.08f, 0);
    p.Box({x + 0.1f, y - 0.2f, z - w}, {x + 0.5f, y + 0.2f, z + w}, 0.08f, 0);
    // The pane starts 0.02 in front of the wall to keep the two surfaces apart, and ends at x +
    // 0.1, where the glazing bars begin.
    p.Box({x + 0.02f, y - h, z - w}, {x + 0.1f, y + h, z + w}, 0.02f, 1);
    // The model's own turn of 2.7 is nearly a half turn from the room's -0.4, yet the boxes above
    // stay in room coordinates because kRoom is passed as their frame.
    return p.Done({{-9.8f, 9, -5}, {1, 0.6f, 0.6f}, {0, 2.7f, 0}}, kRoom);
}

BuiltModel Chair() {  // turned legs, a seat and a back of slats, feet at y 0.1
    Parts p({Oak(), Colour(120, 50, 40, 0.1f, 8)});
    const float f = 0.1f, seat = f + 4.2f;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            // The back legs (positive z) run on up to 9.5 and serve as posts for the slats; the
            // front ones stop at the seat, 4.3.
            const float top = sz > 0 ? seat + 5.2f : seat;
            p.Turned(Profile()
                         .Corner(0, f)
                         .Round(0.26f, f, 0.05f)
                         .Smooth(0.2f, f + 1.2f)
                         .Round(0.3f, f + 2.0f, 0.08f)
                         .Smooth(0.2f, f + 2.6f)
                         .Corner(0.22f, top)
                         .Corner(0, top),
                     {sx * 1.7f, 0, sz * 1.6f}, 0, 12);
        }
    p.Box({-2.1f, seat, -2.0f}, {2.1f, seat + 0.45f, 2.0f}, 0.15f, 0);
    // Starts 0.01 inside the seat board, so no gap or shared plane shows between them.
    p.Box({-1.8f, seat + 0.44f, -1.8f}, {1.8f, seat + 0.75f, 1.5f}, 0.25f, 1);  // cushion
    // The slats are centred on z 1.6, the line of the back legs, and end inside the posts.
    for (float y : {seat + 2.2f, seat + 3.6f, seat + 4.8f})
        p.Box({-1.6f, y, 1.45f}, {1.6f, y + 0.6f, 1.75f}, 0.1f, 0);
    for (float sx : {-1.0f, 1.0f})
        p.Box({sx * 1.7f - 0.2f, f + 1.5f, -1.5f}, {sx * 1.7f + 0.2f, f + 1.8f, 1.5f}, 0.06f, 0);
    return p.Done(Local(2.2f));
}

BuiltModel Bookcase() {  // front at z 0, back at z 3, foot 0.6 above the row
    Parts p({Colour(110, 70, 40, 0.35f, 30), Colour(130, 40, 36), Colour(40, 70, 110),
             Colour(60, 96, 54), Colour(180, 150, 96)});
    const float y0 = 0.6f, w = 4.5f, top = y0 + 14;
    p.Box({-w, y0, 0}, {-w + 0.5f, top, 3}, 0.12f, 0);
    p.Box({w - 0.5f, y0, 0}, {w, top, 3}, 0.12f, 0);
    p.Box({-w + 0.4f, y0, 2.7f}, {w - 0.4f, top, 3}, 0.05f, 0);
    p.Box({-w - 0.3f, top, -0.3f}, {w + 0.3f, top + 0.6f, 3}, 0.2f, 0);  // cornice
    int book = 0;
    for (int k = 0; k < 5; ++k) {
        const float y = y0 + float(k) * 2.8f;
        p.Box({-w + 0.45f, y, 0.1f}, {w - 0.45f, y + 0.4f, 2.75f}, 0.08f, 0);
        // The fifth board, at y 11.8, carries no books.
        if (k == 4) break;
        float x = -w + 0.6f;
        while (x < w - 1.0f) {
            // Unsigned multiplication wraps, giving a scattered but repeatable number, so the
            // shelves look the same on each build. The counter runs on from shelf to shelf to keep
            // the rows from repeating. Book 0 gives 0; book 1 gives 40503, hence thickness 0.51,
            // height 2.02 and material 4.
            const unsigned h = unsigned(book * 2654435761u) >> 16;
            // The tallest book is 2.16, which with the 0.4 board stays below the 2.8 shelf pitch.
            // The last one starts before x 3.5 and is at most 0.51 thick, so it ends about at the
            // side's inner face, x 4.0.
            const float t = 0.3f + float(h % 4) * 0.07f, hb = 1.6f + float(h % 5) * 0.14f;
            p.Box({x, y + 0.4f, 0.4f + float(h % 3) * 0.1f}, {x + t, y + 0.4f + hb, 2.6f}, 0.05f,
                  1 + std::uint32_t(h % 4));
            x += t + 0.03f;
            ++book;
        }
    }
    return p.Done(Local(2.2f));
}

BuiltModel
ChestOfDrawers() {  // four drawers and an open oil lamp whose wick burns at (0.94, 6.5, 0.12)
    assets::XMaterial wick = Colour(40, 30, 24, 0.1f, 8);
    wick.emissive = {0.6f, 0.3f, 0.1f};
    Parts p({Colour(120, 76, 42, 0.45f, 40), Brass(), wick});
    const float y0 = 0.1f, top = y0 + 4.6f;
    p.Box({-3, y0 + 0.4f, -1.3f}, {3, top, 1.5f}, 0.15f, 0);
    p.Box({-3.2f, top, -1.5f}, {3.2f, top + 0.3f, 1.6f}, 0.12f, 0);
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            p.Turned(Profile()
                         .Corner(0, y0)
                         .Round(0.25f, y0, 0.05f)
                         .Smooth(0.35f, y0 + 0.45f)
                         .Corner(0, y0 + 0.5f),
                     {sx * 2.6f, 0, sz * 1.1f}, 0, 12);
    for (int d = 0; d < 4; ++d) {
        // Fronts are 0.9 high at a pitch of 1.0, leaving a 0.1 gap; the top one ends at 4.55,
        // under the body's top at 4.7.
        const float y = y0 + 0.55f + float(d) * 1.0f;
        p.Box({-2.8f, y, -1.45f}, {2.8f, y + 0.9f, -1.25f}, 0.06f, 0);
        for (float sx : {-1.4f, 1.4f}) p.Ball({sx, y + 0.45f, -1.55f}, {0.13f, 0.13f, 0.13f}, 1, 8);
    }
    // The lamp's foot rests on the top board at y 5.0, and the wick ends 1.52 above it, at 6.52.
    // Changing the chest's height or this point moves the wick away from the flame position given
    // above.
    const Vec3 lamp{0.94f, top + 0.3f, 0.12f};
    p.Turned(Profile()
                 .Corner(0, 0)
                 .Round(0.6f, 0, 0.05f)
                 .Smooth(0.25f, 0.3f)
                 .Smooth(0.55f, 0.9f)
                 .Round(0.25f, 1.3f, 0.05f)
                 .Corner(0, 1.3f),
             lamp, 1, 20);
    // The burner's collar and the wick, open, so that the flame shows.
    p.Turned(Profile()
                 .Corner(0, 1.25f)
                 .Round(0.26f, 1.25f, 0.04f)
                 .Round(0.26f, 1.42f, 0.04f)
                 .Corner(0.12f, 1.42f)
                 .Corner(0, 1.42f),
             lamp, 1, 16);
    // Begins 0.02 inside the collar and stands 0.1 clear of it.
    p.Turned(Profile().Corner(0, 1.4f).Corner(0.05f, 1.4f).Round(0.05f, 1.52f, 0.02f).Corner(
                 0, 1.52f),
             lamp, 2, 8);
    return p.Done(Local(2.2f));
}

BuiltModel Painting() {  // back toward +z
    Parts p({Colour(170, 130, 60, 0.7f, 50), Colour(120, 80, 60, 0.1f, 8),
             Colour(60, 50, 40, 0.1f, 8)});
    // Half sizes again, with the origin at the picture's centre. The top and bottom rails take the
    // full width and the uprights fit between them, so the corners do not overlap.
    const float w = 1.6f, h = 1.2f, z0 = 0.2f, z1 = 0.45f, f = 0.22f;
    p.Box({-w, -h, z0}, {w, -h + f, z1}, 0.07f, 0);
    p.Box({-w, h - f, z0}, {w, h, z1}, 0.07f, 0);
    p.Box({-w, -h + f, z0}, {-w + f, h - f, z1}, 0.07f, 0);
    p.Box({w - f, -h + f, z0}, {w, h - f, z1}, 0.07f, 0);
    p.Box({-w + f, -h + f, z0 + 0.05f}, {w - f, h - f, z1 - 0.03f}, 0.02f, 1);
    p.Ball({0, 0.1f, z0 + 0.2f}, {0.4f, 0.55f, 0.08f}, 2, 12);  // a portrait's figure
    return p.Done(Local(2.2f));
}

BuiltModel Rug() {
    Parts p({Colour(130, 40, 40, 0.05f, 6), Colour(200, 160, 90, 0.05f, 6),
             Colour(40, 50, 90, 0.05f, 6)});
    // The three layers all start at y 0 but end at 0.04, 0.06 and 0.075; with equal tops the
    // colours would flicker through one another.
    p.Box({-3.4f, 0, -2.4f}, {3.4f, 0.04f, 2.4f}, 0.02f, 1);
    p.Box({-3.1f, 0, -2.1f}, {3.1f, 0.06f, 2.1f}, 0.02f, 0);
    p.Box({-1.6f, 0, -1.0f}, {1.6f, 0.075f, 1.0f}, 0.02f, 2);
    return p.Done(Local(2.2f));
}

BuiltModel Clock() {  // a long-case clock standing on the floor, origin 11.9 above it
    assets::XMaterial face = Colour(236, 228, 206, 0.3f, 20);
    Parts p({Colour(100, 56, 30, 0.5f, 40), face, Brass()});
    // The foot's height below the origin; the parts are stacked upward from it, so the cornice
    // ends at y 0.2, just above the origin.
    const float f = -11.9f;
    p.Box({-1.4f, f, -1.0f}, {1.4f, f + 2.2f, 1.2f}, 0.15f, 0);           // plinth
    p.Box({-1.0f, f + 2.2f, -0.7f}, {1.0f, f + 8.6f, 1.0f}, 0.12f, 0);    // trunk
    p.Box({-0.6f, f + 3.4f, -0.8f}, {0.6f, f + 7.8f, -0.6f}, 0.08f, 0);   // door
    p.Box({-1.3f, f + 8.6f, -0.9f}, {1.3f, f + 11.6f, 1.1f}, 0.15f, 0);   // hood
    p.Box({-1.5f, f + 11.6f, -1.1f}, {1.5f, f + 12.1f, 1.2f}, 0.15f, 0);  // cornice
    for (float sx : {-0.9f, 0.0f, 0.9f}) p.Ball({sx, f + 12.35f, 0}, {0.2f, 0.3f, 0.2f}, 2, 8);
    assets::Mesh dial = Parts::Lathe(
        Profile().Corner(0, 0).Round(1.0f, 0, 0.05f).Round(1.0f, 0.15f, 0.05f).Corner(0, 0.15f),
        32);
    // The disc is made lying flat; this turns its upper face toward -z, the front. After the move
    // its back sits 0.02 inside the hood and its face lies at z -1.03, exactly where the hands
    // begin, so the three depths must change together.
    assets::RotateX(dial, -1.5707963f);
    assets::Translate(dial, {0, f + 10.1f, -0.88f});
    p.Add(std::move(dial), 1);
    p.Box({-0.04f, f + 10.1f, -1.1f}, {0.04f, f + 10.85f, -1.03f}, 0.01f, 2);  // hands
    p.Box({-0.04f, f + 9.65f, -1.1f}, {0.5f, f + 10.15f, -1.03f}, 0.01f, 2);
    return p.Done(Local(2.2f));
}

BuiltModel Dresser() {  // a dresser with a mirror and a candle burning at (1.93, 8.4, 0.14)
    assets::XMaterial mirror = Colour(190, 200, 210, 1, 120);
    Parts p({Colour(120, 76, 42, 0.45f, 40), Brass(), mirror, Colour(240, 232, 210, 0.2f, 10)});
    p.Box({-3.6f, 0.5f, -1.3f}, {3.6f, 3.6f, 1.5f}, 0.15f, 0);
    p.Box({-3.8f, 3.6f, -1.5f}, {3.8f, 3.9f, 1.6f}, 0.12f, 0);
    for (float sx : {-1.0f, 1.0f}) {
        p.Box({sx * 3.3f - 0.25f, 0, -1.2f}, {sx * 3.3f + 0.25f, 0.55f, -0.7f}, 0.08f, 0);
        p.Box({sx * 3.3f - 0.25f, 0, 0.9f}, {sx * 3.3f + 0.25f, 0.55f, 1.4f}, 0.08f, 0);
        for (int d = 0; d < 2; ++d) {
            const float y = 0.7f + float(d) * 1.45f;
            // The choice by side keeps the smaller x first in both halves and leaves 0.2 between
            // the drawers; the knob at 1.75 is the middle of 0.1 to 3.4.
            p.Box({sx > 0 ? 0.1f : -3.4f, y, -1.45f}, {sx > 0 ? 3.4f : -0.1f, y + 1.3f, -1.25f},
                  0.06f, 0);
            p.Ball({sx * 1.75f, y + 0.65f, -1.55f}, {0.13f, 0.13f, 0.13f}, 1, 8);
        }
    }
    p.Box({-2.4f, 3.9f, 1.0f}, {2.4f, 8.6f, 1.4f}, 0.2f, 0);  // mirror frame
    p.Box({-2.0f, 4.3f, 0.9f}, {2.0f, 8.2f, 1.05f}, 0.03f, 2);
    // Stands on the top board at y 3.9. The wax ends 4.35 higher, at 8.25, just under the flame
    // position of 8.4, so this point, the candle's length and that position belong together.
    const Vec3 c{1.93f, 3.9f, 0.14f};
    p.Turned(Profile()
                 .Corner(0, 0)
                 .Round(0.5f, 0, 0.05f)
                 .Round(0.5f, 0.1f, 0.03f)
                 .Smooth(0.12f, 0.3f)
                 .Smooth(0.09f, 1.2f)
                 .Round(0.22f, 1.3f, 0.03f)
                 .Corner(0, 1.35f),
             c, 1, 16);
    p.Turned(
        Profile().Corner(0, 1.3f).Corner(0.13f, 1.3f).Round(0.13f, 4.3f, 0.05f).Corner(0, 4.35f), c,
        3, 16);
    return p.Done(Local(2.2f));
}

BuiltModel Bed() {  // headboard toward +z, 14 long
    Parts p({Colour(110, 70, 40, 0.4f, 36), Colour(236, 232, 220, 0.05f, 6),
             Colour(120, 44, 50, 0.05f, 6)});
    p.Box({-4, 0, 6.4f}, {4, 8.5f, 7.2f}, 0.3f, 0);    // headboard
    p.Box({-4, 0, -7.2f}, {4, 4.4f, -6.5f}, 0.3f, 0);  // footboard
    for (float sx : {-1.0f, 1.0f}) {
        p.Box({sx * 3.8f - 0.3f, 1.1f, -6.6f}, {sx * 3.8f + 0.3f, 2.3f, 6.5f}, 0.12f, 0);  // rails
        // These are the middles of the footboard and the headboard. The head posts are taller to
        // rise past their board, and the closing arc ends on the axis (at 10.0 and 5.8), so the
        // profile needs no last corner.
        for (float z : {-6.85f, 6.8f})
            p.Turned(Profile()
                         .Corner(0, 0)
                         .Round(0.5f, 0, 0.08f)
                         .Smooth(0.38f, 2)
                         .Round(0.45f, z > 0 ? 9.2f : 5.0f, 0.1f)
                         .Arc(0, z > 0 ? 9.5f : 5.3f, 0.5f, 0, 90),
                     {sx * 4, 0, z}, 0, 16);
    }
    p.Box({-3.6f, 2.2f, -6.4f}, {3.6f, 3.6f, 6.3f}, 0.5f, 1);  // mattress
    // Slightly wider than the mattress so that it hangs over the sides; it stops at z 2.5 to leave
    // the pillow end bare.
    p.Box({-3.7f, 3.2f, -6.5f}, {3.7f, 3.9f, 2.5f}, 0.4f, 2);  // cover
    for (float sx : {-1.7f, 1.7f}) p.Ball({sx, 4.0f, 4.9f}, {1.5f, 0.55f, 1.0f}, 1, 16);  // pillows
    return p.Done(Local(2.2f));
}

}  // namespace

const std::vector<SceneryModel>& BedroomModels() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. Entries hold the builder functions uncalled: making the list creates no
    // geometry. The flag is true for the shell alone.
    static const std::vector<SceneryModel> list = {
        {"room1a.x", true, Shell},       {"room1ad.x", false, RoomDoor},
        {"room3w.x", false, Window},     {"chair2.x", false, Chair},
        {"bookcase.x", false, Bookcase}, {"chest3.x", false, ChestOfDrawers},
        {"painting.x", false, Painting}, {"rug.x", false, Rug},
        {"clock.x", false, Clock},       {"dresser.x", false, Dresser},
        {"bed.x", false, Bed},
    };
    return list;
}

}  // namespace scenery
