/*
 * Builds two lists of named image files whose pixels are computed, not loaded. Most textures begin
 * as a field, a function from u and v to a colour and a height; baking one with relief shading
 * gives a colour JPEG, and passing the same field on gives the matching normal map. The blinking
 * lamps and the sprites are instead drawn straight into a QImage. Each list entry stores a closure
 * that does this work when called, so everything it needs is captured by value. Fixed seeds tell
 * the surfaces apart, and fields that serve two files are built once and shared.
 */
#include "assets/scenery/scenetextures.h"

#include "assets/common/noise.h"
#include "assets/common/pictures.h"
#include "assets/textures/field.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace scenery {

namespace {

using assets::TileNoise;
using assets::Vec3;
using textures::Field;
using textures::Kind;
using textures::Mix;
using textures::Rgb;
using textures::Texel;
using textures::TextureFile;

constexpr float kPi = 3.14159265f;

// The closure runs after this function has returned, so it copies the name-independent arguments,
// field included. Relief and cavity set how strongly the baked height shades the colour.
TextureFile Jpeg(const std::string& name, int size, Field field, float relief = 0.3f,
                 float cavity = 0.3f) {
    return {"Textures/" + name, size, Kind::Colour, [=] {
                textures::Picture p = textures::Bake(size, field, 1);
                // One positive strength is enough to run the shading. Callers with a flat height,
                // such as the skies, pass 0 for both and skip it.
                if (relief > 0 || cavity > 0)
                    assets::ShadeRelief(p.colour, p.height, 4, relief, cavity, true);
                return assets::EncodeJpeg(p.colour, 92);
            }};
}

// Takes the field itself, not a baked picture. Give it the field used for the colour file and the
// bumps fall where the painted detail is.
TextureFile Normals(const std::string& name, int size, Field field, float strength) {
    return {"Textures/" + name, size, Kind::NormalMap,
            [=] { return assets::EncodeJpeg(textures::NormalMap(size, field, strength), 95); }};
}

// Eased step from 0 at a to 1 at b, flat outside. The edges may be given in falling order, which
// reverses the ramp: with a 0.42 and b 0.30, x 0.42 gives 0, 0.36 gives 0.5 and 0.30 gives 1. They
// must differ, since their difference is the divisor.
float Smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// ---- Surfaces of our own ---------------------------------------------------------

// The living room's wallpaper: a warm ground with embossed stripes of small
// lozenges and a plaster grain.
Field Wallpaper(unsigned seed) {
    const TileNoise n(seed);
    return [n](float u, float v) {
        // Eight whole cosine periods across u, so the left and right edges of the tile meet. Keep
        // the factor a whole number.
        const float stripe = 0.5f + 0.5f * std::cos(u * 2 * kPi * 8);
        // Distance from the middle of one of 16 columns, 0 to 0.5. Adding 16 keeps fmod's argument
        // from going negative for u down to -1, where the remainder would change sign.
        const float lu = std::fabs(std::fmod(u * 16 + 16, 1.0f) - 0.5f);
        const float lv = std::fabs(std::fmod(v * 32 + 32, 1.0f) - 0.5f);
        // The sum of both distances has diamond-shaped contours: full strength up to 0.30, nothing
        // from 0.42. At u 1/32, v 1/64 both distances are 0, so the lozenge is 1 while the stripe
        // is 0.5, and the lighter colour is mixed in at 0.35.
        const float lozenge = Smooth(0.42f, 0.30f, lu + lv);
        const float grain = n.Fractal(u, v, 32, 32, 3);
        const float cloud = n.Fractal(u, v, 4, 4, 3);
        Vec3 c = Mix(Rgb(196, 172, 132), Rgb(174, 146, 104), stripe * 0.6f);
        c = Mix(c, Rgb(214, 192, 150), lozenge * stripe * 0.7f);
        c = c * (1 + 0.04f * grain + 0.05f * cloud);
        // The height uses the same lozenge and stripe product as the tint, which keeps the
        // embossing on the light shapes. The broad clouding changes colour alone.
        return Texel{c, 0.6f * lozenge * stripe + 0.15f * grain};
    };
}

// Short grass over earth, in tufts.
Field Grass(unsigned seed) {
    const TileNoise n(seed);
    return [n](float u, float v) {
        const float tuft = n.Fractal(u, v, 12, 12, 4);
        // Four times as many noise cells along u as along v stretch the pattern into upright
        // streaks.
        const float blades = n.Turbulence(u, v, 96, 24, 2);
        // Bare earth begins where this slow noise passes 0.1 and is complete at 0.45, yet it is
        // mixed in at no more than half, so some green remains.
        const float earth = Smooth(0.1f, 0.45f, n.Fractal(u, v, 5, 5, 3));
        Vec3 c = Mix(Rgb(70, 108, 40), Rgb(110, 140, 56), 0.5f + 0.5f * tuft);
        c = Mix(c, Rgb(98, 82, 54), earth * 0.5f);
        c = c * (0.8f + 0.4f * blades);
        return Texel{c, 0.5f * blades + 0.3f * tuft};
    };
}

// Fine sand with wind ripples.
Field Sand(unsigned seed) {
    const TileNoise n(seed);
    return [n](float u, float v) {
        const float warp = n.Fractal(u, v, 3, 3, 3);
        // 24 whole waves along v keep the ripples continuous over the tile's edge. The warp bends
        // the crests: a warp of 0.5 shifts the wave by one full ripple.
        const float ripple = 0.5f + 0.5f * std::sin((v * 24 + warp * 2) * 2 * kPi);
        const float grain = n.Value(u, v, 192, 192);
        Vec3 c = Mix(Rgb(196, 170, 126), Rgb(168, 140, 98), ripple * 0.5f + 0.15f * warp);
        c = c * (1 + 0.06f * grain);
        return Texel{c, 0.5f * ripple + 0.1f * grain};
    };
}

// Bark: deep furrows along v (up the trunk) between ridged plates.
Field Bark(unsigned seed, Vec3 light, Vec3 dark) {
    const TileNoise n(seed);
    return [=](float u, float v) {
        const float wander = n.Fractal(u, v, 4, 2, 3);
        // The absolute sine falls to 0 at each whole number of its argument, which gives ten
        // furrows across u; without wander they lie at u 0, 0.1, 0.2 and so on. Wander makes them
        // drift sideways along the trunk.
        const float ridges = std::fabs(std::sin((u * 10 + wander * 0.8f) * kPi));
        const float plates = n.Cellular(u, v, 10, 4).f1;
        // Plates scale the ridges instead of being added, so the furrows stay low whatever the
        // plate pattern; the fine noise is what remains in them.
        const float h = ridges * (0.6f + 0.4f * plates) + 0.1f * n.Fractal(u, v, 48, 24, 2);
        // The clamp is for the colour mix alone. The height keeps its full range for relief and
        // normals.
        return Texel{Mix(dark, light, std::clamp(h, 0.0f, 1.0f)), h};
    };
}

// Clouds over a sky colour, even all over (the dome tiles it).
Field Sky(unsigned seed, Vec3 sky, Vec3 haze, Vec3 cloud, float cover) {
    const TileNoise n(seed);
    return [=](float u, float v) {
        const float f = 0.5f + 0.5f * n.Fractal(u, v, 4, 4, 6, 0.55f);
        // Cover lowers the noise level at which cloud starts. With 0.45, cloud begins at f 0.55
        // and is dense at 0.85; with 0.6 it begins at 0.4 and is dense at 0.7.
        const float d = Smooth(1 - cover, 1 - cover + 0.3f, f);
        const float wisps = n.Turbulence(u, v, 8, 8, 4);
        Vec3 c = Mix(sky, haze, 0.3f * wisps);
        c = Mix(c, cloud * (0.85f + 0.15f * f), d);
        return Texel{c, 0};
    };
}

// Common starting point for the stone surfaces, with cracks a darker shade of the dark colour.
// Callers may change the returned struct, as the lava and the mossy stones do, but must do so
// before making a field from it.
textures::Stone StoneOf(Vec3 light, Vec3 dark, unsigned seed, int cells, float cracks) {
    textures::Stone s;
    s.light = light;
    s.dark = dark;
    s.crack = dark * 0.55f;
    s.cells = cells;
    s.cracks = cracks;
    s.crackWidth = 0.02f;
    s.pits = 0.3f;
    s.roughness = 1;
    s.seed = seed;
    return s;
}

// The mortar argument is the joint's colour; the joint's width is the fixed 0.03 stored in the
// field called mortar.
textures::Blocks BlocksOf(textures::Stone stone, int courses, int perCourse, Vec3 mortar) {
    textures::Blocks b;
    b.stone = stone;
    b.courses = courses;
    b.perCourse = perCourse;
    b.mortar = 0.03f;
    b.mortarColour = mortar;
    return b;
}

// The gap colour is derived from the late wood, so the joints darken along with the chosen timber.
textures::Planks PlanksOf(Vec3 early, Vec3 late, unsigned seed, int planks, float cracks) {
    textures::Planks p;
    p.wood.early = early;
    p.wood.late = late;
    p.wood.rings = 9;
    p.wood.figure = 0.5f;
    p.wood.cracks = cracks;
    p.wood.seed = seed;
    p.planks = planks;
    p.gap = 0.015f;
    p.gapColour = late * 0.3f;
    return p;
}

// Second plate shade and seams are fractions of the plate colour, so one colour sets the whole
// panel scheme.
textures::Panels PanelsOf(Vec3 plate, unsigned seed, int grid) {
    textures::Panels p;
    p.plate = plate;
    p.plate2 = plate * 0.86f;
    p.seam = plate * 0.3f;
    p.grid = grid;
    p.depth = 3;
    p.vents = 0.3f;
    p.seed = seed;
    return p;
}

textures::Granite GraniteOf(unsigned seed) {
    textures::Granite g;
    g.colours[0] = Rgb(150, 146, 142);
    g.colours[1] = Rgb(92, 88, 86);
    g.colours[2] = Rgb(196, 186, 176);
    g.colours[3] = Rgb(40, 38, 40);
    // Sets the weight of the near-black grain alone; the other three keep the struct's own values.
    g.weights[3] = 0.4f;
    g.grains = 70;
    g.seed = seed;
    return g;
}

// ---- Painted pictures --------------------------------------------------------------

// 4 x 4 cells of station lights: each cell a frame of a panel of lamps that
// blink in their own rhythm (cell k = frame k, row by row).
QImage StationLights(int size, unsigned seed, QColor lamp, int lamps) {
    const assets::Noise n(seed);
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(QColor(16, 18, 24));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Four cells must fill the side, so size should be a multiple of 4. At 256 a cell is 64
    // pixels, and frame 6 starts at x 128, y 64.
    const int cell = size / 4;
    for (int k = 0; k < 16; ++k) {
        const int cx = (k % 4) * cell, cy = (k / 4) * cell;
        p.setPen(QColor(60, 66, 80));
        p.setBrush(QColor(34, 38, 48));
        p.drawRoundedRect(QRectF(cx + 2, cy + 2, cell - 4, cell - 4), 4, 4);
        const int per = lamps;
        // The lamp grid lies 4 pixels inside the cell on each side. With 64-pixel cells and 2
        // lamps a side the pitch is 28, which puts the first centre 18 pixels in.
        const float pitch = float(cell - 8) / per;
        for (int a = 0; a < per; ++a)
            for (int b = 0; b < per; ++b) {
                // Rhythm and phase are hashed from the lamp's column and row, not from k, so a
                // lamp keeps its own pattern through all sixteen frames.
                const int period = 2 + int(n.Hash(a, b, 1) % 6);
                const int phase = int(n.Hash(a, b, 2) % 16);
                // The lamp changes state every half period, rounded down. With period 5 and phase
                // 3 the half is 2: frame 0 is off, frames 1 and 2 are on, 3 and 4 off.
                const bool on = ((k + phase) / std::max(1, period / 2)) % 2 == 0;
                const QPointF c(cx + 4 + (a + 0.5f) * pitch, cy + 4 + (b + 0.5f) * pitch);
                const float r = pitch * 0.32f;
                if (on) {
                    QRadialGradient g(c, r * 2.2f);
                    g.setColorAt(0, lamp.lighter(150));
                    g.setColorAt(0.45, lamp);
                    // The last stop repeats the panel's fill colour, so the glow fades into the
                    // panel without a visible rim.
                    g.setColorAt(1, QColor(34, 38, 48));
                    p.setPen(Qt::NoPen);
                    p.setBrush(g);
                    p.drawEllipse(c, r * 2.2f, r * 2.2f);
                } else {
                    p.setPen(Qt::NoPen);
                    p.setBrush(lamp.darker(420));
                    p.drawEllipse(c, r, r);
                }
            }
    }
    return img;
}

// A round glow on black, its alpha the brightness.
QImage Glow(int size, QColor colour, float core, int rays, unsigned seed) {
    const assets::Noise n(seed);
    QImage img(size, size, QImage::Format_ARGB32);
    // The centre lies between pixels for even sizes, so the outermost pixels land exactly on -1
    // and 1: at 64 it is 31.5. A size of 1 would make it 0, and it is a divisor.
    const float c = 0.5f * (size - 1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x - c) / c, dy = (y - c) / c;
            const float r = std::hypot(dx, dy);
            // A tight Gaussian core plus a faint linear halo reaching to radius 1. They add up to
            // 1.35 in the middle, which the later clamp cuts to 1.
            float v = std::exp(-r * r / (core * core)) + 0.35f * std::max(0.0f, 1 - r);
            if (rays > 0) {
                const float a = std::atan2(dy, dx);
                // The absolute cosine peaks once per ray around the circle, every 60 degrees for 6
                // rays, and the 16th power narrows each peak to a thin beam. Noise varies the
                // beams' strength.
                v += 0.25f * std::pow(std::fabs(std::cos(a * rays * 0.5f)), 16.0f) *
                     std::max(0.0f, 1 - r) * (0.7f + 0.3f * n.Value(a * 3, 0));
            }
            // The reversed ramp leaves radii up to 0.8 untouched and reaches 0 at 1, so the
            // square's corners are empty and no edge shows.
            v = std::clamp(v * Smooth(1.0f, 0.8f, r), 0.0f, 1.0f);
            const int w = int(std::lround(255 * v));
            // The squared term whitens the bright middle. For colour 255, 150, 40 full brightness
            // gives 255, 255, 167, with the minimum preventing overflow.
            const int rr = std::min(255, int(colour.red() * v + 255 * v * v * 0.5f));
            const int gg = std::min(255, int(colour.green() * v + 255 * v * v * 0.5f));
            const int bb = std::min(255, int(colour.blue() * v + 255 * v * v * 0.5f));
            img.setPixel(x, y, qRgba(rr, gg, bb, w));
        }
    return img;
}

