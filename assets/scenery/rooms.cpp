/*
 * Builds a furnished room in world coordinates and offers its models through one static list of
 * file names and builder callbacks. A callback passes its name to a dispatcher, which runs the
 * matching builder. A builder typically fills a Parts with boxes and turned profiles, picks
 * materials by their index in the list given to Parts, and ends with Done and a placement frame;
 * the walls alone fill a mesh by hand. The pieces share no geometry, only the floor height, room
 * bounds and frames, so they fit together just as long as their coordinates agree.
 */
#include "assets/scenery/rooms.h"

#include "assets/common/builders.h"
#include "assets/common/profile.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace scenery {

namespace {

using assets::Mesh;
using assets::Vec3;
using assets::XMaterial;

// Floor, door, shelves, rug and most furniture measure from this height and move with it. The
// windows, pictures, candlestick, side table and floor lamp have their heights written out in
// numbers and would stay behind.
constexpr float kFloor = -6.4f;  // the scene's floor (world y)
// kRoomX is half the width, while near and far are z positions: the room is 68 wide, 66 deep and
// 24.4 high, with its middle at z = 1.
constexpr float kRoomX = 34, kRoomNear = -32, kRoomFar = 34, kRoomTop = 18;

// Must agree with the scene's placement. A wall designed at x = 34 is stored at 34 / 0.7, about
// 48.57, and the scene's scale brings it back to 34.
constexpr Frame kRoomFrame{{0, 0, 0}, {0.7f, 0.7f, 0.7f}};
constexpr Frame kTableFrame{{-0.55f, 0.62f, -0.28f}, {0.052f, 0.052f, 0.052f}};

// A picture on a wall: a moulded frame round a canvas, its back at the
// wall. `normal` is the way it faces (x or z axis, sign).
void Picture(Parts& p, Vec3 centre, float w, float h, int axis, float sign) {
    // With axis 0 the wall's normal is x, so `a` runs along z; otherwise the normal is z and `a`
    // runs along x. A sign of -1 makes depth grow toward the negative side.
    auto at = [&](float a, float y, float d) {  // along the wall, up, out of it
        return axis == 0 ? Vec3{centre.x + sign * d, centre.y + y, centre.z + a}
                         : Vec3{centre.x + a, centre.y + y, centre.z + sign * d};
    };
    // A negative sign swaps the two depths: on the right-hand wall, depths 0 and 0.35 give x =
    // 33.98 and 33.63. The corners are therefore sorted per axis to give Box its low corner first.
    auto box = [&](float a0, float y0, float d0, float a1, float y1, float d1, float bevel,
                   std::uint32_t m) {
        const Vec3 u = at(a0, y0, d0), v = at(a1, y1, d1);
        p.Box({std::min(u.x, v.x), std::min(u.y, v.y), std::min(u.z, v.z)},
              {std::max(u.x, v.x), std::max(u.y, v.y), std::max(u.z, v.z)}, bevel, m);
    };
    // w and h are outer sizes and the rails are f wide, so both must exceed 1 for a canvas to
    // remain. The bottom and top rails take the full width; the side rails fit between them
    // without overlap.
    const float f = 0.5f;
    box(-w / 2, -h / 2, 0, w / 2, -h / 2 + f, 0.35f, 0.12f, 0);
    box(-w / 2, h / 2 - f, 0, w / 2, h / 2, 0.35f, 0.12f, 0);
    box(-w / 2, -h / 2 + f, 0, -w / 2 + f, h / 2 - f, 0.35f, 0.12f, 0);
    box(w / 2 - f, -h / 2 + f, 0, w / 2, h / 2 - f, 0.35f, 0.12f, 0);
    // The canvas fills the opening and stops at depth 0.15, which leaves it 0.2 behind the frame's
    // front. A 9 by 6.5 picture shows 8 by 5.5 of canvas.
    box(-w / 2 + f, -h / 2 + f, 0.02f, w / 2 - f, h / 2 - f, 0.15f, 0.04f, 1);
}

BuiltModel Shell() {
    // Four walls looking inward, open above; u along each wall, v down.
    BuiltModel out;
    out.materials = {Colour(255, 255, 255, 0.1f, 8)};
    out.materials[0].texture = "room1wall.jpg";
    Mesh& m = out.mesh;
    // The order matters: each wall runs from one corner to the next, and both the inward normal
    // and the triangle winding are derived from that direction.
    const Vec3 corners[4] = {{-kRoomX, 0, kRoomNear},
                             {-kRoomX, 0, kRoomFar},
                             {kRoomX, 0, kRoomFar},
                             {kRoomX, 0, kRoomNear}};
    const int rows = 4;
    for (int w = 0; w < 4; ++w) {
        const Vec3 a = corners[w], b = corners[(w + 1) % 4];
        const float length = assets::Length(b - a);
        // One column per full 8 units, so walls of 66 and 68 both get 8. The max keeps a wall
        // shorter than 8 from ending up with no columns.
        const int cols = std::max(1, int(length / 8));
        const Vec3 along = (b - a) * (1 / length);
        // The first wall runs along +z and gets normal +x; the second runs along +x and gets -z.
        // Reversing the corners would turn the normals outward.
        const Vec3 inward{along.z, 0, -along.x};  // walls run clockwise seen from above
        // Walls share no vertices, since each corner needs a separate normal and u for either
        // wall. This offset makes the indices below start at the current wall's own vertices.
        const std::uint32_t first = std::uint32_t(m.positions.size());
        for (int i = 0; i <= cols; ++i)
            for (int j = 0; j <= rows; ++j) {
                const float t = float(i) / cols, y = kFloor + (kRoomTop - kFloor) * j / rows;
                Vec3 p = a + (b - a) * t;
                p.y = y;
                // The texture repeats every 12 world units. u restarts at 0 on each wall, and v
                // runs from 0 at the top to about 2.03 at the floor.
                m.AddVertex(p, inward, {t * length / 12, (kRoomTop - y) / 12});
            }
        for (int i = 0; i < cols; ++i)
            for (int j = 0; j < rows; ++j) {
                // Vertices were added column by column, so the next one up is +1 and the next one
                // along is +5 (rows + 1).
                const std::uint32_t v00 = first + std::uint32_t(i * (rows + 1) + j);
                const std::uint32_t v10 = v00 + rows + 1, v01 = v00 + 1, v11 = v10 + 1;
                // Both triangles wind so that the cross product of their first two edges points
                // into the room, in line with the stored normal.
                m.AddTriangle(v00, v01, v10);
                m.AddTriangle(v10, v01, v11);
            }
    }
    out.faceMaterial.assign(m.triangles.size(), 0);
    // This mesh bypasses Parts and its Done, so the change to model units happens here. One factor
    // is enough because the room's frame is uniform and sits at the origin; the texture
    // coordinates were already set in world units.
    assets::Scale(m, 1 / kRoomFrame.scale.x);
    return out;
}

BuiltModel Floor() {
    // Oak boards along z, each with bevelled edges, their tops at the floor.
    Parts p({Colour(150, 104, 62, 0.35f, 30), Colour(128, 86, 50, 0.35f, 30)});
    const int boards = 17;
    // 68 / 17 makes each board 4 wide; the 0.02 taken off either side leaves a seam of 0.04.
    const float w = 2 * kRoomX / boards;
    for (int k = 0; k < boards; ++k) {
        const float x0 = -kRoomX + k * w;
        // Butt joints staggered from board to board.
        const float joint = kRoomNear + 12 + float((k * 7) % 5) * 9;
        p.Box({x0 + 0.02f, kFloor - 1, kRoomNear}, {x0 + w - 0.02f, kFloor, joint - 0.03f}, 0.15f,
              std::uint32_t(k % 2));
        p.Box({x0 + 0.02f, kFloor - 1, joint + 0.03f}, {x0 + w - 0.02f, kFloor, kRoomFar}, 0.15f,
              std::uint32_t((k + 1) % 2));
    }
    return p.Done(kRoomFrame);
}

BuiltModel Door() {
    // A panelled door with its casing in the right-hand wall, near the back.
    Parts p({Colour(226, 220, 206, 0.3f, 24), Colour(196, 160, 70, 0.8f, 60)});
    // The wall behind has no opening: the door stands against its inner face. The depths form
    // steps, with the casing out to 0.8, the panels to 0.6 and the leaf to 0.4.
    const float x = kRoomX, z = 20, y0 = kFloor, h = 16, w = 8;
    p.Box({x - 0.8f, y0, z - w / 2 - 1}, {x, y0 + h + 1, z - w / 2}, 0.2f, 0);  // casing
    p.Box({x - 0.8f, y0, z + w / 2}, {x, y0 + h + 1, z + w / 2 + 1}, 0.2f, 0);
    p.Box({x - 0.8f, y0 + h, z - w / 2}, {x, y0 + h + 1, z + w / 2}, 0.2f, 0);
    p.Box({x - 0.4f, y0, z - w / 2}, {x, y0 + h, z + w / 2}, 0.1f, 0);  // leaf
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {  // raised panels
            // The panels are 2.8 wide and start at z = 16.8 and 20.4, which leaves 0.8 of leaf at
            // either edge and between them.
            const float pz = z - w / 2 + 0.8f + col * (w / 2 - 0.4f);
            const float py = y0 + 1.2f + row * (h / 2 - 0.2f);
            // The panel's back goes 0.01 into the leaf, so no gap shows and the two faces do not
            // coincide.
            p.Box({x - 0.6f, py, pz}, {x - 0.39f, py + h / 2 - 2.2f, pz + w / 2 - 1.2f}, 0.15f, 0);
        }
    // A brass knob on the leaf's face, turned about x.
    Mesh knob = Parts::Lathe(assets::Profile()
                                 .Corner(0, 0)
                                 .Round(0.3f, 0, 0.08f)
                                 .Smooth(0.12f, 0.3f)
                                 .Arc(0, 0.6f, 0.32f, -70, 90),
                             16);
    // The lathe turns about y, so a quarter turn lays the knob's axis along x. It comes before the
    // translation, while the knob is still at the origin; afterwards it would swing the knob away
    // from the door.
    assets::RotateZ(knob, 1.5707963f);
    assets::Translate(knob, {x - 0.4f, y0 + 7, z - w / 2 + 1});
    p.Add(std::move(knob), 1);
    return p.Done(kRoomFrame);
}

BuiltModel Windows() {
    // Two sash windows in the back wall: casing, sill, glazing bars and a
    // pale pane that glows a little, like daylight.
    XMaterial glass = Colour(170, 200, 230, 0.9f, 80);
    glass.emissive = {0.35f, 0.42f, 0.5f};
    Parts p({Colour(236, 232, 222, 0.3f, 24), glass});
    // The shell is unbroken here too, so all parts stand in front of the wall: the sill reaches
    // out 1.2, the casing 0.6 and the bars 0.45.
    const float z = kRoomFar, w = 10, y0 = -0.5f, h = 13;
    for (float cx : {-20.0f, 20.0f}) {
        p.Box({cx - w / 2 - 0.8f, y0 - 0.8f, z - 1.2f}, {cx + w / 2 + 0.8f, y0, z}, 0.2f,
              0);  // sill
        p.Box({cx - w / 2 - 0.8f, y0 + h, z - 0.6f}, {cx + w / 2 + 0.8f, y0 + h + 0.8f, z}, 0.2f,
              0);
        p.Box({cx - w / 2 - 0.8f, y0, z - 0.6f}, {cx - w / 2, y0 + h, z}, 0.2f, 0);
        p.Box({cx + w / 2, y0, z - 0.6f}, {cx + w / 2 + 0.8f, y0 + h, z}, 0.2f, 0);
        p.Box({cx - 0.2f, y0, z - 0.45f}, {cx + 0.2f, y0 + h, z - 0.1f}, 0.08f, 0);  // bars
        for (float f : {0.33f, 0.66f})
            p.Box({cx - w / 2, y0 + h * f - 0.2f, z - 0.45f},
                  {cx + w / 2, y0 + h * f + 0.2f, z - 0.1f}, 0.08f, 0);
        // The pane's back stays 0.02 clear of the wall, and its front meets the backs of the bars.
        p.Box({cx - w / 2, y0, z - 0.1f}, {cx + w / 2, y0 + h, z - 0.02f}, 0.02f, 1);  // pane
    }
    return p.Done(kRoomFrame);
}

BuiltModel Shelves() {
    // Open shelves along the left wall: two uprights, plinth, five boards
    // and rows of books in several colours.
    Parts p({Colour(120, 78, 44, 0.3f, 24), Colour(130, 40, 36), Colour(40, 70, 110),
             Colour(60, 96, 54), Colour(180, 150, 96)});
    const float x = -kRoomX, z0 = 8, z1 = 26, depth = 3.2f, top = 12;
    p.Box({x, kFloor, z0}, {x + depth, top, z0 + 0.6f}, 0.15f, 0);
    p.Box({x, kFloor, z1 - 0.6f}, {x + depth, top, z1}, 0.15f, 0);
    p.Box({x, kFloor, z0 + 0.6f}, {x + depth - 0.2f, kFloor + 1, z1 - 0.6f}, 0.1f, 0);
    int book = 0;
    for (int k = 0; k < 5; ++k) {
        const float y = kFloor + 1 + k * 3.6f;
        p.Box({x, y, z0 + 0.6f}, {x + depth, y + 0.4f, z1 - 0.6f}, 0.12f, 0);
        // The uprights end 2.6 above the top board, less than the tallest book, and that board
        // stays empty.
        if (k == 4) break;
        float zb = z0 + 0.8f;
        // A book starts before z = 24.4 and is at most 0.67 thick, so the last one ends before the
        // upright's inner face at 25.4.
        while (zb < z1 - 1.6f) {
            // The unsigned product wraps and its upper 16 bits vary the books identically in every
            // run. Book 1 gives 40503: 0.59 thick, 2.35 high, material 4. The tallest possible
            // book is 3.1, just under the 3.2 between boards; a larger range would push books
            // through the board above.
            const unsigned hsh = unsigned(book * 2654435761u) >> 16;
            const float t = 0.35f + float(hsh % 5) * 0.08f, hb = 2.2f + float(hsh % 7) * 0.15f;
            p.Box({x + 0.3f, y + 0.4f, zb},
                  {x + depth - 0.4f - float(hsh % 3) * 0.2f, y + 0.4f + hb, zb + t}, 0.06f,
                  1 + std::uint32_t(hsh % 4));
            zb += t + 0.04f;
            // The count carries on from shelf to shelf; restarting it would give all the shelves
            // the same row of books.
            ++book;
        }
    }
    return p.Done(kRoomFrame);
}

BuiltModel ShelfBack() {
    // The shelves' back board against the wall (normal mapped).
    Parts p({Colour(150, 112, 76, 0.2f, 16)});
    // Fits exactly between the uprights' inner faces, z 8.6 to 25.4, and up to their top at 12.
    // Its front at 0.3 is where the books' backs begin, so changes to the shelves must be repeated
    // here.
    p.Box({-kRoomX, kFloor, 8.6f}, {-kRoomX + 0.3f, 12, 25.4f}, 0.05f, 0);
    return p.Done(kRoomFrame);
}

// ---- Furniture in the table's frame ------------------------------------------------

Frame TableFrameMoved(Vec3 by, float yaw = 0) {
    // The offset is added in world units and is not multiplied by the 0.052 scale. It has to match
    // the scene's own placement, or the piece lands away from where it was designed.
    return {kTableFrame.position + by, kTableFrame.scale, {0, yaw, 0}};
}

BuiltModel Sideboard() {  // 12: between the windows
    Parts p({Colour(92, 56, 34, 0.45f, 40), Colour(200, 170, 90, 0.8f, 60)});
    const float x0 = -8, x1 = 8, z0 = 29.5f, z1 = 33.8f, y0 = kFloor + 0.9f, y1 = kFloor + 5.6f;
    p.Box({x0, y0, z0}, {x1, y1, z1}, 0.2f, 0);
    p.Box({x0 - 0.3f, y1, z0 - 0.3f}, {x1 + 0.3f, y1 + 0.4f, z1}, 0.15f, 0);  // top
    for (int d = 0; d < 3; ++d) {
        // Three fronts, each 4.93 wide with gaps of 0.2, start at x = -7.7; the last ends at 7.5.
        // They go 0.05 into the body so that no slit opens behind them.
        const float a = x0 + 0.3f + d * (x1 - x0 - 0.6f) / 3, b = a + (x1 - x0 - 0.6f) / 3 - 0.2f;
        p.Box({a, y0 + 0.4f, z0 - 0.15f}, {b, y1 - 0.4f, z0 + 0.05f}, 0.1f, 0);
        p.Box({b - 0.7f, y0 + 2.6f, z0 - 0.4f}, {b - 0.4f, y0 + 3.2f, z0 - 0.15f}, 0.08f, 1);
    }
    for (float lx : {x0 + 0.4f, x1 - 0.9f})
        for (float lz : {z0 + 0.3f, z1 - 0.8f})
            p.Box({lx, kFloor, lz}, {lx + 0.5f, y0, lz + 0.5f}, 0.1f, 0);
    return p.Done(kTableFrame);
}

void Seat(Parts& p, Vec3 c, bool arms, float back) {  // a chair or armchair round c (floor)
    // w and d are half sizes, so an armchair's seat measures 6.8 by 6.4. Heights come from kFloor;
    // c.y is not read.
    const float w = arms ? 3.4f : 2.2f, d = arms ? 3.2f : 2.2f, seat = arms ? 2.2f : 2.4f;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            p.Box({c.x + sx * (w - 0.5f) - 0.25f, kFloor, c.z + sz * (d - 0.5f) - 0.25f},
                  {c.x + sx * (w - 0.5f) + 0.25f, kFloor + seat, c.z + sz * (d - 0.5f) + 0.25f},
                  0.1f, 0);
    p.Box({c.x - w, kFloor + seat, c.z - d},
          {c.x + w, kFloor + seat + (arms ? 1.2f : 0.4f), c.z + d}, arms ? 0.5f : 0.15f, 1);
    // The back stands on the +z side, so the seat faces -z. `back` counts from the seat's
    // underside: 5.5 puts the armchair's top 7.7 above the floor.
    p.Box({c.x - w, kFloor + seat, c.z + d - (arms ? 1.0f : 0.4f)},
          {c.x + w, kFloor + seat + back, c.z + d}, arms ? 0.45f : 0.15f, 1);
    if (arms)
        for (float sx : {-1.0f, 1.0f})
            p.Box({c.x + sx * w - 0.6f, kFloor + seat, c.z - d},
                  {c.x + sx * w + 0.6f, kFloor + seat + 2.4f, c.z + d}, 0.5f, 1);
}

BuiltModel Armchair() {  // 13: right of the table, turned toward it by its cushions
    Parts p({Colour(70, 44, 28, 0.3f, 24), Colour(118, 48, 44, 0.15f, 10)});
    Seat(p, {18, kFloor, 14}, true, 5.5f);
    return p.Done(TableFrameMoved({6, -0.6f, 1}));
}

BuiltModel Stool() {  // 14: a footstool on the left
    Parts p({Colour(70, 44, 28, 0.3f, 24), Colour(118, 48, 44, 0.15f, 10)});
    p.Box({-18, kFloor + 1.2f, 12}, {-14, kFloor + 2.4f, 16}, 0.5f, 1);
    // The legs reach 0.1 into the cushion, whose underside is at 1.2.
    for (float sx : {-17.6f, -14.9f})
        for (float sz : {12.4f, 15.1f})
            p.Box({sx, kFloor, sz}, {sx + 0.5f, kFloor + 1.3f, sz + 0.5f}, 0.12f, 0);
    return p.Done(TableFrameMoved({-4, 0.6f, 3}));
}

BuiltModel Vase() {  // 15: on the sideboard
    Parts p({Colour(40, 90, 120, 0.9f, 70)});
    // The outline climbs the outside, turns over the lip at 2.6 and drops to an inner floor at
    // 1.9, leaving a shallow mouth. Its base at kFloor + 6 is the top of the sideboard, so the two
    // heights must change together.
    p.Turned(assets::Profile()
                 .Corner(0, 0)
                 .Round(0.55f, 0, 0.1f)
                 .Smooth(0.9f, 0.9f)
                 .Smooth(0.35f, 2.2f)
                 .Round(0.5f, 2.6f, 0.08f)
                 .Corner(0.4f, 2.6f)
                 .Corner(0.3f, 1.9f)
                 .Corner(0, 1.9f),
             {4, kFloor + 6.0f, 31.6f}, 0);
    return p.Done(kTableFrame);
}

BuiltModel WallPicture(Vec3 centre, float w, float h, int axis, float sign, XMaterial canvas) {
    Parts p({Colour(170, 130, 60, 0.7f, 50), canvas});
    Picture(p, centre, w, h, axis, sign);
    return p.Done(kTableFrame);
}

BuiltModel Rug() {  // 17: under the table
    Parts p({Colour(120, 36, 34, 0.05f, 6), Colour(190, 150, 90, 0.05f, 6)});
    p.Box({-15, kFloor, -13}, {14, kFloor + 0.12f, 13}, 0.05f, 1);
    // The inner field stands 0.04 above the larger box, which stays visible as a border 1 wide. At
    // equal heights the two surfaces would coincide.
    p.Box({-14, kFloor, -12}, {13, kFloor + 0.16f, 12}, 0.05f, 0);
    return p.Done(kTableFrame);
}

BuiltModel Chair() {  // 20: left front, turned by the scene
    // The colour is given twice because Seat uses material 0 for legs and 1 for the rest.
    Parts p({Colour(92, 56, 34, 0.35f, 30), Colour(92, 56, 34, 0.35f, 30)});
    Seat(p, {-17, kFloor, -6}, false, 6);
    return p.Done(TableFrameMoved({6, -0.8f, 1.3f}, 1));
}

BuiltModel Candlestick() {  // room11: behind the board on the table
    Parts p({Colour(200, 170, 90, 0.9f, 60), Colour(240, 232, 210, 0.2f, 10)});
    const float top = -0.298f;  // the table's top
    p.Turned(assets::Profile()
                 .Corner(0, 0)
                 .Round(0.5f, 0, 0.08f)
                 .Round(0.5f, 0.12f, 0.05f)
                 .Smooth(0.14f, 0.4f)
                 .Smooth(0.1f, 1.0f)
                 .Round(0.22f, 1.1f, 0.04f)
                 .Corner(0, 1.16f),
             {3, top, 7.5f}, 0);
    p.Turned(
        assets::Profile().Corner(0, 0).Corner(0.09f, 0).Round(0.09f, 0.7f, 0.04f).Corner(0, 0.74f),
        {3, top + 1.14f, 7.5f}, 1, 16);
    // The frame's origin lies about 1.5 above the candlestick's base, so the model's geometry is
    // not centred on its origin.
    return p.Done(Uniform({3, 1.2f, 7.5f}, 0.052f));
}

BuiltModel SideTable() {  // ctable: round, on a turned pedestal, right of the table
    Parts p({Colour(110, 70, 40, 0.45f, 40)});
    p.Turned(assets::Profile()
                 .Corner(0, 0)
                 .Round(1.6f, 0, 0.15f)
                 .Round(1.6f, 0.3f, 0.1f)
                 .Smooth(0.35f, 0.8f)
                 .Smooth(0.25f, 3.4f)
                 .Round(0.5f, 3.6f, 0.1f)
                 .Round(2.2f, 3.7f, 0.12f)
                 .Round(2.2f, 4.0f, 0.12f)
                 .Corner(0, 4.0f),
             {24.5f, -6.5f, -4.3f}, 0, 40);
    return p.Done(Uniform({24.5f, -6.5f, -4.3f}, 0.2f));
}

BuiltModel FloorLamp() {  // lamp6: a standard lamp with a fabric shade
    XMaterial shade = Colour(236, 214, 170, 0.05f, 6);
    shade.emissive = {0.35f, 0.3f, 0.2f};
    Parts p({Colour(60, 52, 44, 0.7f, 50), shade});
    const Vec3 at{-24.5f, -6.4f, -14};
    p.Turned(assets::Profile()
                 .Corner(0, 0)
                 .Round(1.2f, 0, 0.1f)
                 .Round(1.0f, 0.35f, 0.1f)
                 .Smooth(0.12f, 0.7f)
                 .Corner(0.1f, 11.2f)
                 .Corner(0, 11.2f),
             at, 0);
    // The shade starts and ends on the axis, closing it below and above. The pole's top at 11.2
    // ends inside it.
    p.Turned(assets::Profile()
                 .Corner(0, 10.2f)
                 .Round(2.2f, 10.2f, 0.08f)
                 .Round(1.2f, 13.0f, 0.08f)
                 .Corner(0, 13.0f),
             at, 1, 40);
    // The scale differs in height, but x and z must stay equal for the lamp to remain round.
    return p.Done({at, {0.3f, 0.2f, 0.3f}});
}

BuiltModel BuildRoomModel(const std::string& f) {
    auto canvas = [](int r, int g, int b) { return Colour(r, g, b, 0.1f, 8); };
    if (f == "room1.x") return Shell();
    if (f == "room1f.x") return Floor();
    if (f == "room1d.x") return Door();
    if (f == "room1w.x") return Windows();
    if (f == "room1s.x") return Shelves();
    if (f == "room1sb.x") return ShelfBack();
    if (f == "room11.x") return Candlestick();
    if (f == "room12.x") return Sideboard();
    if (f == "room13.x") return Armchair();
    if (f == "room14.x") return Stool();
    if (f == "room15.x") return Vase();
    // Pictures are centred 0.02 off the wall to keep their backs out of its plane, and the sign
    // points into the room: -1 at the back and right, +1 at the left.
    if (f == "room16.x")
        return WallPicture({0, 7, kRoomFar - 0.02f}, 9, 6.5f, 2, -1, canvas(70, 110, 90));
    if (f == "room17.x") return Rug();
    if (f == "room18.x")
        return WallPicture({kRoomX - 0.02f, 6, -2}, 10, 7, 0, -1, canvas(150, 110, 70));
    if (f == "room19.x")
        return WallPicture({-kRoomX + 0.02f, 6, -6}, 7, 9, 0, 1, canvas(90, 80, 130));
    if (f == "room20.x") return Chair();
    if (f == "ctable.x") return SideTable();
    // Any name without a branch above ends here; of the listed names only lamp6.x does. A new list
    // entry therefore needs its own branch.
    return FloorLamp();
}

}  // namespace

const std::vector<SceneryModel>& DefaultRoomModels() {
    // Filled once, on the first call. No geometry is built then, only callbacks are stored.
    static const std::vector<SceneryModel> list = [] {
        std::vector<SceneryModel> l;
        for (const char* f :
             {"room1.x", "room11.x", "room12.x", "room13.x", "room14.x", "room15.x", "room16.x",
              "room17.x", "room18.x", "room19.x", "room20.x", "ctable.x", "lamp6.x", "room1d.x",
              "room1w.x", "room1s.x", "room1sb.x", "room1f.x"})
            l.push_back({f, std::string(f) == "room1.x", [f] { return BuildRoomModel(f); }});
        return l;
    }();
    return list;
}

}  // namespace scenery
