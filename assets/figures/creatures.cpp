/*
 * Holds a table of figures, each a recipe that adds bones, materials and parts to a Body, and
 * writes one of them as an MD2 file. Build fills the table once; most recipes start from Biped or
 * Quadruped, whose returned frame tells the helpers for hats, weapons and wings where to put their
 * parts. MD2Of drives the rest: MakeBody runs the recipe and tessellates, PoseFrames poses the
 * body for each frame of the FrameTable, and the strips become drawing commands shared by the
 * frames. Figures face +x with y up, and their left is -z.
 */
#include "assets/figures/creatures.h"

#include "tests/engine3d/support/md2writer.h"

#include <algorithm>
#include <cmath>

namespace figures {

namespace {

using assets::kPi;

// World height of the static piece of each kind (pawn .. king), which a
// figure of that kind matches at the piece-size factor 1.4.
constexpr float kWorld[6] = {0.46f, 0.54f, 0.675f, 0.62f, 0.78f, 0.86f};
// A piece's raw size and its model scale (0: a scene figure).
struct Sized {
    float size = 30, scale = 0;
};
Sized Size(int kind, float m) {
    // Undoes the drawing scale, so that size times m times 1.4 is the height in kWorld: kind 0 at
    // 0.011 gives 0.46 / 0.0154 = 29.87. kind must be 0 to 5 and m must not be zero.
    return {kWorld[kind] / (m * 1.4f), m};
}
// The largest a set's figures are shown, in pixels per square at the front
// rank of a default camera at 1024 x 768: sets 5 and 6 in scene 8, 7 in
// scene 1, 8 in scene 6, 9 and 10 in scene 10.
constexpr float kLargestSquare[6] = {73, 73, 66, 125, 107, 107};
// World width of a square, as the pixel sum in Build uses it: 73 pixels per square over 0.54 makes
// about 135 pixels per world unit.
constexpr float kSquare = 0.54f;

Material M(Paint p, std::uint32_t light, std::uint32_t dark) {
    return {p, light, dark};
}

// ---- Bipeds ----------------------------------------------------------------------

struct Humanoid {
    // bulk widens the trunk, the limbs and the spacing of shoulders and hips but leaves heights
    // alone; legs and arms stretch lengths, and legs lifts everything above it. hunch pushes
    // shoulders, neck and head forward, and belly fattens the middle of the trunk.
    float bulk = 1, belly = 0, head = 1, legs = 1, arms = 1, neck = 1, hunch = 0;
    Material skin = M(Paint::Skin, 0xE0B890, 0x6A4630);
    Material shirt = M(Paint::Cloth, 0xE8E0D0, 0x503040);
    Material pants = M(Paint::Cloth, 0xB09070, 0x302828);
    Material boots = M(Paint::Leather, 0x7A5638, 0x221814);
    std::uint8_t face = Face;
    bool legsOnly = false;  // a walker: pelvis and legs only
    bool robe = false, bareArms = false, bareLegs = false, tailed = false;
    // Radius of the robe's hem before bulk: a small value such as 0.06 makes the robe close in
    // below, a large one makes it stand out.
    float robeFlare = 0.3f;
};

// Points of the skeleton the dressing hangs on.
struct Frame {
    // Heights above the ground, except headR, the head's radius, and sw and hw, half the distance
    // between the shoulders and between the hips.
    float hip, knee, shoulder, elbow, wrist, neckY, headY, headR, sw, hw;
    // Indices into the materials of the Body the frame was made for, so a Frame must not be used
    // with another Body.
    int skin, shirt, pants, boots;
};

Frame Biped(Body& b, const Humanoid& h) {
    Frame f{};
    f.hip = 0.92f * h.legs;
    f.knee = 0.48f * h.legs;
    f.shoulder = f.hip + 0.52f;
    f.elbow = f.shoulder - 0.29f * h.arms;
    f.wrist = f.elbow - 0.26f * h.arms;
    f.neckY = f.shoulder + 0.04f;
    f.headR = 0.115f * h.head;
    f.headY = f.neckY + 0.06f * h.neck + f.headR;
    f.sw = 0.2f * h.bulk;
    f.hw = 0.09f * h.bulk;
    f.skin = b.AddMaterial(h.skin);
    f.shirt = b.AddMaterial(h.shirt);
    f.pants = b.AddMaterial(h.pants);
    f.boots = b.AddMaterial(h.boots);
    // hunch shifts the upper body rather than turning it: 0.8 moves neck and shoulders 0.12
    // forward while the hips stay over the feet.
    const float hx = h.hunch * 0.15f;
    b.AddBone("root", "", {0, f.hip, 0});
    b.AddBone("spine", "root", {0, f.hip + 0.1f, 0});
    b.AddBone("neck", "spine", {hx, f.neckY, 0});
    // Left is s = -1 and negative z. The names built here are what MirrorLast and the weapon
    // helpers look up, so a changed spelling would send their parts to the first bone.
    for (int s = -1; s <= 1; s += 2) {
        const char* side = s < 0 ? "_l" : "_r";
        const float z = float(s);
        b.AddBone(std::string("arm") + side, "spine", {hx, f.shoulder, z * f.sw});
        b.AddBone(std::string("fore") + side, std::string("arm") + side,
                  {hx, f.elbow, z * (f.sw + 0.02f)});
        b.AddBone(std::string("leg") + side, "root", {0, f.hip - 0.04f, z * f.hw});
        b.AddBone(std::string("shin") + side, std::string("leg") + side, {0, f.knee, z * f.hw});
    }
    // Added to every biped, also one without a tail, so the first twelve bones are the same for
    // all before a recipe adds its own.
    b.AddBone("tail", "root", {-0.12f, f.hip, 0});
    // The trunk: pelvis, a chest wider than deep, neck and head.
    b.Egg("root", {0, f.hip - 0.14f, 0}, {0, f.hip + 0.14f, 0}, 0.13f * h.bulk, f.pants, 1.45f);
    if (!h.legsOnly) {
        // The chest is wide enough to bury the roots of the arms: at bulk 1 its half width reaches
        // 0.17 * 1.35 = 0.23, while the shoulders sit at 0.2. Its axis leans forward to hx at the
        // top.
        b.Lathe("spine", {0, f.hip + 0.02f, 0}, {hx, f.shoulder + 0.1f, 0},
                {{0.06f, 0.14f * h.bulk},
                 {0.45f, (0.15f + h.belly) * h.bulk},
                 {0.8f, 0.17f * h.bulk},
                 {0.93f, 0.13f * h.bulk}},
                f.shirt, 1.35f);
        // A second, rounder bulge appears in front once belly passes 0.02; at 0.08 its radius is
        // 0.164 and its axis lies 0.072 ahead of the hip.
        if (h.belly > 0.02f)
            b.Egg("spine", {0.04f + h.belly * 0.4f, f.hip + 0.08f, 0},
                  {0.04f + h.belly * 0.4f, f.hip + 0.4f, 0}, 0.1f + 0.8f * h.belly, f.shirt, 1.2f);
        b.Capsule("neck", {hx, f.neckY - 0.04f, 0}, {hx + 0.01f, f.neckY + 0.06f * h.neck, 0},
                  0.055f * h.bulk, 0.05f * h.bulk, f.skin);
        // Slightly narrower than deep. The axis is upright, so the middle of the patch, where the
        // face is drawn, points along +x.
        b.Egg("neck", {hx + 0.01f, f.headY - f.headR * 1.1f, 0},
              {hx + 0.01f, f.headY + f.headR * 1.05f, 0}, f.headR * 0.92f, f.skin, 0.9f, {0, 0, 1},
              h.face);
        // Arms and hands.
        const int arm = h.bareArms ? f.skin : f.shirt;
        b.Capsule("arm_l", {hx, f.shoulder - 0.02f, -f.sw}, {hx, f.elbow, -f.sw - 0.02f},
                  0.062f * h.bulk, 0.048f * h.bulk, arm);
        b.MirrorLast("arm_r");
        // Begins at the point and with the radius where the upper arm ends, which is also the
        // pivot of the bone. The round ends share one ball, so the elbow stays closed at any
        // angle; thigh and shin below meet in the same way.
        b.Capsule("fore_l", {hx, f.elbow, -f.sw - 0.02f}, {hx + 0.02f, f.wrist, -f.sw - 0.02f},
                  0.048f * h.bulk, 0.038f * h.bulk, h.bareArms ? f.skin : arm);
        b.MirrorLast("fore_r");
        // The hand has no bone of its own and turns with the forearm.
        b.Egg("fore_l", {hx + 0.02f, f.wrist - 0.13f, -f.sw - 0.02f},
              {hx + 0.03f, f.wrist + 0.01f, -f.sw - 0.02f}, 0.045f, f.skin, 0.6f);
        b.MirrorLast("fore_r");
    }
    // Legs and feet.
    const int leg = h.bareLegs ? f.skin : f.pants;
    b.Capsule("leg_l", {0, f.hip - 0.06f, -f.hw}, {0, f.knee, -f.hw}, 0.085f * h.bulk,
              0.062f * h.bulk, leg);
    b.MirrorLast("leg_r");
    b.Capsule("shin_l", {0, f.knee, -f.hw}, {-0.01f, 0.1f, -f.hw}, 0.062f * h.bulk, 0.045f * h.bulk,
              f.boots);
    b.MirrorLast("shin_r");
    b.Capsule("shin_l", {-0.03f, 0.045f, -f.hw}, {0.13f, 0.04f, -f.hw}, 0.05f, 0.042f, f.boots,
              1.3f);
    b.MirrorLast("shin_r");
    if (h.robe) {
        // The robe hangs on the root bone as one rigid shape over the legs, which are still built
        // and swing without moving it. It reaches 0.2 above the hip, where the chest covers its
        // closing end.
        b.Lathe("root", {0, 0.0f, 0}, {0, f.hip + 0.2f, 0},
                {{0.02f, h.robeFlare * h.bulk},
                 {0.35f, 0.24f * h.bulk},
                 {0.8f, 0.17f * h.bulk},
                 {0.97f, 0.15f * h.bulk}},
                f.shirt, 1.25f);
    }
    return f;
}

// Dressing of the head: ears, snout, horns, hats.
void Ears(Body& b, const Frame& f, int mat, float len, float up) {
    // The wide direction is x with an aspect of 0.35, so the ear is thin from front to back. len
    // counts from the head's radius outward, up from the head's centre.
    b.Egg("neck", {0.0f, f.headY, -f.headR * 0.8f}, {-0.02f, f.headY + up, -f.headR - len}, 0.045f,
          mat, 0.35f, {1, 0, 0});
    b.MirrorLast("neck");
}
void Snout(Body& b, const Frame& f, int mat, float len, float r) {
    // Starts inside the head, at 0.3 of its radius, so that no gap shows, and ends len beyond that
    // radius.
    b.Egg("neck", {f.headR * 0.3f, f.headY - f.headR * 0.35f, 0},
          {f.headR + len, f.headY - f.headR * 0.45f, 0}, r, mat, 1.1f, {0, 0, 1}, Feature::Snout);
}
void Horns(Body& b, const Frame& f, int mat, float len, float spread) {
    // Starts inside the head and tapers from 0.035 to 0.008. len counts from one head radius above
    // the centre, and spread is added to 0.7 of that radius at the side.
    b.Capsule("neck", {0, f.headY + f.headR * 0.6f, -f.headR * 0.6f},
              {0.05f, f.headY + f.headR + len, -f.headR * 0.7f - spread}, 0.035f, 0.008f, mat);
    b.MirrorLast("neck");
}
void PointedHat(Body& b, const Frame& f, int mat, float h, float brim) {
    // Brim, head band and cone in one profile: from brim at t = 0.02 the radius falls to just over
    // the head's at 0.12 and to 0.015 near the tip, which leans back by 0.05.
    b.Lathe("neck", {0, f.headY + f.headR * 0.45f, 0}, {-0.05f, f.headY + f.headR + h, 0},
            {{0.02f, brim}, {0.12f, f.headR * 1.05f}, {0.6f, f.headR * 0.5f}, {0.97f, 0.015f}},
            mat);
}
void Hood(Body& b, const Frame& f, int mat) {
    // Larger than the head but set back, so the face still shows. With headR 0.115 and no hunch
    // the hood's front is at -0.035 + 0.132 = 0.097 and the head's at 0.01 + 0.106 = 0.116, while
    // at the back the hood covers it.
    b.Egg("neck", {-0.04f, f.headY - f.headR * 1.3f, 0}, {-0.03f, f.headY + f.headR * 1.35f, 0},
          f.headR * 1.15f, mat, 1.0f);
}
void Crown(Body& b, const Frame& f, int mat) {
    b.Lathe("neck", {0.01f, f.headY + f.headR * 0.55f, 0}, {0.01f, f.headY + f.headR * 1.35f, 0},
            {{0.04f, f.headR * 0.98f},
             {0.5f, f.headR * 1.02f},
             {0.85f, f.headR * 1.1f},
             {0.97f, f.headR * 0.9f}},
            mat);
}
void Helmet(Body& b, const Frame& f, int mat) {
    // Starts a little below the head's centre, so the lower half of the face stays free.
    b.Egg("neck", {0.0f, f.headY - f.headR * 0.05f, 0}, {0.0f, f.headY + f.headR * 1.15f, 0},
          f.headR * 1.08f, mat, 1.0f);
}
void Beard(Body& b, const Frame& f, int mat, float len) {
    b.Egg("neck", {f.headR * 0.55f, f.headY - f.headR * 0.2f, 0},
          {f.headR * 0.75f, f.headY - f.headR - len, 0}, f.headR * 0.55f, mat, 1.3f);
}
void Cape(Body& b, const Frame& f, int mat) {
    // An aspect of 5 flattens the profile into a sheet, at most 0.06 thick and 0.3 wide to each
    // side of its axis. The lower edge is fixed at 0.08 above the ground, whatever the length of
    // the legs.
    b.Lathe("spine", {-0.12f, 0.08f, 0}, {-0.1f, f.shoulder + 0.05f, 0},
            {{0.05f, 0.05f}, {0.5f, 0.06f}, {0.95f, 0.05f}}, mat, 5.0f);
}
void Wings(Body& b, const Frame& f, int mat, float span) {
    // Needs the spine bone, so Wings comes after Biped, and adds two bones of its own behind the
    // shoulders. Each wing is an upper and a lower blade, with only 0.15 of their width from front
    // to back, and both blades turn on the one wing bone.
    b.AddBone("wing_l", "spine", {-0.12f, f.shoulder - 0.05f, -0.08f});
    b.AddBone("wing_r", "spine", {-0.12f, f.shoulder - 0.05f, 0.08f});
    b.Lathe("wing_l", {-0.14f, f.shoulder - 0.05f, -0.08f}, {-0.3f, f.shoulder + 0.25f, -span},
            {{0.05f, 0.06f}, {0.35f, 0.2f}, {0.7f, 0.16f}, {0.97f, 0.04f}}, mat, 0.15f, {1, 0, 0});
    b.MirrorLast("wing_r");
    b.Lathe("wing_l", {-0.14f, f.shoulder - 0.1f, -0.1f}, {-0.22f, f.shoulder - 0.6f, -span * 0.7f},
            {{0.05f, 0.05f}, {0.4f, 0.16f}, {0.97f, 0.03f}}, mat, 0.15f, {1, 0, 0});
    b.MirrorLast("wing_r");
}
void Tail(Body& b, const Frame& f, int mat, float len, float r) {
    b.Capsule("tail", {-0.12f, f.hip - 0.02f, 0}, {-0.12f - len * 0.6f, f.hip - 0.35f, 0}, r,
              r * 0.7f, mat);
    // Goes on from the point and radius where the first piece ended, which gives the tail its
    // bend. Both pieces hang on one bone, so the bend itself is fixed.
    b.Capsule("tail", {-0.12f - len * 0.6f, f.hip - 0.35f, 0}, {-0.12f - len, f.hip - 0.25f, 0},
              r * 0.7f, r * 0.25f, mat);
}

// Hand-held things on the right forearm.
Vec3 Hand(const Frame& f) {
    // A point inside the right fist, whose middle is 0.06 below the wrist: (0.04, 0.82, 0.22) for
    // the default build. What is held hangs on fore_r and so swings with the forearm.
    return {0.04f, f.wrist - 0.07f, f.sw + 0.02f};
}
void Sword(Body& b, const Frame& f, int blade, int hilt) {
    const Vec3 h = Hand(f);
    b.Capsule("fore_r", h + Vec3{-0.06f, 0.02f, 0}, h + Vec3{0.08f, -0.01f, 0}, 0.02f, 0.02f, hilt);
    b.Capsule("fore_r", h + Vec3{0.07f, 0, -0.07f}, h + Vec3{0.07f, 0, 0.07f}, 0.018f, 0.018f,
              hilt);
    // The blade points along +x in the rest pose. Its wide direction is y, at 2.6 times the
    // thickness, so the edges lie above and below.
    b.Lathe("fore_r", h + Vec3{0.08f, 0, 0}, h + Vec3{0.72f, 0.12f, 0},
            {{0.04f, 0.025f}, {0.8f, 0.02f}, {0.99f, 0.003f}}, blade, 2.6f, {0, 1, 0});
}
void Axe(Body& b, const Frame& f, int head, int shaft, float size) {
    const Vec3 h = Hand(f);
    b.Capsule("fore_r", h + Vec3{-0.12f, -0.02f, 0}, h + Vec3{0.55f * size, 0.1f * size, 0}, 0.022f,
              0.02f, shaft);
    // The head stands across the far end of the shaft: its axis is upright, and its extent along z
    // is only 0.22 of that along x, which makes a flat blade. size scales reach and head, but not
    // the grip behind the hand.
    b.Lathe(
        "fore_r", h + Vec3{0.5f * size, -0.05f * size, 0}, h + Vec3{0.5f * size, 0.32f * size, 0},
        {{0.1f, 0.06f * size}, {0.5f, 0.13f * size}, {0.9f, 0.07f * size}}, head, 0.22f, {0, 0, 1});
}
void Club(Body& b, const Frame& f, int mat, float size) {
    const Vec3 h = Hand(f);
    b.Capsule("fore_r", h + Vec3{-0.08f, -0.01f, 0}, h + Vec3{0.55f * size, 0.12f * size, 0},
              0.025f, 0.075f * size, mat);
}
void Staff(Body& b, const Frame& f, int mat, int top, float height) {
    const Vec3 h = Hand(f);
    // Only x and z come from the hand: the staff stands upright, from just above the ground to
    // height, which does not follow the length of the legs. A negative top leaves it without a
    // knob.
    b.Capsule("fore_r", {h.x + 0.02f, 0.06f, h.z}, {h.x + 0.02f, height, h.z}, 0.022f, 0.022f, mat);
    if (top >= 0)
        b.Egg("fore_r", {h.x + 0.02f, height, h.z}, {h.x + 0.02f, height + 0.13f, h.z}, 0.055f,
              top);
}
void Shield(Body& b, const Frame& f, int mat) {
    // An upright disc, thin along z and facing outward. Its middle lies 0.06 outside the axis of
    // the left forearm, so the arm stays behind it.
    b.Egg("fore_l", {0.08f, f.wrist - 0.12f, -f.sw - 0.08f},
          {0.08f, f.elbow + 0.08f, -f.sw - 0.08f}, 0.2f, mat, 0.12f, {0, 0, 1});
}

// ---- Four-legged bodies ----------------------------------------------------------

struct Beast {
    // girth is the radius of the trunk, not its circumference, and head that of the head; neck and
    // headLen are lengths, and height is the level of the back.
    float length = 1.3f, height = 1.0f, girth = 0.26f, legR = 0.07f, neck = 0.45f, head = 0.18f;
    float headLen = 0.35f;
    Material hide = M(Paint::Fur, 0x9A7048, 0x3A2618);
    Material hoof = M(Paint::Bone, 0x504040, 0x201818);
    bool paws = false, tail = true;
};

struct BeastFrame {
    float back, hipX, shoulderX, bellyY, hw;
    int hide, hoof;
};

// Builds trunk, legs and tail, and a neck and head only when humanTorso is false; otherwise the
// caller fills the fore end. At the default sizes the trunk's middle line is at 0.74 at the hips
// with radius 0.26, so its top meets the back at 1.0, and the legs turn about 0.844, inside the
// trunk.
BeastFrame Quadruped(Body& b, const Beast& q, bool humanTorso) {
    BeastFrame f{};
    f.back = q.height;
    f.bellyY = q.height - q.girth;
    f.hipX = -q.length * 0.38f;
    f.shoulderX = q.length * 0.36f;
    f.hw = q.girth * 0.55f;
    f.hide = b.AddMaterial(q.hide);
    f.hoof = b.AddMaterial(q.hoof);
    const float legTop = q.height - q.girth * 0.6f;
    const float knee = legTop * 0.5f;
    b.AddBone("root", "", {0, legTop, 0});
    b.AddBone("neck", "root", {f.shoulderX, q.height - q.girth * 0.3f, 0});
    const char* names[4] = {"fl", "fr", "bl", "br"};
    for (int i = 0; i < 4; ++i) {
        const float x = i < 2 ? f.shoulderX : f.hipX;
        const float z = (i % 2 == 0 ? -1.0f : 1.0f) * f.hw;
        b.AddBone(std::string("leg_") + names[i], "root", {x, legTop, z});
        b.AddBone(std::string("shin_") + names[i], std::string("leg_") + names[i],
                  {x + (i < 2 ? 0.0f : -0.04f), knee, z});
    }
    b.AddBone("tail", "root", {-q.length * 0.55f, q.height - q.girth * 0.3f, 0});
    b.Capsule("root", {f.hipX, q.height - q.girth, 0}, {f.shoulderX, q.height - q.girth * 0.95f, 0},
              q.girth, q.girth * 1.05f, f.hide, 0.85f);
    for (int i = 0; i < 4; ++i) {
        const float x = i < 2 ? f.shoulderX : f.hipX;
        const float z = -f.hw;
        // Only the left legs are built, at i = 0 and 2, which i & 2 leaves as they are; the right
        // leg of each pair, names[i + 1], is the mirror image. Each MirrorLast has to follow its
        // part directly, as it copies the last one.
        const std::string n = names[i & 2];
        if (i % 2 == 1) continue;
        b.Capsule("leg_" + n, {x, legTop + 0.05f, z}, {x + (i < 2 ? 0.0f : -0.04f), knee, z},
                  q.legR * 1.5f, q.legR, f.hide);
        b.MirrorLast(std::string("leg_") + names[i + 1]);
        b.Capsule("shin_" + n, {x + (i < 2 ? 0.0f : -0.04f), knee, z}, {x, 0.06f, z}, q.legR,
                  q.legR * 0.75f, f.hide);
        b.MirrorLast(std::string("shin_") + names[i + 1]);
        b.Egg("shin_" + n, {x - 0.02f, 0.0f, z}, {x + (q.paws ? 0.12f : 0.04f), 0.09f, z},
              q.legR * (q.paws ? 0.9f : 1.0f), f.hoof, 1.0f);
        b.MirrorLast(std::string("shin_") + names[i + 1]);
    }
    if (!humanTorso) {
        const Vec3 n0{f.shoulderX + 0.02f, q.height - q.girth * 0.3f, 0};
        // Paws carry the neck low and forward, hooves steeply up: a neck of 0.45 rises 0.25 with
        // paws and 0.36 without.
        const Vec3 n1 = n0 + (q.paws ? Vec3{q.neck * 0.9f, q.neck * 0.55f, 0}
                                     : Vec3{q.neck * 0.6f, q.neck * 0.8f, 0});
        b.Capsule("neck", n0, n1, q.girth * 0.55f, q.head * 0.75f, f.hide, 0.8f);
        b.Capsule("neck", n1 + Vec3{-0.04f, 0.02f, 0},
                  n1 + Vec3{q.headLen, q.paws ? -q.head * 0.2f : -q.head * 0.6f, 0}, q.head,
                  q.head * (q.paws ? 0.5f : 0.6f), f.hide, 0.85f);
        if (q.paws)  // the dog's open jaw below the muzzle
            b.Capsule("neck", n1 + Vec3{0.0f, -q.head * 0.5f, 0},
                      n1 + Vec3{q.headLen * 0.9f, -q.head * 0.75f, 0}, q.head * 0.45f,
                      q.head * 0.3f, f.hoof, 0.9f);
        b.Parts();
        b.Egg("neck", n1 + Vec3{0.02f, q.head * 0.5f, 0}, n1 + Vec3{0.1f, q.head * 1.05f, 0},
              q.head * 0.85f, f.hide, 1.0f, {0, 0, 1}, Eyes);
    }
    if (q.tail)
        b.Capsule("tail", {-q.length * 0.55f, q.height - q.girth * 0.3f, 0},
                  {-q.length * 0.85f, q.height - q.girth * 1.6f, 0}, q.legR * 0.8f, q.legR * 0.3f,
                  f.hide);
    return f;
}

// A rider's or centaur's upper body above the fore quarters.
Frame TorsoOn(Body& b, const BeastFrame& q, float baseY, float x, const Humanoid& h) {
    // Needs a body that Quadruped has worked on: the spine hangs on that root bone, and pants and
    // boots reuse the beast's materials. There are no human legs, so knee and hw stay zero and
    // mean nothing in this frame. The trunk starts 0.1 below baseY so that it sinks into the
    // beast's back.
    Frame f{};
    f.hip = baseY;
    f.shoulder = baseY + 0.5f;
    f.elbow = f.shoulder - 0.28f;
    f.wrist = f.elbow - 0.25f;
    f.neckY = f.shoulder + 0.04f;
    f.headR = 0.115f * h.head;
    f.headY = f.neckY + 0.06f + f.headR;
    f.sw = 0.2f * h.bulk;
    f.skin = b.AddMaterial(h.skin);
    f.shirt = b.AddMaterial(h.shirt);
    f.pants = q.hide;
    f.boots = q.hoof;
    b.AddBone("spine", "root", {x, baseY, 0});
    // Called head because the beast already owns a bone called neck, and BoneIndex would never
    // find a second one. Helpers such as Hood and Horns hang on neck, so a torso's headgear is
    // added by hand with this name.
    b.AddBone("head", "spine", {x, f.neckY, 0});
    for (int s = -1; s <= 1; s += 2) {
        const char* side = s < 0 ? "_l" : "_r";
        b.AddBone(std::string("arm") + side, "spine", {x, f.shoulder, float(s) * f.sw});
        b.AddBone(std::string("fore") + side, std::string("arm") + side,
                  {x, f.elbow, float(s) * (f.sw + 0.02f)});
    }
    b.Lathe("spine", {x, baseY - 0.1f, 0}, {x, f.shoulder + 0.1f, 0},
            {{0.06f, 0.15f * h.bulk},
             {0.5f, 0.15f * h.bulk},
             {0.8f, 0.17f * h.bulk},
             {0.93f, 0.13f * h.bulk}},
            f.shirt, 1.35f);
    b.Capsule("head", {x, f.neckY - 0.04f, 0}, {x + 0.01f, f.neckY + 0.06f, 0}, 0.055f, 0.05f,
              f.skin);
    b.Egg("head", {x + 0.01f, f.headY - f.headR * 1.1f, 0},
          {x + 0.01f, f.headY + f.headR * 1.05f, 0}, f.headR * 0.92f, f.skin, 0.9f, {0, 0, 1},
          h.face);
    const int arm = h.bareArms ? f.skin : f.shirt;
    b.Capsule("arm_l", {x, f.shoulder - 0.02f, -f.sw}, {x, f.elbow, -f.sw - 0.02f}, 0.062f, 0.048f,
              arm);
    b.MirrorLast("arm_r");
    b.Capsule("fore_l", {x, f.elbow, -f.sw - 0.02f}, {x + 0.02f, f.wrist, -f.sw - 0.02f}, 0.048f,
              0.038f, arm);
    b.MirrorLast("fore_r");
    b.Egg("fore_l", {x + 0.02f, f.wrist - 0.13f, -f.sw - 0.02f},
          {x + 0.03f, f.wrist + 0.01f, -f.sw - 0.02f}, 0.045f, f.skin, 0.6f);
    b.MirrorLast("fore_r");
    return f;
}

// Hand position for a torso set forward by X.
Vec3 HandAt(const Frame& f, float x) {
    // A Frame holds no x, so the torso's forward offset is added here.
    return Vec3{x, 0, 0} + Hand(f);
}

// ---- The table ---------------------------------------------------------------------

using B = Body&;

// Works on a list passed in, because Build needs a lookup while the list behind Creatures() is
// still being made; FindCreature would enter that same initialisation again.
int FindIn(const std::vector<Creature>& all, const std::string& model) {
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].model == model) return int(i);
    return -1;
}