// 4 x 4 cells of a flame rising and flickering, on black.
QImage Fire(int size) {
    const assets::Noise n(71);
    QImage img(size, size, QImage::Format_ARGB32);
    const int cell = size / 4;
    for (int k = 0; k < 16; ++k) {
        const int ox = (k % 4) * cell, oy = (k / 4) * cell;
        // Phase of the animation, from 0 to 15/16. Subtracting it from the noise's vertical
        // coordinate moves the turbulence up the flame from frame to frame.
        const float t = float(k) / 16;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                // fx runs across the cell with 0 in the middle. fy is flipped because image rows
                // run downward: it is near 0 at the flame's foot and stays just below 1 at the
                // top.
                const float fx = (x + 0.5f) / cell - 0.5f, fy = 1 - (y + 0.5f) / cell;
                // Tongue narrowing upward, shifted by rising turbulence.
                const float turb =
                    n.Fractal(fx * 4, fy * 3 - t * 6, std::cos(t * 2 * kPi) * 2, 4) * 0.18f;
                // Half width, about 0.47 at the foot and tapering upward. The added 0.05 keeps the
                // division below away from 0 at the tip.
                const float width = 0.42f * std::pow(1 - fy, 0.8f) + 0.05f;
                // Scaling the turbulence by fy holds the foot still while the tip sways.
                const float d = std::fabs(fx + turb * fy) / width;
                // A parabola across the tongue, faded in over the lowest tenth and out toward the
                // top. It goes negative outside the tongue, so the clamp that follows is needed
                // before the colours are worked out.
                float v =
                    (1 - d * d) * Smooth(0.0f, 0.1f, fy) * (1 - Smooth(0.6f, 1.0f, fy + turb));
                v = std::clamp(v * 1.8f, 0.0f, 1.0f);
                // Red rises fastest, then green, and blue starts only once v cubed passes 0.3, so
                // edges are red and the heart pale yellow. A v of 0.5 gives 229, 56, 0; a v of 1
                // gives 255, 204, 178.
                const int r = int(255 * std::min(1.0f, v * 1.8f));
                const int g = int(255 * std::clamp(v * v * 1.1f, 0.0f, 1.0f) * 0.8f);
                const int b = int(255 * std::clamp(v * v * v - 0.3f, 0.0f, 1.0f));
                img.setPixel(ox + x, oy + y, qRgba(r, g, b, int(255 * v)));
            }
    }
    return img;
}

