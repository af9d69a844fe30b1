// Procedural surfaces as fields over the unit square: each gives a colour
// and a height at (u, v), u along the picture's width, v down it. Every
// field tiles (its noise repeats with the square), so a picture baked from
// it repeats without a seam; the heights make the normal maps and the baked
// relief of the same surface.
#pragma once

#include "assets/common/imagetools.h"
#include "assets/common/noise.h"
#include "assets/common/vecmath.h"

#include <QImage>

#include <cstdint>
#include <functional>

namespace textures {

using assets::Vec3;

struct Texel {
    Vec3 colour;  // 0 .. 1 per channel, as stored
    float height = 0;
};

using Field = std::function<Texel(float u, float v)>;

struct Picture {
    QImage colour;
    assets::HeightField height;
};

// Samples the field at every pixel (the mean of ss x ss samples inside it).
Picture Bake(int size, const Field& field, int ss = 1);
QImage Colour(int size, const Field& field, int ss = 1);
// The tangent-space normal map of the field's heights.
QImage NormalMap(int size, const Field& field, float strength);

inline Vec3 Rgb(int r, int g, int b) {
    return Vec3{float(r) / 255, float(g) / 255, float(b) / 255};
}
inline Vec3 Mix(Vec3 a, Vec3 b, float t) {
    return assets::Lerp(a, b, t);
}
inline Vec3 Mul(Vec3 a, Vec3 b) {
    return Vec3{a.x * b.x, a.y * b.y, a.z * b.z};
}

// ---- Recipes -----------------------------------------------------------------
// Grain and veins run along u, so that a frame side, whose u runs along it,
// shows its grain lengthwise.

struct Wood {
    Vec3 early, late;         // colours of the early and the late wood of a ring
    int rings = 10;           // growth rings across the picture
    float latewood = 0.6f;    // how far a ring turns to the late colour
    float ringWarp = 0.4f;    // wobble of the rings, in rings
    float figure = 0.0f;      // broad arcs of flat-sawn boards, in rings
    float streaks = 0.12f;    // fine streaks along the grain
    float pores = 0.25f;      // darkness of the pores in the early wood
    int poreRows = 150;       // pore cells across the picture
    float variation = 0.08f;  // broad drift of the colour
    float rays = 0.0f;        // medullary rays (quarter-sawn oak's flecks)
    float cracks = 0.0f;      // weathered cracks along the grain
    std::uint32_t seed = 1;
};
Field WoodField(const Wood& w);

struct Marble {
    Vec3 base, cloud;  // ground and its clouds
    float clouds = 0.5f;
    Vec3 vein;  // main veins
    float veins = 0.7f;
    int du = 1, dv = 1;       // the veins' direction, whole periods across the picture
    float turbulence = 0.7f;  // how far the veins wander
    float sharpness = 6;      // higher: thinner veins
    Vec3 vein2;               // hairline veins
    float veins2 = 0.3f;
    float glow = 0.0f;  // a soft halo of vein colour around the veins
    std::uint32_t seed = 1;
};
Field MarbleField(const Marble& m);

struct Banded {  // jasper, agate: bands through a colour ramp
    assets::ColorRamp ramp;
    int du = 0, dv = 3;
    float warp = 0.6f;
    float speckle = 0.1f;  // fine dark and light dots
    float spots = 0.0f;    // rounder spots of the ramp's end colour
    std::uint32_t seed = 1;
};
Field BandedField(const Banded& b);

struct Quartz {
    Vec3 base, tint;  // milky ground, the tint of its domains
    float domains = 0.5f;
    float cloud = 0.05f;
    Vec3 vein;
    float veins = 0.15f;
    std::uint32_t seed = 1;
};
Field QuartzField(const Quartz& q);

struct Granite {
    Vec3 colours[4];
    float weights[4] = {1, 1, 1, 1};
    int grains = 60;  // grain cells across the picture
    float mottle = 0.08f;
    std::uint32_t seed = 1;
};
Field GraniteField(const Granite& g);

struct Stone {  // slabs, rough and old stone
    Vec3 light, dark, crack;
    float mottle = 0.5f;
    int cells = 4;  // crack cells across the picture
    float cracks = 0.5f;
    float crackWidth = 0.03f;
    float pits = 0.3f;
    float roughness = 1;     // height of the fine relief
    float moss = 0;          // greenish stain in the hollows
    float cellTone = 0.07f;  // tone differences between the crack cells
    std::uint32_t seed = 1;
};
Field StoneField(const Stone& s);

struct Leather {
    Vec3 base, crease;
    int cells = 48;
    float creases = 0.5f;
    float wrinkles = 0.3f;
    float variation = 0.1f;
    std::uint32_t seed = 1;
};
Field LeatherField(const Leather& l);

struct Metal {
    Vec3 base, dark;
    float brushed = 0.15f;  // streaks along u
    float haze = 0.08f;
    float hammered = 0;  // dimples
    int dimples = 24;
    float pitting = 0;  // fine dark pores (cast iron)
    std::uint32_t seed = 1;
};
Field MetalField(const Metal& m);

struct Panels {  // science-fiction hull plates
    Vec3 plate, plate2, seam;
    int grid = 8;        // the layout's grid across the picture
    int depth = 3;       // splits of the square
    float vents = 0.3f;  // share of plates with vent slots
    float rivets = 1;
    std::uint32_t seed = 1;
};
Field PanelField(const Panels& p);

struct Caustics {  // light through water
    Vec3 deep, light;
    int cells = 6;
    float strength = 0.6f;
    std::uint32_t seed = 1;
};
Field CausticField(const Caustics& c);

struct Tint {  // glass, lacquer and other plain surfaces
    Vec3 base, second;
    float swirl = 0.5f;  // how much of the second colour the swirls show
    float streaks = 0.0f;
    float grain = 0.01f;
    int scale = 3;
    std::uint32_t seed = 1;
};
Field TintField(const Tint& t);

struct Tracery {  // a carved lattice of quatrefoils over a field
    Field ground;
    int cells = 8;
    float depth = 1;
};
Field TraceryField(const Tracery& t);

// The field turned a quarter: its grain runs along v (up a turned piece,
// whose v runs along the profile).
Field Transposed(Field f);

struct Planks {  // boards laid along u with gaps and butt joints
    Wood wood;
    int planks = 4;     // rows across the picture
    float gap = 0.01f;  // share of a row
    Vec3 gapColour;
    float wear = 0.2f;  // darker, rounder edges
};
Field PlankField(const Planks& p);

struct Blocks {  // dressed stone blocks in courses, each course shifted by half
    Stone stone;
    int courses = 4;  // rows across the picture (even, so that it tiles)
    int perCourse = 2;
    float mortar = 0.02f;  // share of a course
    Vec3 mortarColour;
};
Field BlockField(const Blocks& b);

}  // namespace textures