std::vector<Creature> Build() {
    std::vector<Creature> out;
    // The pieces come set by set (5 to 10), pawn to king, before the scene figures.
    const auto add = [&](std::string model, std::string w, std::string k, Rig rig, Sized size,
                         std::function<void(Body&)> fn, bool caster = false) {
        // The set is counted from the rows already there: rows 0 to 5 give 0, rows 6 to 11 give 1.
        // Adding or taking out a row among the first 36 shifts the pixel sizes of those after it.
        const std::size_t set = out.size() / 6;
        // Pixels per unit of the finished model at its largest: 73 / 0.54 * 0.011 * 1.4 is about
        // 2.08 for the goblin, which at size 29.87 makes 62 pixels. Rows past the sixth set, and
        // those with scale 0, get 0, which turns the pixel limit off; the test on set also guards
        // the array.
        const float pixels = size.scale > 0 && set < 6
                                 ? kLargestSquare[set] / kSquare * size.scale * 1.4f
                                 : 0.0f;
        out.push_back({std::move(model), std::move(w), std::move(k), rig, size.size,
                       std::move(fn), caster, {}, pixels});
    };
    // Shared by several recipes. The lambdas capture them by value, so they stay usable after
    // Build has returned. Each body still needs its own AddMaterial, since a part holds only an
    // index.
    const Material iron = M(Paint::Metal, 0xC8CCD0, 0x585C64);
    const Material gold = M(Paint::Metal, 0xF0C860, 0xA07828);
    const Material wood = M(Paint::Wood, 0x9A6A40, 0x4A3020);
    const Material leather = M(Paint::Leather, 0x8A6040, 0x2E2018);
    const Material bone = M(Paint::Bone, 0xEEE6D0, 0x8A8270);
    const Material horn = M(Paint::Bone, 0xE8E0C8, 0x403830);
    const Material flame = M(Paint::Glow, 0xFFD060, 0xFF5020);
    const Material gem = M(Paint::Glow, 0x80D0FF, 0xC040FF);

    // Set 5: goblin, ogre, monk, centaur, hydra, wraith.
    add("goblin", "md2goblinw.jpg", "md2goblinb.jpg", Rig::Biped, Size(0, 0.011f), [=](B b) {
        Humanoid h;
        // Short legs lower the whole figure and long arms reach further down: the hip is at 0.736,
        // the shoulder at 1.256 and the wrist at 0.651. Biped has to come before the helpers,
        // which place themselves by its Frame.
        h.head = 1.35f, h.legs = 0.8f, h.arms = 1.1f, h.hunch = 0.5f, h.bareArms = true;
        h.skin = M(Paint::Skin, 0x9CC070, 0x4A6A30);
        h.shirt = M(Paint::Leather, 0xB89868, 0x3A2A20);
        h.pants = M(Paint::Cloth, 0x8A7050, 0x30281E);
        const Frame f = Biped(b, h);
        Ears(b, f, f.skin, 0.16f, 0.06f);
        Snout(b, f, f.skin, 0.04f, 0.05f);
        Club(b, f, b.AddMaterial(wood), 0.8f);
    });
    add("ogro", "md2ogrow.jpg", "md2ogrob.jpg", Rig::Biped, Size(1, 0.015f), [=](B b) {
        Humanoid h;
        h.bulk = 1.5f, h.belly = 0.08f, h.head = 0.9f, h.neck = 0.3f, h.arms = 1.15f,
        h.bareArms = true;
        h.skin = M(Paint::Skin, 0xC8A890, 0x6A5A48);
        h.shirt = M(Paint::Fur, 0xA08060, 0x3A2C22);
        h.pants = M(Paint::Leather, 0x8A6A4A, 0x2A2018);
        const Frame f = Biped(b, h);
        const int t = b.AddMaterial(horn);
        // A tusk rising from the lower face. It hangs on the neck bone like the head, and its
        // mirror image goes onto that same bone, so the pair moves as one.
        b.Capsule("neck", {f.headR * 0.7f, f.headY - f.headR * 0.5f, -0.05f},
                  {f.headR * 1.0f, f.headY - f.headR * 0.1f, -0.06f}, 0.02f, 0.006f, t);
        b.MirrorLast("neck");
        Club(b, f, b.AddMaterial(wood), 1.2f);
    });
    add(
        "moench", "md2moenchw.jpg", "md2moenchb.jpg", Rig::Biped, Size(2, 0.015f),
        [=](B b) {
            Humanoid h;
            h.robe = true, h.robeFlare = 0.32f;
            h.shirt = M(Paint::Robe, 0xD8C8A8, 0x4A2A22);
            const Frame f = Biped(b, h);
            Hood(b, f, f.shirt);
            b.Capsule("spine", {0.1f, f.hip + 0.12f, -0.16f}, {0.13f, f.hip + 0.12f, 0.16f}, 0.03f,
                      0.03f, b.AddMaterial(M(Paint::Cloth, 0x8A6A40, 0xC8A040)));
            Staff(b, f, b.AddMaterial(wood), b.AddMaterial(gem), 1.75f);
        },
        true);
    // The beast is built with humanTorso true, so nothing occupies the fore end when TorsoOn puts
    // the upper body there. The shirt carries skin paint in the skin's own colours, which leaves
    // the chest bare.
    add("centaur", "md2centaurw.jpg", "md2centaurb.jpg", Rig::Centaur, Size(3, 0.015f), [=](B b) {
        Beast q;
        q.hide = M(Paint::Fur, 0xC89868, 0x4A3222);
        const BeastFrame bf = Quadruped(b, q, true);
        Humanoid h;
        h.bareArms = true;
        h.skin = M(Paint::Skin, 0xE0B890, 0x7A5640);
        h.shirt = M(Paint::Skin, 0xE0B890, 0x7A5640);
        const Frame f = TorsoOn(b, bf, q.height + 0.05f, bf.shoulderX, h);
        b.Egg("head", {bf.shoulderX - 0.05f, f.headY - f.headR * 0.2f, 0},
              {bf.shoulderX - 0.08f, f.headY + f.headR * 1.2f, 0}, f.headR * 1.0f,
              b.AddMaterial(M(Paint::Hair, 0x6A4020, 0x181010)));
        const Vec3 hnd = HandAt(f, bf.shoulderX);
        // The shaft reaches 0.5 below and 0.9 above the hand and leans forward by 0.2; the iron
        // point starts exactly at its upper end.
        b.Capsule("fore_r", {hnd.x, hnd.y - 0.5f, hnd.z}, {hnd.x + 0.2f, hnd.y + 0.9f, hnd.z},
                  0.02f, 0.02f, b.AddMaterial(wood));
        b.Lathe("fore_r", {hnd.x + 0.2f, hnd.y + 0.9f, hnd.z}, {hnd.x + 0.24f, hnd.y + 1.1f, hnd.z},
                {{0.1f, 0.04f}, {0.9f, 0.005f}}, b.AddMaterial(iron), 0.4f);
    });
    add("hydra", "md2hydraw.jpg", "md2hydrab.jpg", Rig::Hydra, Size(4, 0.015f), [=](B b) {
        Beast q;
        q.length = 1.1f, q.height = 0.55f, q.girth = 0.3f, q.legR = 0.08f, q.paws = true;
        q.hide = M(Paint::Scales, 0x70B080, 0x2A5A40);
        q.hoof = M(Paint::Bone, 0xE0D8C0, 0x605848);
        const BeastFrame bf = Quadruped(b, q, true);
        const int belly = b.AddMaterial(M(Paint::Scales, 0xE0D890, 0x8A7A3A));
        b.Egg("root", {bf.hipX, q.height - q.girth * 1.25f, 0},
              {bf.shoulderX, q.height - q.girth * 1.2f, 0}, q.girth * 0.55f, belly, 1.3f);
        // Three necks side by side at z = -0.2, 0 and 0.2, the middle one taller. For i = 2 the
        // joints are (0.396, 0.45, 0.2), (0.596, 0.9, 0.44) and (0.746, 1.25, 0.52), so the heads
        // fan out. Each head bone hangs on its neck bone and turns about the middle joint.
        for (int i = 0; i < 3; ++i) {
            const float z = (float(i) - 1) * 0.2f;
            const std::string n = "neck" + std::to_string(i), m = "head" + std::to_string(i);
            const Vec3 p0{bf.shoulderX, q.height - 0.1f, z};
            const Vec3 p1 = p0 + Vec3{0.2f, 0.45f + (i == 1 ? 0.15f : 0), z * 1.2f};
            const Vec3 p2 = p1 + Vec3{0.15f, 0.35f + (i == 1 ? 0.1f : 0), z * 0.4f};
            b.AddBone(n, "root", p0);
            b.AddBone(m, n, p1);
            b.Capsule(n, p0, p1, 0.1f, 0.075f, bf.hide);
            b.Capsule(m, p1, p2, 0.075f, 0.06f, bf.hide);
            b.Egg(m, p2 + Vec3{-0.06f, -0.02f, 0}, p2 + Vec3{0.22f, -0.05f, 0}, 0.08f, bf.hide,
                  0.9f, {0, 0, 1}, GlowEyes);
            // Both horns are written out: MirrorLast mirrors at the body's middle plane, which
            // would throw a side head's horn over to the opposite neck.
            b.Capsule(m, p2 + Vec3{0, 0.06f, -0.04f}, p2 + Vec3{-0.12f, 0.14f, -0.06f}, 0.02f,
                      0.005f, bf.hoof);
            b.Capsule(m, p2 + Vec3{0, 0.06f, 0.04f}, p2 + Vec3{-0.12f, 0.14f, 0.06f}, 0.02f, 0.005f,
                      bf.hoof);
        }
    });
    add("wraith", "md2wraithw.jpg", "md2wraithb.jpg", Rig::Floater, Size(5, 0.015f), [=](B b) {
        Humanoid h;
        h.robe = true, h.robeFlare = 0.06f, h.face = GlowEyes, h.arms = 1.2f;
        h.skin = M(Paint::Skin, 0xB8C0B0, 0x2A3028);
        h.shirt = M(Paint::Robe, 0xC8D0C8, 0x202420);
        const Frame f = Biped(b, h);
        Hood(b, f, f.shirt);
        Crown(b, f, b.AddMaterial(gold));
    });

    // Set 6: hog man, berserker, minotaur, dog centaur, sorceress, viking.
    add("hogman", "md2hogmw.jpg", "md2hogmb.jpg", Rig::Biped, Size(0, 0.0083f), [=](B b) {
        Humanoid h;
        h.bulk = 1.2f, h.belly = 0.06f, h.legs = 0.85f, h.hunch = 0.3f, h.bareArms = true;
        h.skin = M(Paint::Fur, 0xB08868, 0x4A3428);
        h.shirt = M(Paint::Leather, 0xA08058, 0x302420);
        const Frame f = Biped(b, h);
        Snout(b, f, f.skin, 0.1f, 0.07f);
        Ears(b, f, f.skin, 0.08f, 0.1f);
        const int t = b.AddMaterial(horn);
        b.Capsule("neck", {f.headR * 0.9f, f.headY - f.headR * 0.6f, -0.05f},
                  {f.headR * 1.2f, f.headY - f.headR * 0.1f, -0.08f}, 0.018f, 0.004f, t);
        b.MirrorLast("neck");
        Axe(b, f, b.AddMaterial(iron), b.AddMaterial(wood), 0.8f);
    });
    add("berzerka", "md2berzw.jpg", "md2berzb.jpg", Rig::Biped, Size(1, 0.014f), [=](B b) {
        Humanoid h;
        h.bulk = 1.3f, h.bareArms = true;
        h.shirt = M(Paint::Skin, 0xE0B090, 0x7A5038);
        h.skin = h.shirt;
        h.pants = M(Paint::Fur, 0x9A7A58, 0x2A2420);
        const Frame f = Biped(b, h);
        Helmet(b, f, b.AddMaterial(iron));
        Horns(b, f, b.AddMaterial(horn), 0.12f, 0.1f);
        Beard(b, f, b.AddMaterial(M(Paint::Hair, 0xD08040, 0x201010)), 0.08f);
        Axe(b, f, b.AddMaterial(iron), b.AddMaterial(wood), 1.3f);
    });
    // Every material here has the same light and dark colour, so the figure's colours are alike on
    // both sides.
    add("minotaur", "md2minow.jpg", "", Rig::Biped, Size(2, 0.011f), [=](B b) {
        Humanoid h;
        h.bulk = 1.35f, h.head = 1.2f, h.bareArms = true, h.neck = 0.5f;
        h.skin = M(Paint::Fur, 0x8A5A3A, 0x8A5A3A);
        h.shirt = h.skin;
        h.pants = M(Paint::Leather, 0x5A4030, 0x5A4030);
        h.boots = M(Paint::Bone, 0x302420, 0x302420);
        const Frame f = Biped(b, h);
        Snout(b, f, f.skin, 0.1f, 0.08f);
        Horns(b, f, b.AddMaterial(M(Paint::Bone, 0xF0E8D0, 0xF0E8D0)), 0.1f, 0.25f);
        Axe(b, f, b.AddMaterial(M(Paint::Metal, 0xB0B4B8, 0xB0B4B8)),
            b.AddMaterial(M(Paint::Wood, 0x7A5030, 0x7A5030)), 1.2f);
    });
    add("dogotaur", "md2dogow.jpg", "md2dogob.jpg", Rig::Centaur, Size(3, 0.011f), [=](B b) {
        Beast q;
        q.length = 1.1f, q.height = 0.75f, q.girth = 0.22f, q.legR = 0.06f, q.paws = true;
        q.hide = M(Paint::Fur, 0xA88A60, 0x3A3028);
        const BeastFrame bf = Quadruped(b, q, true);
        Humanoid h;
        h.skin = M(Paint::Fur, 0xA88A60, 0x3A3028);
        h.shirt = M(Paint::Armour, 0xC0C4C8, 0x4A4C54);
        const Frame f = TorsoOn(b, bf, q.height + 0.05f, bf.shoulderX, h);
        // Muzzle and ears are placed by hand on the head bone at shoulderX, since Snout and Ears
        // would hang them on the beast's neck bone and near x = 0.
        b.Egg("head", {bf.shoulderX + 0.05f, f.headY - 0.06f, 0},
              {bf.shoulderX + 0.25f, f.headY - 0.08f, 0}, 0.06f, f.skin, 1.0f, {0, 0, 1},
              Feature::Snout);
        b.Egg("head", {bf.shoulderX - 0.02f, f.headY + 0.05f, -0.07f},
              {bf.shoulderX - 0.05f, f.headY + 0.2f, -0.09f}, 0.035f, f.skin, 0.4f, {1, 0, 0});
        b.MirrorLast("head");
        const Vec3 hnd = HandAt(f, bf.shoulderX);
        b.Capsule("fore_r", hnd + Vec3{-0.06f, 0, 0}, hnd + Vec3{0.6f, 0.1f, 0}, 0.02f, 0.015f,
                  b.AddMaterial(iron));
    });
    add(
        "sorceres", "md2sorcw.jpg", "md2sorcb.jpg", Rig::Biped, Size(4, 0.016f),
        [=](B b) {
            Humanoid h;
            h.robe = true, h.robeFlare = 0.34f, h.bulk = 0.85f;
            h.shirt = M(Paint::Robe, 0xE8D8F0, 0x3A1A48);
            h.skin = M(Paint::Skin, 0xF0C8A8, 0xA07860);
            const Frame f = Biped(b, h);
            // Hair is an egg wider than the head, set back so that the face stays clear, and
            // reaching 2.2 head radii down to about the shoulders.
            b.Egg("neck", {-0.06f, f.headY - f.headR * 2.2f, 0},
                  {-0.03f, f.headY + f.headR * 1.1f, 0}, f.headR * 1.05f,
                  b.AddMaterial(M(Paint::Hair, 0xE8C060, 0x1A1010)), 1.1f);
            Crown(b, f, b.AddMaterial(gold));
            Staff(b, f, b.AddMaterial(M(Paint::Wood, 0x6A4A6A, 0x2A1A2A)), b.AddMaterial(gem),
                  1.7f);
        },
        true);
    add("viking", "md2vikingw.jpg", "md2vikingb.jpg", Rig::Biped, Size(5, 0.011f), [=](B b) {
        Humanoid h;
        h.bulk = 1.2f, h.belly = 0.03f;
        h.shirt = M(Paint::Armour, 0xC8C8C0, 0x4A4A50);
        h.pants = M(Paint::Cloth, 0x8A6A4A, 0x3A2020);
        const Frame f = Biped(b, h);
        Helmet(b, f, b.AddMaterial(iron));
        Horns(b, f, b.AddMaterial(horn), 0.14f, 0.14f);
        Beard(b, f, b.AddMaterial(M(Paint::Hair, 0xE0B060, 0x3A2A20)), 0.14f);
        Cape(b, f, b.AddMaterial(M(Paint::Cloth, 0xC03030, 0x401048)));
        Axe(b, f, b.AddMaterial(iron), b.AddMaterial(wood), 1.1f);
        Shield(b, f, b.AddMaterial(M(Paint::Wood, 0xC09050, 0x5A3020)));
    });

    // Set 7: soldier, siege tower, wizard, armoured horse, angel, king.
    add("avatar", "md2avatarw.jpg", "md2avatarb.jpg", Rig::Biped, Size(0, 0.013f), [=](B b) {
        Humanoid h;
        h.shirt = M(Paint::Armour, 0xD8DCE0, 0x505460);
        h.pants = M(Paint::Cloth, 0x4A6AA0, 0x6A1A1A);
        h.boots = M(Paint::Metal, 0xC0C4C8, 0x404448);
        const Frame f = Biped(b, h);
        Helmet(b, f, b.AddMaterial(iron));
        Sword(b, f, b.AddMaterial(iron), b.AddMaterial(gold));
        Shield(b, f, b.AddMaterial(M(Paint::Metal, 0x5A7AC0, 0x8A2020)));
    });
    add("turm", "md2turmw.jpg", "md2turmb.jpg", Rig::Droid, Size(1, 0.01f), [=](B b) {
        const int w = b.AddMaterial(wood), i = b.AddMaterial(iron);
        const int planks = b.AddMaterial(M(Paint::Wood, 0xC8A070, 0x5A3A24));
        // A chain of three bones: turning the turret carries the barrel with it, and turning the
        // root carries both. The root turns about a point on the ground, 0.4 behind the middle.
        b.AddBone("root", "", {-0.4f, 0, 0});
        b.AddBone("turret", "root", {0, 1.2f, 0});
        b.AddBone("barrel", "turret", {0.35f, 1.9f, 0});
        b.Lathe("root", {0, 0.12f, 0}, {0, 1.25f, 0},
                {{0.02f, 0.5f}, {0.5f, 0.45f}, {0.98f, 0.42f}}, planks, 0.9f);
        b.Lathe("turret", {0, 1.15f, 0}, {0, 2.0f, 0},
                {{0.02f, 0.44f}, {0.6f, 0.38f}, {0.98f, 0.34f}}, planks, 0.9f);
        b.Lathe("turret", {0, 1.95f, 0}, {0, 2.15f, 0},
                {{0.05f, 0.42f}, {0.5f, 0.44f}, {0.95f, 0.42f}}, w, 0.9f);
        for (int k = 0; k < 4; ++k) {
            // Four posts at 45, 135, 225 and 315 degrees, so the first stands at x = z = 0.36 *
            // 0.707 = 0.25.
            const float a = float(k) * kPi / 2 + kPi / 4;
            b.Capsule("turret", {0.36f * std::cos(a), 2.1f, 0.36f * std::sin(a)},
                      {0.36f * std::cos(a), 2.3f, 0.36f * std::sin(a)}, 0.07f, 0.07f, w);
        }
        b.Capsule("barrel", {0.38f, 1.85f, 0}, {0.75f, 2.2f, 0}, 0.05f, 0.04f, w);
        // Wheels with their axes along z; the round caps add the radius at both ends. With the
        // middle at 0.17 and a radius of 0.16 they clear the ground by 0.01.
        for (int s = -1; s <= 1; s += 2)
            for (int x = -1; x <= 1; x += 2)
                b.Capsule("root", {0.3f * float(x), 0.17f, 0.43f * float(s)},
                          {0.3f * float(x), 0.17f, 0.52f * float(s)}, 0.16f, 0.16f, i);
    });
    add(
        "zauberer", "md2zaubererw.jpg", "md2zaubererb.jpg", Rig::Biped, Size(2, 0.012f),
        [=](B b) {
            Humanoid h;
            h.robe = true;
            h.shirt = M(Paint::Robe, 0x6A80D0, 0x4A1830);
            const Frame f = Biped(b, h);
            PointedHat(b, f, f.shirt, 0.45f, 0.22f);
            Beard(b, f, b.AddMaterial(M(Paint::Hair, 0xF0F0F0, 0x9A9A9A)), 0.3f);
            Staff(b, f, b.AddMaterial(wood), b.AddMaterial(flame), 1.7f);
        },
        true);
    add("khorse", "md2khorsew.jpg", "md2khorseb.jpg", Rig::Quadruped, Size(3, 0.023f), [=](B b) {
        Beast q;
        q.length = 1.35f, q.height = 1.25f, q.girth = 0.3f, q.legR = 0.065f, q.neck = 0.55f,
        q.head = 0.14f;
        q.headLen = 0.45f;
        q.hide = M(Paint::Fur, 0xE8E0D8, 0x2A2220);
        q.hoof = M(Paint::Bone, 0x605040, 0x100C0C);
        const BeastFrame bf = Quadruped(b, q, false);
        const int plate = b.AddMaterial(M(Paint::Armour, 0xD8DCE0, 0x4A4C58));
        const int cloth = b.AddMaterial(M(Paint::Cloth, 0x3060C0, 0xA02020));
        // The cloth follows the trunk with 1.08 to 1.12 times its girth, just enough to cover it
        // while neck and legs come through.
        b.Capsule("root", {bf.hipX - 0.05f, q.height - q.girth * 1.2f, 0},
                  {bf.shoulderX + 0.1f, q.height - q.girth * 1.1f, 0}, q.girth * 1.08f,
                  q.girth * 1.12f, cloth, 0.9f);
        b.Egg("root", {-0.15f, q.height - 0.05f, 0}, {0.2f, q.height - 0.02f, 0}, 0.18f, plate,
              1.4f);
        b.Capsule("neck", {bf.shoulderX + 0.1f, q.height, 0},
                  {bf.shoulderX + 0.35f, q.height + 0.4f, 0}, 0.14f, 0.1f, plate, 0.7f);
    });
    add("angle", "md2anglew.jpg", "md2angleb.jpg", Rig::Biped, Size(4, 0.01f), [=](B b) {
        Humanoid h;
        h.robe = true, h.robeFlare = 0.26f, h.bulk = 0.9f;
        h.shirt = M(Paint::Robe, 0xF4F0E8, 0x2A2A3A);
        h.skin = M(Paint::Skin, 0xF4D0B8, 0xB08870);
        const Frame f = Biped(b, h);
        b.Egg("neck", {-0.05f, f.headY - f.headR * 1.6f, 0}, {-0.03f, f.headY + f.headR * 1.1f, 0},
              f.headR * 1.05f, b.AddMaterial(M(Paint::Hair, 0xF0D070, 0x101010)), 1.1f);
        Wings(b, f, b.AddMaterial(M(Paint::Robe, 0xFFFFFF, 0x303040)), 0.75f);
        // A flat glowing disc above the head: only 0.2 head radii high but 0.9 in radius. On the
        // neck bone it moves with the head.
        b.Egg("neck", {0.0f, f.headY + f.headR * 1.4f, 0}, {0.0f, f.headY + f.headR * 1.6f, 0},
              f.headR * 0.9f, b.AddMaterial(M(Paint::Glow, 0xFFE890, 0xB080FF)), 1.0f);
        Sword(b, f, b.AddMaterial(gold), b.AddMaterial(gold));
    });
    // The small scale of 0.006 asks for a large model, 0.86 / 0.0084 = 102.4 units, to reach the
    // same world height as the others of kind 5.
    add("sman", "md2smanw.jpg", "md2smanb.jpg", Rig::Biped, Size(5, 0.006f), [=](B b) {
        Humanoid h;
        h.robe = true, h.bulk = 1.1f, h.belly = 0.03f;
        h.shirt = M(Paint::Robe, 0xE0D0B0, 0x3A1A2A);
        const Frame f = Biped(b, h);
        Crown(b, f, b.AddMaterial(gold));
        Beard(b, f, b.AddMaterial(M(Paint::Hair, 0xE8E0D0, 0x5A4A40)), 0.12f);
        Cape(b, f, b.AddMaterial(M(Paint::Cloth, 0xC02030, 0x2A1050)));
        Staff(b, f, b.AddMaterial(gold), b.AddMaterial(gem), 1.3f);
    });

    // Set 8: droid, tank, storm craft, walker, spider, robot.
    add("r5d5", "", "", Rig::Droid, Size(0, 0.008f), [=](B b) {
        const int shell = b.AddMaterial(M(Paint::Metal, 0xE8ECF0, 0x3A3C44));
        const int dome = b.AddMaterial(M(Paint::Metal, 0x6A9AE0, 0xC04040));
        // The recipe makes its own four bones instead of calling Biped. leg_r gets its leg and
        // foot from the two MirrorLast calls, so the left parts alone set the shape of both.
        b.AddBone("root", "", {0, 0.1f, 0});
        b.AddBone("turret", "root", {0, 0.9f, 0});
        b.AddBone("leg_l", "root", {0, 0.75f, -0.32f});
        b.AddBone("leg_r", "root", {0, 0.75f, 0.32f});
        b.Lathe("root", {0, 0.12f, 0}, {0, 0.95f, 0},
                {{0.03f, 0.22f}, {0.2f, 0.27f}, {0.97f, 0.28f}}, shell);
        b.Egg("turret", {0, 0.82f, 0}, {0, 1.22f, 0}, 0.29f, dome, 1.0f, {0, 0, 1}, Visor);
        b.Capsule("leg_l", {0, 0.75f, -0.32f}, {0.02f, 0.12f, -0.36f}, 0.07f, 0.06f, shell, 0.6f);
        b.MirrorLast("leg_r");
        b.Egg("leg_l", {-0.12f, 0.0f, -0.36f}, {0.16f, 0.1f, -0.36f}, 0.08f, dome, 1.2f);
        b.MirrorLast("leg_r");
        b.Egg("root", {-0.1f, 0.0f, 0}, {0.12f, 0.12f, 0}, 0.09f, dome, 1.0f);
    });
    add("devestator", "md2devestw.jpg", "md2devestb.jpg", Rig::Tank, Size(1, 0.011f), [=](B b) {
        const int hull = b.AddMaterial(M(Paint::Armour, 0xD8D4C0, 0x3A4038));
        const int track = b.AddMaterial(M(Paint::Metal, 0x8A8A88, 0x202022));
        // The four bones form one chain, so each carries the next. The pivots of root and top lie
        // at the rear, so a positive turn about z lifts the front of what hangs on them.
        b.AddBone("root", "", {-0.6f, 0, 0});
        b.AddBone("top", "root", {-0.72f, 0.45f, 0});
        b.AddBone("turret", "top", {0, 0.55f, 0});
        b.AddBone("barrel", "turret", {0.25f, 0.7f, 0});
        b.Capsule("root", {-0.5f, 0.38f, 0}, {0.5f, 0.38f, 0}, 0.22f, 0.2f, hull, 1.9f);
        for (int s = -1; s <= 1; s += 2)
            b.Capsule("root", {-0.55f, 0.16f, 0.42f * float(s)}, {0.6f, 0.16f, 0.42f * float(s)},
                      0.16f, 0.16f, track, 0.7f);
        b.Egg("turret", {-0.25f, 0.55f, 0}, {0.28f, 0.8f, 0}, 0.2f, hull, 1.1f, {0, 0, 1}, Visor);
        b.Capsule("barrel", {0.2f, 0.7f, -0.08f}, {0.95f, 0.72f, -0.08f}, 0.045f, 0.04f, track);
        b.Capsule("barrel", {0.2f, 0.7f, 0.08f}, {0.95f, 0.72f, 0.08f}, 0.045f, 0.04f, track);
    });
    add("fstorm", "md2fstormw.jpg", "md2fstormb.jpg", Rig::Craft, Size(2, 0.013f), [=](B b) {
        const int skin = b.AddMaterial(M(Paint::Armour, 0xE8E8F0, 0x30303A));
        const int glass = b.AddMaterial(M(Paint::Glow, 0x90E0FF, 0xFF6040));
        const int dark = b.AddMaterial(M(Paint::Metal, 0x8A8C98, 0x1A1A20));
        b.AddBone("root", "", {0, 0.4f, 0});
        b.AddBone("leg_l", "root", {0, 0.45f, -0.2f});
        b.AddBone("leg_r", "root", {0, 0.45f, 0.2f});
        b.AddBone("barrel", "root", {0.4f, 0.5f, 0});
        b.Capsule("root", {-0.6f, 0.6f, 0}, {0.55f, 0.55f, 0}, 0.18f, 0.12f, skin, 1.2f);
        b.Egg("root", {0.05f, 0.68f, 0}, {0.5f, 0.66f, 0}, 0.1f, glass, 1.0f, {0, 0, 1}, Visor);
        b.Lathe("root", {-0.2f, 0.55f, -0.15f}, {-0.45f, 0.62f, -0.9f},
                {{0.05f, 0.22f}, {0.5f, 0.2f}, {0.95f, 0.1f}}, skin, 0.12f, {0, 1, 0});
        b.MirrorLast("root");
        // A bone may be added after other parts, as long as it comes before the part that names
        // it.
        b.AddBone("fin", "root", {-0.55f, 0.7f, 0});
        b.Lathe("fin", {-0.55f, 0.7f, 0}, {-0.75f, 1.1f, 0}, {{0.05f, 0.18f}, {0.95f, 0.06f}}, skin,
                0.15f, {0, 0, 1});
        b.Capsule("root", {-0.7f, 0.5f, -0.22f}, {-0.2f, 0.5f, -0.22f}, 0.09f, 0.08f, dark);
        b.MirrorLast("root");
        b.Capsule("leg_l", {0, 0.45f, -0.2f}, {0.05f, 0.05f, -0.28f}, 0.04f, 0.03f, dark);
        b.MirrorLast("leg_r");
        b.Egg("leg_l", {-0.12f, 0.0f, -0.28f}, {0.2f, 0.05f, -0.28f}, 0.04f, dark, 1.0f);
        b.MirrorLast("leg_r");
        b.Capsule("barrel", {0.4f, 0.45f, 0}, {0.85f, 0.45f, 0}, 0.03f, 0.025f, dark);
    });
    add("slingshot", "md2slingsw.jpg", "md2slingsb.jpg", Rig::Walker, Size(3, 0.016f), [=](B b) {
        Humanoid h;
        // legsOnly drops trunk, arms and head, but Biped still adds their bones, so the pod can
        // hang on the spine bone.
        h.legs = 1.1f, h.bulk = 1.2f, h.legsOnly = true;
        h.pants = M(Paint::Metal, 0xD8DCE0, 0x3A3C44);
        h.boots = M(Paint::Metal, 0xA0A4A8, 0x2A2C30);
        h.shirt = h.pants;
        h.skin = h.pants;
        const Frame f = Biped(b, h);
        (void)f;
        // Only the legs and a cockpit: the torso parts give way to a pod.
        Body& body = b;
        const int pod = body.AddMaterial(M(Paint::Armour, 0xE8E0C8, 0x3A3A40));
        const int glass = body.AddMaterial(M(Paint::Glow, 0x80FF90, 0xFF5050));
        body.Egg("spine", {-0.35f, f.hip + 0.25f, 0}, {0.4f, f.hip + 0.3f, 0}, 0.3f, pod, 1.0f);
        body.Egg("spine", {0.15f, f.hip + 0.35f, 0}, {0.45f, f.hip + 0.32f, 0}, 0.14f, glass, 1.2f,
                 {0, 0, 1}, Visor);
        body.Capsule("spine", {0.1f, f.hip + 0.2f, -0.33f}, {0.6f, f.hip + 0.2f, -0.33f}, 0.05f,
                     0.04f, pod);
        body.MirrorLast("spine");
    });
    add("spider", "md2spiderw.jpg", "md2spiderb.jpg", Rig::Spider, Size(4, 0.019f), [=](B b) {
        const int shell = b.AddMaterial(M(Paint::Armour, 0xE0E4E8, 0x30323A));
        const int joint = b.AddMaterial(M(Paint::Metal, 0x8A8C90, 0x18181C));
        const int eye = b.AddMaterial(M(Paint::Glow, 0x60C0FF, 0xFF3030));
        b.AddBone("root", "", {0, 0.45f, 0});
        b.AddBone("neck", "root", {0.3f, 0.5f, 0});
        b.Egg("root", {-0.75f, 0.55f, 0}, {-0.1f, 0.6f, 0}, 0.3f, shell, 1.0f);
        b.Egg("root", {-0.2f, 0.45f, 0}, {0.35f, 0.5f, 0}, 0.2f, shell, 1.2f);
        b.Egg("neck", {0.25f, 0.45f, 0}, {0.55f, 0.48f, 0}, 0.13f, eye, 1.0f, {0, 0, 1}, Visor);
        for (int i = 0; i < 4; ++i) {
            const float x = 0.3f - float(i) * 0.17f;
            // The comparison counts as 1 or 0, so the knees of the first and last pairs stand out
            // by 0.45 and those of the middle two by 0.35.
            const float out = 0.35f + 0.1f * float(i == 0 || i == 3);
            const float fx = x + (float(i) - 1.5f) * 0.35f;
            for (int s = -1; s <= 1; s += 2) {
                // Leg names run from 0l to 3r. Each leg is two bones, the knee a child of the leg,
                // with its pivot at the point where the upper piece ends and the lower one begins.
                const std::string n = std::to_string(i) + (s < 0 ? "l" : "r");
                const float z = float(s);
                b.AddBone("leg" + n, "root", {x, 0.5f, 0.15f * z});
                b.AddBone("knee" + n, "leg" + n, {x + (fx - x) * 0.5f, 0.9f, out * z});
                b.Capsule("leg" + n, {x, 0.5f, 0.15f * z}, {x + (fx - x) * 0.5f, 0.9f, out * z},
                          0.05f, 0.04f, shell);
                b.Capsule("knee" + n, {x + (fx - x) * 0.5f, 0.9f, out * z},
                          {fx, 0.02f, (out + 0.35f) * z}, 0.04f, 0.02f, joint);
            }
        }
    });
    add("ontra", "md2ontraw.jpg", "md2ontrab.jpg", Rig::Biped, Size(5, 0.013f), [=](B b) {
        Humanoid h;
        h.bulk = 1.25f, h.face = Visor, h.head = 1.05f;
        h.skin = M(Paint::Metal, 0xE0E4E8, 0x34363E);
        h.shirt = M(Paint::Armour, 0xF0E0B0, 0x4A3A3A);
        h.pants = M(Paint::Metal, 0xC8CCD0, 0x2A2C34);
        h.boots = h.pants;
        const Frame f = Biped(b, h);
        Crown(b, f, b.AddMaterial(gold));
        b.Egg("spine", {0.0f, f.shoulder - 0.05f, -f.sw - 0.02f},
              {0.0f, f.shoulder + 0.12f, -f.sw - 0.02f}, 0.1f, b.AddMaterial(iron), 1.0f);
        b.MirrorLast("spine");
        b.Egg("spine", {0.12f, f.hip + 0.3f, 0}, {0.14f, f.hip + 0.42f, 0}, 0.06f,
              b.AddMaterial(gem), 1.0f);
    });

    // Set 9: demon pig, zombie, skeleton, succubus, witch, devil.
    add("pig", "md2pigw.jpg", "md2pigb.jpg", Rig::Biped, Size(0, 0.015f), [=](B b) {
        Humanoid h;
        h.bulk = 1.35f, h.belly = 0.12f, h.legs = 0.75f, h.head = 1.3f, h.neck = 0.2f,
        h.bareArms = true, h.bareLegs = true, h.face = GlowEyes;
        h.skin = M(Paint::Skin, 0xF0B0A8, 0x8A4A48);
        h.shirt = h.skin;
        h.pants = M(Paint::Leather, 0x6A4A3A, 0x2A1A18);
        const Frame f = Biped(b, h);
        Snout(b, f, f.skin, 0.08f, 0.08f);
        Ears(b, f, f.skin, 0.1f, 0.1f);
        Horns(b, f, b.AddMaterial(horn), 0.1f, 0.06f);
    });
    // A large scale asks for a small model: 0.54 / (0.04 * 1.4) = 9.64 units, with the same world
    // height as the others of kind 1. Nothing is added to the plain biped, so its Frame is not
    // kept.
    add("zombie", "md2zombiew.jpg", "md2zombieb.jpg", Rig::Biped, Size(1, 0.04f), [=](B b) {
        Humanoid h;
        h.hunch = 0.6f, h.bareArms = true;
        h.skin = M(Paint::Skin, 0xA8B890, 0x4A5A40);
        h.shirt = M(Paint::Cloth, 0x9A8A7A, 0x3A3030);
        h.pants = M(Paint::Cloth, 0x6A6A78, 0x2A2A30);
        Biped(b, h);
    });
    add("skeleton", "md2skeletonw.jpg", "md2skeletonb.jpg", Rig::Biped, Size(2, 0.017f), [=](B b) {
        Humanoid h;
        h.bulk = 0.55f, h.face = GlowEyes, h.bareArms = true, h.bareLegs = true, h.head = 1.1f;
        h.skin = bone;
        h.shirt = M(Paint::Bone, 0xE0D8C0, 0x6A6250);
        h.pants = h.skin;
        h.boots = h.skin;
        const Frame f = Biped(b, h);
        // Four ribs, 0.08 apart. Each reaches 0.165 to the side with its round end, while the thin
        // trunk gets to 0.17 * 0.55 * 1.35 = 0.126 at most, so they stand out.
        for (int k = 0; k < 4; ++k)
            b.Capsule("spine", {0.04f, f.hip + 0.18f + 0.08f * float(k), -0.14f},
                      {0.06f, f.hip + 0.18f + 0.08f * float(k), 0.14f}, 0.025f, 0.025f, f.skin,
                      1.0f);
        Sword(b, f, b.AddMaterial(iron), b.AddMaterial(leather));
        Shield(b, f, b.AddMaterial(M(Paint::Wood, 0x8A6A40, 0x3A2A1A)));
    });
    add("sukubus", "md2sukuw.jpg", "md2sukub.jpg", Rig::Biped, Size(3, 0.014f), [=](B b) {
        Humanoid h;
        h.bulk = 0.85f, h.bareArms = true, h.face = GlowEyes;
        h.skin = M(Paint::Skin, 0xE8A0A0, 0x8A2A3A);
        h.shirt = M(Paint::Leather, 0x4A2030, 0x1A0A10);
        h.pants = h.skin;
        h.boots = M(Paint::Leather, 0x3A1A24, 0x100810);
        const Frame f = Biped(b, h);
        b.Egg("neck", {-0.05f, f.headY - f.headR * 2.0f, 0}, {-0.03f, f.headY + f.headR * 1.1f, 0},
              f.headR * 1.05f, b.AddMaterial(M(Paint::Hair, 0x1A1010, 0xE0E0D0)), 1.1f);
        Horns(b, f, b.AddMaterial(horn), 0.12f, 0.06f);
        Wings(b, f, b.AddMaterial(M(Paint::Leather, 0x8A3040, 0x2A0A14)), 0.8f);
        Tail(b, f, f.skin, 0.6f, 0.03f);
    });
    add(
        "witch", "md2witchw.jpg", "md2witchb.jpg", Rig::Biped, Size(4, 0.014f),
        [=](B b) {
            Humanoid h;
            h.robe = true, h.hunch = 0.4f, h.bulk = 0.9f;
            h.skin = M(Paint::Skin, 0xC8D0A0, 0x6A7A50);
            h.shirt = M(Paint::Robe, 0x6A5A8A, 0x1A141E);
            const Frame f = Biped(b, h);
            PointedHat(b, f, f.shirt, 0.5f, 0.26f);
            Snout(b, f, f.skin, 0.06f, 0.03f);
            b.Egg("neck", {-0.07f, f.headY - f.headR * 2.2f, 0},
                  {-0.04f, f.headY + f.headR * 0.7f, 0}, f.headR * 1.0f,
                  b.AddMaterial(M(Paint::Hair, 0xB0B0B0, 0x3A3A3A)), 1.1f);
            Staff(b, f, b.AddMaterial(wood), b.AddMaterial(M(Paint::Glow, 0x90FF70, 0xFF40A0)),
                  1.5f);
        },
        true);
    add("belzebub", "md2belzebubw.jpg", "md2belzebubb.jpg", Rig::Biped, Size(5, 0.016f), [=](B b) {
        Humanoid h;
        h.bulk = 1.3f, h.bareArms = true, h.bareLegs = true, h.face = GlowEyes;
        h.skin = M(Paint::Skin, 0xE05840, 0x6A1414);
        h.shirt = h.skin;
        h.pants = M(Paint::Fur, 0x5A3020, 0x180C08);
        h.boots = M(Paint::Bone, 0x2A2020, 0x0A0808);
        const Frame f = Biped(b, h);
        Horns(b, f, b.AddMaterial(horn), 0.16f, 0.12f);
        Wings(b, f, b.AddMaterial(M(Paint::Leather, 0x7A2A20, 0x1A0808)), 0.9f);
        Tail(b, f, f.skin, 0.8f, 0.035f);
        const Vec3 hnd = Hand(f);
        const int metal = b.AddMaterial(M(Paint::Metal, 0xE0C060, 0x4A4A50));
        b.Capsule("fore_r", {hnd.x + 0.02f, 0.05f, hnd.z}, {hnd.x + 0.02f, 1.9f, hnd.z}, 0.022f,
                  0.022f, metal);
        // Three prongs on the shaft: their z offsets of -0.08, 0 and 0.08 widen to 0.1 at the
        // tips, and k * k shortens the outer two, which end at 2.05 against 2.1.
        for (int k = -1; k <= 1; ++k)
            b.Capsule("fore_r", {hnd.x + 0.02f, 1.85f, hnd.z + 0.08f * float(k)},
                      {hnd.x + 0.02f, 2.1f - 0.05f * float(k * k), hnd.z + 0.1f * float(k)}, 0.018f,
                      0.004f, metal);
    });

    // Set 10: hellhound, corpse, mummy, mutant, spectre, mad doctor.
    add("hellhound", "md2hhoundw.jpg", "md2hhoundb.jpg", Rig::Quadruped, Size(0, 0.015f), [=](B b) {
        Beast q;
        q.length = 1.1f, q.height = 0.8f, q.girth = 0.22f, q.legR = 0.06f, q.neck = 0.3f,
        q.head = 0.14f, q.headLen = 0.3f, q.paws = true;
        q.hide = M(Paint::Fur, 0x9A5030, 0x2A1410);
        q.hoof = M(Paint::Bone, 0x3A2A24, 0x100808);
        const BeastFrame bf = Quadruped(b, q, false);
        const int glow = b.AddMaterial(flame);
        b.Egg("neck", {bf.shoulderX + 0.3f, q.height + 0.3f, -0.05f},
              {bf.shoulderX + 0.25f, q.height + 0.45f, -0.08f}, 0.035f, bf.hide, 0.5f, {1, 0, 0});
        b.MirrorLast("neck");
        b.Egg("root", {-0.3f, q.height - 0.02f, 0}, {0.35f, q.height + 0.02f, 0}, 0.08f, glow,
              1.2f);
    });
    add("corpse", "md2corpsew.jpg", "md2corpseb.jpg", Rig::Biped, Size(1, 0.015f), [=](B b) {
        Humanoid h;
        h.bulk = 1.2f, h.belly = 0.05f, h.hunch = 0.7f, h.arms = 1.2f, h.bareArms = true;
        h.skin = M(Paint::Skin, 0xB0B8A0, 0x5A6048);
        h.shirt = M(Paint::Bandage, 0xB8A890, 0x4A4238);
        h.pants = M(Paint::Cloth, 0x5A5048, 0x201C1A);
        const Frame f = Biped(b, h);
        Hood(b, f, b.AddMaterial(M(Paint::Cloth, 0x7A6A5A, 0x2A2420)));
    });
    add("mummy", "md2mummyw.jpg", "md2mummyb.jpg", Rig::Biped, Size(2, 0.014f), [=](B b) {
        Humanoid h;
        h.bulk = 0.9f, h.face = GlowEyes, h.hunch = 0.2f;
        h.skin = M(Paint::Bandage, 0xEAE0C8, 0x6A6050);
        h.shirt = h.skin;
        h.pants = h.skin;
        h.boots = h.skin;
        const Frame f = Biped(b, h);
        // A short, wide lathe round the shoulders as a collar, with radius 0.21 near its lower
        // edge and 0.12 near the upper one.
        b.Lathe("spine", {0.02f, f.shoulder - 0.02f, 0}, {0.02f, f.shoulder + 0.1f, 0},
                {{0.1f, 0.21f}, {0.9f, 0.12f}}, b.AddMaterial(gold), 1.3f);
    });
    add("mutant", "md2mutantw.jpg", "md2mutantb.jpg", Rig::Biped, Size(3, 0.014f), [=](B b) {
        Humanoid h;
        h.bulk = 1.3f, h.hunch = 0.8f, h.head = 0.8f, h.arms = 1.25f, h.bareArms = true,
        h.face = GlowEyes;
        h.skin = M(Paint::Skin, 0xB0C090, 0x4A3A5A);
        h.shirt = M(Paint::Skin, 0xB0C090, 0x4A3A5A);
        h.pants = M(Paint::Cloth, 0x6A5A4A, 0x1A1818);
        const Frame f = Biped(b, h);
        const int lump = b.AddMaterial(M(Paint::Leather, 0xC0A070, 0x6A3A5A));
        b.Egg("spine", {-0.15f, f.shoulder - 0.1f, 0.12f}, {-0.1f, f.shoulder + 0.15f, 0.15f},
              0.16f, lump, 1.0f);
        b.Egg("fore_r", {0.06f, f.wrist - 0.2f, f.sw + 0.02f}, {0.04f, f.elbow, f.sw + 0.02f},
              0.09f, lump, 1.0f);
        // Three claws side by side on the right forearm only: they start 0.03 apart and spread to
        // 0.05 apart at the tips.
        for (int k = 0; k < 3; ++k)
            b.Capsule("fore_r", {0.06f, f.wrist - 0.15f, f.sw + 0.0f + 0.03f * float(k - 1)},
                      {0.18f, f.wrist - 0.3f, f.sw + 0.05f * float(k - 1)}, 0.015f, 0.004f,
                      b.AddMaterial(horn));
    });
    add("spectre", "md2spectrew.jpg", "md2spectreb.jpg", Rig::Floater, Size(4, 0.015f), [=](B b) {
        Humanoid h;
        h.robe = true, h.robeFlare = 0.05f, h.face = GlowEyes, h.arms = 1.3f, h.bulk = 0.9f;
        h.skin = M(Paint::Bone, 0xE0E8F0, 0x505868);
        h.shirt = M(Paint::Robe, 0xD8E0F0, 0x181828);
        const Frame f = Biped(b, h);
        Hood(b, f, f.shirt);
        Cape(b, f, f.shirt);
    });
    add(
        "drfreak", "md2drfreakw.jpg", "md2drfreakb.jpg", Rig::Biped, Size(5, 0.016f),
        [=](B b) {
            Humanoid h;
            h.head = 1.45f, h.bulk = 0.95f, h.robe = true, h.robeFlare = 0.22f;
            h.shirt = M(Paint::Cloth, 0xF4F4F0, 0x6A8A6A);
            h.skin = M(Paint::Skin, 0xE0C0A0, 0x8AA080);
            const Frame f = Biped(b, h);
            b.Egg("neck", {f.headR * 0.7f, f.headY + 0.01f, -0.05f},
                  {f.headR * 1.0f, f.headY + 0.02f, -0.05f}, 0.04f,
                  b.AddMaterial(M(Paint::Glow, 0xFFF0A0, 0x60FF60)), 1.0f);
            b.MirrorLast("neck");
            b.Egg("neck", {-0.05f, f.headY + f.headR * 0.2f, 0},
                  {-0.02f, f.headY + f.headR * 1.2f, 0}, f.headR * 1.05f,
                  b.AddMaterial(M(Paint::Hair, 0xF0F0F0, 0xE0E060)), 1.2f);
            const Vec3 hnd = Hand(f);
            b.Egg("fore_r", hnd + Vec3{0.02f, -0.05f, 0}, hnd + Vec3{0.04f, 0.18f, 0}, 0.06f,
                  b.AddMaterial(M(Paint::Glow, 0x70FF70, 0xFF60FF)), 1.0f);
        },
        true);

    // Scene figures: the candle room's spider, the space scene's sailing ship and base.
    out[std::size_t(FindIn(out, "r5d5"))].skinOf = "slingshot";
    // Sized{10} leaves the scale at 0, so the pixel limit stays off and the vertex budget alone
    // sets the grids; the same goes for the two figures below.
    add("spinne", "jade.jpg", "", Rig::Spider, Sized{10}, [=](B b) {
        const int body = b.AddMaterial(M(Paint::Chitin, 0x3A4A3A, 0x3A4A3A));
        const int eye = b.AddMaterial(M(Paint::Glow, 0xFF4020, 0xFF4020));
        b.AddBone("root", "", {0, 0.35f, 0});
        b.AddBone("neck", "root", {0.25f, 0.35f, 0});
        b.Egg("root", {-0.9f, 0.4f, 0}, {-0.1f, 0.5f, 0}, 0.38f, body, 1.0f);
        b.Egg("root", {-0.15f, 0.3f, 0}, {0.3f, 0.35f, 0}, 0.18f, body, 1.1f);
        b.Egg("neck", {0.22f, 0.28f, 0}, {0.42f, 0.3f, 0}, 0.1f, eye, 1.0f, {0, 0, 1}, GlowEyes);
        for (int i = 0; i < 4; ++i) {
            const float x = 0.25f - float(i) * 0.12f;
            const float fx = x + (float(i) - 1.5f) * 0.45f;
            for (int s = -1; s <= 1; s += 2) {
                const std::string n = std::to_string(i) + (s < 0 ? "l" : "r");
                const float z = float(s);
                b.AddBone("leg" + n, "root", {x, 0.35f, 0.12f * z});
                b.AddBone("knee" + n, "leg" + n, {x + (fx - x) * 0.5f, 0.75f, 0.5f * z});
                b.Capsule("leg" + n, {x, 0.35f, 0.12f * z}, {x + (fx - x) * 0.5f, 0.75f, 0.5f * z},
                          0.04f, 0.03f, body);
                b.Capsule("knee" + n, {x + (fx - x) * 0.5f, 0.75f, 0.5f * z},
                          {fx, 0.01f, 0.95f * z}, 0.03f, 0.01f, body);
            }
        }
    });
    add("ssail", "ssail.jpg", "", Rig::Still, Sized{600}, [=](B b) {
        const int hull = b.AddMaterial(M(Paint::Armour, 0xD0C8B8, 0xD0C8B8));
        const int sail = b.AddMaterial(M(Paint::Glow, 0xE0D8FF, 0xE0D8FF));
        const int metal = b.AddMaterial(M(Paint::Metal, 0x9A9CA8, 0x9A9CA8));
        b.AddBone("root", "", {0, 0, 0});
        b.AddBone("mast", "root", {0, 0.4f, 0});
        b.Capsule("root", {-1.0f, 0.3f, 0}, {1.0f, 0.3f, 0}, 0.25f, 0.12f, hull, 1.0f);
        b.Capsule("root", {-1.1f, 0.3f, 0}, {-0.7f, 0.3f, 0}, 0.15f, 0.15f, metal);
        b.Capsule("mast", {0, 0.4f, 0}, {0, 2.2f, 0}, 0.04f, 0.03f, metal);
        // The sail is thin across the ship, 0.08 along z, and reaches up to 0.7 to the front and
        // back of its axis. It hangs on the mast bone and turns with it.
        b.Lathe("mast", {0.05f, 0.7f, 0}, {0.05f, 2.1f, 0},
                {{0.05f, 0.5f}, {0.5f, 0.7f}, {0.95f, 0.3f}}, sail, 0.08f, {0, 0, 1});
        b.Lathe("root", {0, 0.25f, -0.2f}, {-0.3f, 0.2f, -1.2f}, {{0.05f, 0.3f}, {0.95f, 0.1f}},
                sail, 0.08f, {1, 0, 0});
        b.MirrorLast("root");
    });
    add("stbase", "stbase.jpg", "", Rig::Still, Sized{500}, [=](B b) {
        const int hull = b.AddMaterial(M(Paint::Armour, 0xC8CCD8, 0xC8CCD8));
        const int lights = b.AddMaterial(M(Paint::Glow, 0xFFE0A0, 0xFFE0A0));
        const int metal = b.AddMaterial(M(Paint::Metal, 0x8A8C98, 0x8A8C98));
        b.AddBone("root", "", {0, 0, 0});
        b.AddBone("mast", "root", {0, 0.5f, 0});
        b.Lathe("root", {0, 0.0f, 0}, {0, 0.5f, 0}, {{0.05f, 0.9f}, {0.5f, 1.0f}, {0.95f, 0.6f}},
                hull);
        b.Lathe("root", {0, 0.45f, 0}, {0, 0.62f, 0}, {{0.1f, 0.62f}, {0.9f, 0.62f}}, lights);
        b.Capsule("mast", {0, 0.5f, 0}, {0, 1.6f, 0}, 0.18f, 0.1f, metal);
        b.Egg("mast", {0, 1.5f, 0}, {0, 1.9f, 0}, 0.22f, hull);
        // Four arms at quarter turns, each with a pod. An arm starts at 0.9, inside the hull,
        // whose radius at that height is about 0.95, and its round end at 1.4 + 0.08 runs into the
        // pod centred at 1.5.
        for (int k = 0; k < 4; ++k) {
            const float a = float(k) * kPi / 2;
            b.Capsule("root", {0.9f * std::cos(a), 0.3f, 0.9f * std::sin(a)},
                      {1.4f * std::cos(a), 0.35f, 1.4f * std::sin(a)}, 0.08f, 0.08f, metal);
            b.Egg("root", {1.5f * std::cos(a), 0.15f, 1.5f * std::sin(a)},
                  {1.5f * std::cos(a), 0.55f, 1.5f * std::sin(a)}, 0.17f, hull, 1.0f, {0, 0, 1},
                  Visor);
        }
    });
    return out;
}

}  // namespace