// A spider's web: spokes and a spiral of thread on transparent.
QImage Web(int size) {
    const assets::Noise n(72);
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size * 0.5, size * 0.5);
    const int spokes = 14;
    std::vector<float> angle(spokes), reach(spokes);
    for (int s = 0; s < spokes; ++s) {
        // Spokes are spaced evenly and then shifted by up to 0.3 of a step for noise within plus
        // or minus 1, so they stay in angular order, which the ring threads rely on.
        angle[s] = (s + 0.3f * n.Value(float(s), 0.5f)) * 2 * kPi / spokes;
        reach[s] = size * (0.44f + 0.05f * n.Value(float(s), 3.5f));
    }
    p.setPen(QPen(QColor(235, 235, 240, 220), size / 170.0));
    for (int s = 0; s < spokes; ++s)
        p.drawLine(c, c + QPointF(std::cos(angle[s]), std::sin(angle[s])) * reach[s]);
    p.setPen(QPen(QColor(225, 225, 235, 190), size / 220.0));
    // Each pass draws one closed ring, at 0.08 of the spokes' reach for the first and 0.935 for
    // the last, so the spoke ends stick out beyond the web.
    for (int ring = 0; ring < 16; ++ring) {
        const float f = 0.08f + ring * 0.057f;
        QPainterPath path;
        // One step more than there are spokes: the last returns to spoke 0 and closes the ring.
        for (int s = 0; s <= spokes; ++s) {
            const int i = s % spokes;
            const QPointF q = c + QPointF(std::cos(angle[i]), std::sin(angle[i])) * reach[i] * f;
            if (s == 0)
                path.moveTo(q);
            else {
                const int prev = (s - 1) % spokes;
                // On the closing step spoke 0 counts as one turn further on. Otherwise the mean of
                // about 5.83 and 0 would be 2.92, on the far side of the web, instead of 6.06.
                const float mid =
                    0.5f * (angle[prev] + (s == spokes ? angle[i] + 2 * kPi : angle[i]));
                // The control point sits at 0.9 of the two spokes' mean radius, which pulls each
                // thread inward between them.
                const QPointF sag = c + QPointF(std::cos(mid), std::sin(mid)) *
                                            (0.5f * (reach[prev] + reach[i]) * f * 0.9f);
                path.quadTo(sag, q);
            }
        }
        p.drawPath(path);
    }
    return img;
}