// Built on the first call and kept for the whole run. The list does not change afterwards, so
// pointers into it, such as those FindCreature returns, stay good.
const std::vector<Creature>& Creatures() {
    static const std::vector<Creature> all = Build();
    return all;
}

namespace {
// Within the reader's 2,048.
constexpr int kVertices = 2000;
}  // namespace

// The first row of that name wins; an unknown name gives a null pointer, which callers must check.
const Creature* FindCreature(const std::string& model) {
    for (const Creature& c : Creatures())
        if (c.model == model) return &c;
    return nullptr;
}

// Tessellates twice when a pixel size is known: the first mesh gives the extent of the rest pose,
// from which the pixels per unit follow, and the second is cut to that. The recipe runs only once,
// as Tessellate leaves bones and parts alone.
Body MakeBody(const Creature& c) {
    Body b;
    c.build(b);
    // Lives outside the if because BorrowSkin keeps only its address and Tessellate reads it
    // below. A skinOf name must not lead back to this figure, or the calls would never end.
    Body lender;
    if (const Creature* other = c.skinOf.empty() ? nullptr : FindCreature(c.skinOf)) {
        lender = MakeBody(*other);
        b.BorrowSkin(lender);
    }
    b.Tessellate(kVertices);
    if (c.pixels > 0) {
        // The figure's scale from its rest pose, as PoseFrames takes it.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const Vec3& p : b.Rest()) lo = assets::Min(lo, p), hi = assets::Max(hi, p);
        // The larger of height and length; the width along z does not count. Height is taken from
        // the ground, or from the lowest point if that is below it, so a body from 0.2 to 2.0
        // counts as 2.0 high.
        const float extent = std::max(hi.y - std::min(lo.y, 0.0f), hi.x - lo.x);
        // c.pixels counts per model unit, and size / extent is model units per rest unit: for the
        // goblin with an extent of 2 that would be 2.08 * 29.87 / 2, about 31 pixels per rest
        // unit.
        if (extent > 0) b.Tessellate(kVertices, c.pixels * c.size / extent);
    }
    return b;
}

std::vector<std::vector<Vec3>> PoseFrames(const Creature& c, const Body& b, const FrameTable& t) {
    // The scale from the rest pose's height or length.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const Vec3& p : b.Rest()) lo = assets::Min(lo, p), hi = assets::Max(hi, p);
    // Must stay the same sum as in MakeBody, or the pixel size worked out there no longer fits the
    // figure written here.
    const float extent = std::max(hi.y - std::min(lo.y, 0.0f), hi.x - lo.x);
    // One scale serves all frames, so the figure does not change size as it moves. A body without
    // vertices leaves hi below lo and the extent negative, and falls back to 1.
    const float scale = extent > 0 ? c.size / extent : 1;
    std::vector<std::vector<Vec3>> frames;
    for (int f = 0; f < t.FrameCount(); ++f) {
        // Fresh for each frame: zero angles and an identity root, so nothing carries over from the
        // frame before.
        std::vector<Vec3> local(b.Bones().size());
        Xf root;
        PoseOf(c, b, MotionOf(t, f), local, root);
        std::vector<Vec3> p = b.Pose(local, root);
        // Sets the lowest point of this frame on y = 0 before scaling: with low 0.05 a point at
        // 1.05 lands at 1.0 * scale. As this is done frame by frame, a lift of the whole figure
        // through root alone leaves no trace in the result.
        float low = 1e9f;
        for (const Vec3& q : p) low = std::min(low, q.y);
        for (Vec3& q : p) q = Vec3{q.x, q.y - low, q.z} * scale;
        frames.push_back(std::move(p));
    }
    return frames;
}

std::string MD2Of(const Creature& c, const FrameTable& t) {
    const Body b = MakeBody(c);
    fixtures::MD2File file;
    const auto frames = PoseFrames(c, b, t);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        std::vector<std::array<float, 3>> pos;
        pos.reserve(frames[f].size());
        for (const Vec3& p : frames[f]) pos.push_back({p.x, p.y, p.z});
        // The frames share one vertex order, that of Rest(), so a command's vertex number means
        // the same point in each of them.
        file.Frames.push_back(fixtures::MD2PackFrame(c.model + std::to_string(f), pos));
    }
    // The commands are written once for the whole file. Each corner brings its own skin
    // coordinates, so a vertex on a seam can appear with two different values.
    for (const Strip& s : b.Strips()) {
        fixtures::MD2Command cmd;
        cmd.Strip = s.strip;
        for (const Corner& k : s.corners) cmd.Vertices.push_back({k.s, k.t, k.vertex});
        file.Commands.push_back(std::move(cmd));
    }
    return fixtures::MD2Bytes(file);
}

}  // namespace figures