// A card of grass blades, rooted along the bottom edge.
QImage GrassCard(int size) {
    const assets::Noise n(73);
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int b = 0; b < 70; ++b) {
        // The last argument of Random differs for each property, so position, height, lean, width
        // and shade vary independently and repeat on each run.
        const float x = size * (0.02f + 0.96f * n.Random(b, 0, 1));
        // Blades of a fifth to half of the card, so that the meadow's
        // tufts beside the board stay below the pieces on its far corner.
        const float h = size * (0.2f + 0.3f * n.Random(b, 0, 2));
        const float lean = size * 0.25f * (n.Random(b, 0, 3) - 0.5f);
        const float w = size * (0.012f + 0.012f * n.Random(b, 0, 4));
        // Image y grows downward, so the root is at y = size and the tip above it. The control
        // point takes a fifth of the lean at 0.6 of the height: blades rise nearly straight, then
        // bend over.
        const QPointF root(x, size), tip(x + lean, size - h),
            ctrl(x + lean * 0.2f, size - h * 0.6f);
        QPainterPath blade;
        // w is half the width at the root. Both sides curve to the same tip, which makes the blade
        // end in a point.
        blade.moveTo(root - QPointF(w, 0));
        blade.quadTo(ctrl - QPointF(w * 0.6f, 0), tip);
        blade.quadTo(ctrl + QPointF(w * 0.6f, 0), root + QPointF(w, 0));
        blade.closeSubpath();
        const int shade = int(60 * n.Random(b, 0, 5));
        QLinearGradient g(root, tip);
        g.setColorAt(0, QColor(40 + shade / 2, 80 + shade, 24));
        g.setColorAt(1, QColor(120 + shade, 170 + shade / 2, 60));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(blade);
    }
    return img;
}

}  // namespace

// Fields used for both a colour file and a normal map are named first, so the two entries cannot
// drift apart. Changing such a field changes both files.
std::vector<TextureFile> SceneTextures() {
    using namespace textures;
    std::vector<TextureFile> t;
    const Field wallpaper = Wallpaper(401);
    const Field backdrop = BlockField(BlocksOf(
        StoneOf(Rgb(150, 140, 124), Rgb(112, 104, 92), 402, 3, 0.2f), 6, 3, Rgb(70, 64, 58)));
    const Field wall0 = BlockField(BlocksOf(
        StoneOf(Rgb(170, 150, 120), Rgb(128, 110, 86), 403, 3, 0.25f), 4, 2, Rgb(84, 76, 66)));
    Marble marble;
    marble.base = Rgb(226, 222, 214);
    marble.cloud = Rgb(200, 196, 190);
    marble.vein = Rgb(120, 118, 116);
    marble.vein2 = Rgb(160, 158, 154);
    marble.seed = 404;
    const Field siding = PlankField(PlanksOf(Rgb(150, 126, 96), Rgb(112, 90, 66), 405, 8, 0.4f));
    const Field plank = PlankField(PlanksOf(Rgb(164, 120, 76), Rgb(120, 84, 50), 406, 4, 0.2f));
    const Field grass = Grass(407);
    const Field berg = StoneField(StoneOf(Rgb(128, 118, 104), Rgb(84, 78, 70), 408, 5, 0.5f));
    const Field bark = Bark(409, Rgb(112, 92, 70), Rgb(44, 34, 26));
    const Field sand = Sand(410);
    textures::Stone dirtStone = StoneOf(Rgb(120, 100, 76), Rgb(90, 74, 56), 411, 6, 0.3f);
    dirtStone.pits = 0.6f;
    const Field dirt = StoneField(dirtStone);
    textures::Stone lava = StoneOf(Rgb(70, 60, 56), Rgb(40, 34, 32), 412, 5, 0.7f);
    // Replaces the dark crack colour that StoneOf derived, so the cracks show as orange veins in
    // dark rock.
    lava.crack = Rgb(230, 96, 20);
    lava.crackWidth = 0.03f;
    const Field ufo = PanelField(PanelsOf(Rgb(150, 156, 166), 413, 8));
    const Field station1 = PanelField(PanelsOf(Rgb(120, 134, 156), 414, 8));
    const Field station2 = PanelField(PanelsOf(Rgb(90, 96, 108), 415, 4));
    const Field stationFloor = PanelField(PanelsOf(Rgb(100, 104, 110), 416, 4));
    const Field trim = BlockField(BlocksOf(
        StoneOf(Rgb(120, 116, 110), Rgb(90, 86, 82), 417, 2, 0.1f), 2, 1, Rgb(60, 58, 56)));
    textures::Stone old = StoneOf(Rgb(130, 122, 110), Rgb(96, 90, 80), 418, 4, 0.6f);
    old.moss = 0.3f;
    const Field oldStone = StoneField(old);
    const Field granite = GraniteField(GraniteOf(419));
    const Field ceiling = PlankField(PlanksOf(Rgb(84, 62, 44), Rgb(56, 40, 28), 420, 3, 0.3f));
    const Field podest = BlockField(BlocksOf(
        StoneOf(Rgb(150, 146, 140), Rgb(118, 114, 108), 421, 2, 0.1f), 2, 2, Rgb(70, 68, 64)));
    const Field floorH = BlockField(
        BlocksOf(StoneOf(Rgb(96, 88, 78), Rgb(64, 58, 52), 422, 3, 0.4f), 4, 3, Rgb(30, 28, 26)));
    textures::Stone wallStone = StoneOf(Rgb(86, 80, 72), Rgb(56, 52, 48), 423, 3, 0.4f);
    // Must be set before BlocksOf, which copies the stone into the blocks.
    wallStone.moss = 0.4f;
    const Field wallH = BlockField(BlocksOf(wallStone, 6, 2, Rgb(28, 26, 24)));
    Tint gray;
    gray.base = Rgb(52, 52, 54);
    gray.second = Rgb(44, 44, 46);
    gray.seed = 424;

    t.push_back(Jpeg("room1wall.jpg", 512, wallpaper, 0.25f, 0.2f));
    t.push_back(Normals("room1wallb.jpg", 512, wallpaper, 2));
    t.push_back(Normals("backg10n.jpg", 256, backdrop, 3));
    t.push_back(Jpeg("wall0.jpg", 256, wall0));
    t.push_back(Normals("marblewb.jpg", 256, MarbleField(marble), 2));
    t.push_back(Jpeg("_siding4.jpg", 256, siding));
    t.push_back(Normals("walln.jpg", 256, wall0, 3));
    t.push_back(Jpeg("plank.jpg", 256, plank));
    t.push_back(Normals("plankn.jpg", 256, plank, 3));
    t.push_back(Jpeg("veg004.jpg", 256, grass, 0.3f, 0.2f));
    t.push_back(Jpeg("berg.jpg", 256, berg, 0.4f, 0.3f));
    t.push_back(Jpeg("bark01.jpg", 256, bark, 0.4f, 0.4f));
    t.push_back(Normals("t1_nr.jpg", 256, bark, 4));
    t.push_back(Jpeg("skyb3.jpg", 512,
                     Sky(425, Rgb(70, 120, 196), Rgb(120, 160, 214), Rgb(236, 238, 242), 0.45f), 0,
                     0));
    t.push_back(Jpeg("sandw.jpg", 256, sand, 0.3f, 0.1f));
    t.push_back(Normals("dirtb.jpg", 256, dirt, 3));
    t.push_back(Jpeg("cage.jpg", 256, StoneField(lava), 0.4f, 0.3f));
    t.push_back(Jpeg("env3.jpg", 256, ufo));
    t.push_back(Jpeg("border7.jpg", 512,
                     Sky(426, Rgb(120, 50, 36), Rgb(170, 80, 40), Rgb(80, 64, 62), 0.6f), 0, 0));
    t.push_back(Jpeg("env31.jpg", 256, station1));
    t.push_back(Jpeg("env32.jpg", 256, station2));
    t.push_back(Normals("floor2b.jpg", 256, stationFloor, 3));
    const QColor lamps[5] = {QColor(90, 220, 120), QColor(240, 180, 60), QColor(80, 170, 255),
                             QColor(255, 80, 70), QColor(200, 120, 255)};
    // Yields env33.jpg to env37.jpg with 2, 3, 4, 2 and 3 lamps a side. Colour, seed and count are
    // put in locals so that each closure keeps its own copies after the loop has moved on.
    for (int k = 0; k < 5; ++k) {
        const QColor lamp = lamps[k];
        const unsigned seed = 430 + unsigned(k);
        const int count = 2 + k % 3;
        t.push_back({"Textures/env3" + std::to_string(3 + k) + ".jpg", 256, Kind::Whole, [=] {
                         return assets::EncodeJpeg(StationLights(256, seed, lamp, count), 92);
                     }});
    }
    t.push_back(Normals("crWall_Trimn.jpg", 256, trim, 3));
    t.push_back(Normals("stoneoldbb.jpg", 256, oldStone, 3));
    t.push_back(Jpeg("granit.jpg", 256, granite, 0.2f, 0.1f));
    t.push_back(Normals("granitbump.jpg", 256, granite, 2));
    t.push_back(Jpeg("crCeilingPCX.jpg", 256, ceiling));
    t.push_back(Normals("podestn.jpg", 256, podest, 3));
    t.push_back(Jpeg("envhfloor.jpg", 256, floorH, 0.4f, 0.4f));
    t.push_back(Normals("envhfloorn.jpg", 256, floorH, 3));
    t.push_back(Jpeg("envhwall.jpg", 256, wallH, 0.4f, 0.4f));
    t.push_back(Jpeg("darkgray.jpg", 256, TintField(gray), 0, 0));
    return t;
}

std::vector<TextureFile> SceneImages() {
    // Wraps a painter in a closure that paints and encodes when called. Size is handed to the
    // painter there, so painters with further settings are wrapped in lambdas taking the size
    // alone.
    auto tga = [](const std::string& name, int size, std::function<QImage(int)> paint) {
        return TextureFile{"Textures/" + name, size, Kind::Whole,
                           [=] { return assets::EncodeTga32(paint(size)); }};
    };
    return {
        tga("fire.tga", 256, Fire),
        tga("spider.tga", 256, Web),
        tga("grass1.tga", 256, GrassCard),
        tga("flmglint.tga", 64, [](int s) { return Glow(s, QColor(255, 150, 40), 0.25f, 0, 74); }),
        tga("shine2.tga", 64, [](int s) { return Glow(s, QColor(255, 220, 90), 0.3f, 6, 75); }),
        tga("shine3.tga", 128, [](int s) { return Glow(s, QColor(170, 190, 255), 0.2f, 8, 76); }),
    };
}

}  // namespace scenery
