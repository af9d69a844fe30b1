/*
 * Lists the textures of the boards, pieces, reflections and tables, and writes such lists out. An
 * entry holds a path, a size, a kind and a function that makes the encoded bytes, so building a
 * list draws nothing. Material presets fill a parameter struct, which callers often copy and
 * adjust before turning it into a field; Jpeg and Normals then wrap the field in an entry.
 * WriteTextures runs the functions on several threads and writes the results in list order, which
 * is why the entries carry their own copies of what they draw from.
 */
#include "assets/textures/catalog.h"

#include "assets/common/imagetools.h"
#include "assets/common/pictures.h"
#include "assets/textures/field.h"
#include "assets/textures/studio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace textures {

namespace {

using assets::ColorRamp;
using assets::Vec3;

// Two pictures go beyond these sizes and give 1024 directly: the whole Jaspa board and
// marble15.jpg.
constexpr int kSquare = 512;    // squares, frames and the default material
constexpr int kMaterial = 256;  // the other piece materials
constexpr int kCube = 128;      // cube map faces

// Entry for a colour picture. The lambda copies the field and the figures, because it runs long
// after this function has returned, and on a worker thread.
TextureFile Jpeg(const std::string& name, int size, Field field, int ss = 1, float relief = 0,
                 float cavity = 0, float reliefStrength = 4) {
    return {"Textures/" + name, size, Kind::Colour, [=] {
                if (relief <= 0 && cavity <= 0)
                    return assets::EncodeJpeg(Colour(size, field, ss), 92);
                // With relief or cavity above zero the height is baked along with the colour, and
                // its shading is worked into the colour before encoding. With both at zero the
                // shorter path above skips the height, and reliefStrength has no effect.
                Picture p = Bake(size, field, ss);
                assets::ShadeRelief(p.colour, p.height, reliefStrength, relief, cavity, true);
                return assets::EncodeJpeg(p.colour, 92);
            }};
}

// vUp: for the board surface, whose v runs up the picture as seen from the
// player (v 0 at the near edge), so that the shaders' binormal,
// cross(normal, tangent), points along -v there: green is turned over.
TextureFile Normals(const std::string& name, int size, Field field, float strength,
                    bool vUp = false) {
    // Takes the same kind of field as Jpeg, so a normal map matches a colour map when both are
    // given the same field.
    return {"Textures/" + name, size, Kind::NormalMap, [=] {
                QImage img = NormalMap(size, field, strength);
                if (vUp)
                    for (int y = 0; y < img.height(); ++y) {
                        // The cast needs an image of 32 bits per pixel, which NormalMap must
                        // therefore return. Only green changes: 200 becomes 55, while the neutral
                        // 128 becomes 127.
                        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                        for (int x = 0; x < img.width(); ++x)
                            line[x] = qRgb(qRed(line[x]), 255 - qGreen(line[x]), qBlue(line[x]));
                    }
                return assets::EncodeJpeg(img, 95);
            }};
}

// For colour ramps, whose stops are given as QColor here; the other parameters take the Vec3 that
// Rgb yields.
QColor Q(int r, int g, int b) {
    return QColor(r, g, b);
}

// ---- Woods ----------------------------------------------------------------------

Wood LightOak(std::uint32_t seed) {
    // The base of every oak in this file, so a change here reaches far: DarkOak, the oak squares,
    // two frames, the weathered cabin.jpg and the plank table all start from it and override a few
    // fields.
    Wood w;
    w.early = Rgb(218, 184, 134);
    w.late = Rgb(186, 142, 92);
    w.rings = 11;
    w.latewood = 0.42f;
    w.ringWarp = 0.25f;
    w.figure = 0.5f;
    w.streaks = 0.06f;
    w.pores = 0.14f;
    w.poreRows = 260;
    w.variation = 0.04f;
    w.seed = seed;
    return w;
}

Wood DarkOak(std::uint32_t seed) {
    // Starts from the light oak with the same seed, so that colours and pore strength are the sole
    // differences and the ring figures stay shared.
    Wood w = LightOak(seed);
    w.early = Rgb(112, 74, 44);
    w.late = Rgb(80, 50, 28);
    w.pores = 0.22f;
    return w;
}

Wood Maple(std::uint32_t seed) {
    // Serves the pale squares of design 3 and, with its colours and rings changed, both Jaspa
    // piece woods.
    Wood w;
    w.early = Rgb(234, 212, 172);
    w.late = Rgb(214, 186, 140);
    w.rings = 12;
    w.latewood = 0.35f;
    w.ringWarp = 0.3f;
    w.figure = 0.4f;
    w.streaks = 0.05f;
    w.pores = 0.04f;
    w.poreRows = 220;
    w.variation = 0.03f;
    w.seed = seed;
    return w;
}

Wood Walnut(std::uint32_t seed) {
    // Leaves poreRows at the struct's default, unlike the oaks and the maple.
    Wood w;
    w.early = Rgb(104, 70, 46);
    w.late = Rgb(64, 40, 26);
    w.rings = 8;
    w.latewood = 0.6f;
    w.ringWarp = 0.5f;
    w.figure = 0.9f;
    w.streaks = 0.09f;
    w.pores = 0.2f;
    w.variation = 0.06f;
    w.seed = seed;
    return w;
}

Wood DarkWood(std::uint32_t seed) {  // ebony-like, for the default black pieces
    Wood w;
    w.early = Rgb(34, 25, 20);
    w.late = Rgb(17, 12, 10);
    w.rings = 14;
    w.latewood = 0.7f;
    w.ringWarp = 0.4f;
    w.figure = 0.5f;
    w.streaks = 0.1f;
    w.pores = 0.2f;
    w.variation = 0.05f;
    w.seed = seed;
    return w;
}

// ---- Stones ---------------------------------------------------------------------

Quartz MilkyQuartz(std::uint32_t seed) {
    // Shared by whiteQz.jpg and the whole Jaspa board, which pass different seeds and so show
    // different cuts of one stone.
    Quartz q;
    q.base = Rgb(230, 221, 210);
    q.tint = Rgb(234, 214, 202);
    q.domains = 0.6f;
    q.cloud = 0.035f;
    q.vein = Rgb(212, 196, 190);
    q.veins = 0.25f;
    q.seed = seed;
    return q;
}

// dark scales the ramp's colours and nothing else; the bands keep their shape. The products are
// cut to whole numbers, so 0.95 turns 92 into 87 and 132 into 125. Above about 1.93 the brightest
// channel would leave the range 0..255.
Banded RedJasper(std::uint32_t seed, float dark) {
    Banded b;
    auto k = [dark](int r, int g, int bl) {
        return Q(int(r * dark), int(g * dark), int(bl * dark));
    };
    b.ramp.Stop(0, k(92, 34, 28))
        .Stop(0.3f, k(116, 44, 34))
        .Stop(0.55f, k(106, 40, 31))
        .Stop(0.8f, k(132, 60, 42))
        .Stop(1, k(78, 28, 23));
    b.du = 1;
    b.dv = 2;
    b.warp = 0.5f;
    b.speckle = 0.07f;
    b.spots = 0.12f;
    b.seed = seed;
    return b;
}

Marble WhiteMarble(std::uint32_t seed) {
    // Also the start of marblewhite.jpg, marble13.jpg and marmorg.jpg, which inherit any field
    // they do not set themselves.
    Marble m;
    m.base = Rgb(236, 234, 228);
    m.cloud = Rgb(218, 216, 212);
    m.clouds = 0.6f;
    m.vein = Rgb(150, 148, 150);
    m.veins = 0.45f;
    m.du = 1;
    m.dv = 2;
    m.turbulence = 0.8f;
    m.sharpness = 9;
    m.vein2 = Rgb(175, 172, 170);
    m.veins2 = 0.25f;
    m.glow = 0.4f;
    m.seed = seed;
    return m;
}

Marble BlackMarble(std::uint32_t seed) {
    Marble m;
    m.base = Rgb(30, 30, 32);
    m.cloud = Rgb(46, 45, 48);
    m.clouds = 0.6f;
    m.vein = Rgb(190, 188, 182);
    m.veins = 0.5f;
    m.du = 1;
    m.dv = 2;
    m.turbulence = 0.8f;
    m.sharpness = 14;
    m.vein2 = Rgb(120, 118, 116);
    m.veins2 = 0.3f;
    m.glow = 0.15f;
    m.seed = seed;
    return m;
}

Marble PetrolMarble(std::uint32_t seed, float light) {
    Marble m;
    // light scales the base, the clouds and the second vein. The main vein below goes through Rgb
    // unscaled, so a darker variant keeps its pale veins and gains contrast.
    auto k = [light](int r, int g, int b) {
        return Vec3{float(r) / 255, float(g) / 255, float(b) / 255} * light;
    };
    m.base = k(34, 82, 92);
    m.cloud = k(52, 108, 116);
    m.clouds = 0.7f;
    m.vein = Rgb(190, 214, 212);
    m.veins = 0.45f;
    m.du = 2;
    m.dv = 1;
    m.turbulence = 0.9f;
    m.sharpness = 10;
    m.vein2 = k(20, 50, 58);
    m.veins2 = 0.4f;
    m.glow = 0.3f;
    m.seed = seed;
    return m;
}

Stone Slab(Vec3 light, Vec3 dark, std::uint32_t seed) {
    Stone s;
    s.light = light;
    s.dark = dark;
    // Derived once from the dark tone. A caller that changes dark on the returned struct must set
    // crack too, or the cracks keep the shade of the old tone.
    s.crack = dark * 0.6f;
    s.mottle = 0.5f;
    s.cells = 3;
    s.cracks = 0.2f;
    s.crackWidth = 0.012f;
    s.cellTone = 0.03f;
    s.pits = 0.25f;
    s.roughness = 0.6f;
    s.seed = seed;
    return s;
}

Panels Hull(Vec3 plate, std::uint32_t seed) {
    Panels p;
    p.plate = plate;
    // The second plate tone and the seams are fractions of the one colour given, so light and dark
    // hulls keep the same proportions between them.
    p.plate2 = plate * 0.88f;
    p.seam = plate * 0.35f;
    p.grid = 8;
    p.depth = 4;
    p.vents = 0.25f;
    p.seed = seed;
    return p;
}

// ---- The whole board of design 1 ---------------------------------------------------

// Quartz and jasper squares with brass inlay lines between them and round
// the edge; row 0 is rank 1 (v 0 lies at the near edge), so the top-left
// square, a1, is dark.
QByteArray WholeJaspaBoard(int size) {
    // Both fields are built once and then sampled for each point, with the factors below setting
    // how much of each pattern spans the board: 1.3 for jasper and 1.6 for quartz.
    const Field quartz = QuartzField(MilkyQuartz(101));
    const Field jasper = BandedField(RedJasper(102, 0.95f));
    QImage img(size, size, QImage::Format_RGB32);
    // Width of a square in pixels, 128 for the 1024 picture.
    const float sq = float(size) / 8;
    const Vec3 brass = Rgb(186, 150, 86);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Vec3 c{};
            for (int s = 0; s < 4; ++s) {  // 2 x 2 samples
                // Samples sit at a quarter and three quarters of the pixel in both directions, so
                // that inlay edges and square borders come out smooth.
                const float px = float(x) + 0.25f + 0.5f * float(s % 2);
                const float py = float(y) + 0.25f + 0.5f * float(s / 2);
                // The limit of 7 keeps the last samples on the board whatever the rounding of the
                // division.
                const int file = std::min(7, int(px / sq)), rank = std::min(7, int(py / sq));
                const bool dark = (file + rank) % 2 == 0;
                // Each square its own piece of stone: the fields are sampled over
                // the whole board, not repeated per square.
                const float u = px / float(size), v = py / float(size);
                Vec3 col =
                    dark ? jasper(u * 1.3f, v * 1.3f).colour : quartz(u * 1.6f, v * 1.6f).colour;
                // Distance in pixels to the nearest grid line: with squares of 128, px = 130.25
                // lies 2.25 from the line at 128. Rounding can also give 0 or 8, so the outer edge
                // gets its line too, though just the inner half of it fits in the picture.
                const float ex = std::fabs(px / sq - std::round(px / sq)) * sq;
                const float ey = std::fabs(py / sq - std::round(py / sq)) * sq;
                const float line = std::min(ex, ey);
                const float w = float(size) / 1024;  // the line's half width
                // Full brass up to 1.1 w from the line, then a fade of 0.7 pixel. At size 1024 w
                // is 1, so the inlay is solid to 1.1 pixels and gone at 1.8. The line widens with
                // the size, the fade does not.
                const float inlay = 1 - assets::Smoothstep(w * 1.1f, w * 1.1f + 0.7f, line);
                col = Mix(col, brass, inlay);
                c += col;
            }
            // The four samples are averaged as floats, and rounding to bytes comes last.
            c = c * 0.25f;
            auto q = [](float v) { return int(std::lround(assets::Clamp(v, 0, 1) * 255)); };
            img.setPixel(x, y, qRgb(q(c.x), q(c.y), q(c.z)));
        }
    return assets::EncodeJpeg(img, 93);
}

// ---- Cube maps ----------------------------------------------------------------------

Studio NeutralStudio(float scale, Vec3 tint) {
    // scale brightens or dims the room alone; tint colours the light boxes alone. A dim studio
    // thus keeps strong highlights.
    Studio s;
    // Bright enough on the whole: the fixed-function stage multiplies the
    // lit texture by the reflection.
    s.floor = Rgb(44, 44, 48) * scale;
    s.horizon = Rgb(110, 110, 116) * scale;
    s.wallLow = Rgb(140, 140, 146) * scale;
    s.wallHigh = Rgb(196, 196, 204) * scale;
    const Vec3 w = tint;
    // The four boxes are a starting set, and a caller may append more to the returned studio.
    s.boxes = {{-40, 35, 0.45f, 0.25f, 1.2f, w},
               {60, 28, 0.35f, 0.3f, 0.9f, w},
               {180, 40, 0.6f, 0.2f, 0.8f, w},
               {0, 80, 0.5f, 0.5f, 1.0f, w}};
    return s;
}

// The studio is taken by value and copied into the lambda, so a caller can go on using its own.
// kCube serves both as the size in the entry and as the size drawn.
TextureFile Cube(const std::string& name, Studio s) {
    return {"Textures/" + name, kCube, Kind::CubeMap,
            [=] { return assets::EncodeDdsCube(StudioFaces(s, kCube), true); }};
}

}  // namespace

std::vector<TextureFile> BoardTextures() {
    std::vector<TextureFile> t;
    const int S = kSquare;
    // 0 Klassisch: white and black lacquer.
    Tint whiteLacquer{Rgb(236, 231, 220), Rgb(228, 222, 210), 0.6f, 0, 0.012f, 3, 11};
    Tint blackLacquer{Rgb(26, 25, 27), Rgb(34, 32, 34), 0.6f, 0, 0.03f, 3, 12};
    t.push_back(Jpeg("white.jpg", S, TintField(whiteLacquer)));
    t.push_back(Jpeg("black.jpg", S, TintField(blackLacquer)));
    // 1 Jaspa: milky quartz and red jasper.
    t.push_back(Jpeg("whiteQz.jpg", S, QuartzField(MilkyQuartz(21))));
    // The same darkness as the jasper of the whole board, so the single squares and the full
    // picture agree in tone.
    t.push_back(Jpeg("blackQz.jpg", S, BandedField(RedJasper(22, 0.95f))));
    // 2 Holz Eiche: light and dark oak.
    // test2.jpg also dresses White's default pieces: its grain runs along v,
    // up the turned pieces; a pale oak, so that White reads light under the
    // default scene's light from above (against an ebony Black, marbp2).
    {
        Wood oak = LightOak(31);
        // The colours are replaced after the preset, which keeps the oak's rings and pores.
        oak.early = Rgb(252, 242, 216);
        oak.late = Rgb(236, 216, 178);
        t.push_back(Jpeg("test2.jpg", S, Transposed(WoodField(oak)), 2));
    }
    t.push_back(Jpeg("wood38.jpg", S, Transposed(WoodField(DarkOak(32))), 2));
    // 3 Holz Nussbaum: maple and walnut.
    t.push_back(Jpeg("white2a.jpg", S, WoodField(Maple(41)), 2));
    // Neither wood of this pair is transposed, so their grain runs along u, across that of the oak
    // pair above.
    t.push_back(Jpeg("black2a.jpg", S, WoodField(Walnut(42)), 2));
    // 4 Metall: brushed aluminium and dark steel.
    t.push_back(
        Jpeg("white3.jpg", S,
             MetalField({Rgb(206, 208, 212), Rgb(176, 178, 184), 0.1f, 0.08f, 0, 24, 0, 51}), 2));
    t.push_back(Jpeg("black3.jpg", S,
                     MetalField({Rgb(84, 86, 92), Rgb(60, 62, 68), 0.12f, 0.08f, 0, 24, 0, 52}),
                     2));
    // 5 Marmor Royal: white and black marble.
    t.push_back(Jpeg("white4.jpg", S, MarbleField(WhiteMarble(61)), 2));
    t.push_back(Jpeg("black4.jpg", S, MarbleField(BlackMarble(62)), 2));
    // 6 Marmor Petrol.
    {
        // The colours that the light argument scales are all replaced below, so the 1 has no
        // lasting effect here; what remains of the preset is its direction, turbulence, sharpness,
        // glow and second vein strength.
        Marble pale = PetrolMarble(71, 1);
        pale.base = Rgb(196, 210, 208);
        pale.cloud = Rgb(176, 196, 196);
        pale.vein = Rgb(110, 140, 142);
        pale.vein2 = Rgb(150, 170, 170);
        pale.veins = 0.35f;
        t.push_back(Jpeg("white12.jpg", S, MarbleField(pale), 2));
        t.push_back(Jpeg("black12.jpg", S, MarbleField(PetrolMarble(72, 0.85f)), 2));
    }
    // 7 Stein: limestone and slate.
    t.push_back(Jpeg("white1.jpg", S, StoneField(Slab(Rgb(206, 198, 180), Rgb(184, 174, 156), 81)),
                     1, 0.25f, 0.3f));
    // A nonzero relief and cavity send both stones through the baked path, which gives these flat
    // squares their visible pits and cracks.
    t.push_back(Jpeg("black1.jpg", S, StoneField(Slab(Rgb(82, 84, 88), Rgb(62, 64, 68), 82)), 1,
                     0.25f, 0.3f));
    // 8 Leder: cream and dark brown leather.
    t.push_back(
        Jpeg("white9.jpg", S,
             LeatherField({Rgb(210, 186, 148), Rgb(170, 142, 104), 48, 0.5f, 0.3f, 0.05f, 91}), 1,
             0.3f, 0));
    t.push_back(Jpeg("black9.jpg", S,
                     LeatherField({Rgb(86, 54, 34), Rgb(58, 34, 20), 48, 0.5f, 0.3f, 0.05f, 92}), 1,
                     0.3f, 0));
    // 9 Dungeon: worn flagstones.
    {
        Stone light = Slab(Rgb(156, 146, 128), Rgb(128, 118, 102), 101);
        Stone dark = Slab(Rgb(74, 70, 66), Rgb(54, 50, 48), 102);
        // Light and dark stones share their wear, so neither side's squares look older than the
        // other's; just tones and seeds differ.
        light.moss = dark.moss = 0.25f;
        light.roughness = dark.roughness = 1.0f;
        light.cracks = dark.cracks = 0.6f;
        t.push_back(Jpeg("white6.jpg", S, StoneField(light), 1, 0.4f, 0.5f));
        t.push_back(Jpeg("black6.jpg", S, StoneField(dark), 1, 0.4f, 0.5f));
    }
    // 10 Mittelalter: old pale and dark-stained oak, far enough apart to read
    // under the cellar kitchen's dim candle light.
    {
        Wood light = LightOak(111);
        light.early = Rgb(252, 244, 224);
        light.late = Rgb(236, 220, 190);
        light.cracks = 0.3f;
        // DarkOak's stronger pores stay, though its colours are overridden.
        Wood dark = DarkOak(112);
        dark.early = Rgb(46, 30, 19);
        dark.late = Rgb(30, 19, 11);
        dark.cracks = 0.3f;
        t.push_back(Jpeg("white5.jpg", S, WoodField(light), 2, 0.2f, 0));
        t.push_back(Jpeg("black5.jpg", S, WoodField(dark), 2, 0.2f, 0));
    }
    // 11 Science Fiction: hull plates (their relief is bPlatte4).
    t.push_back(Jpeg("white7.jpg", S, PanelField(Hull(Rgb(196, 202, 210), 121)), 2));
    // Keeps the seed of white7.jpg, 121, so that the seams of both colours lie where bPlatte4.jpg
    // puts its relief.
    t.push_back(Jpeg("black7.jpg", S, PanelField(Hull(Rgb(62, 68, 80), 121)), 2));
    // 12 Horror: old bone and dried blood.
    {
        // Pale bone and near-black blood, so that the squares read through
        // the crypt's smoke under its dim light.
        Stone bone = Slab(Rgb(242, 236, 214), Rgb(222, 210, 180), 131);
        // Replaces the shade that Slab derived from the pale bone, so that the cracks stand out
        // brown.
        bone.crack = Rgb(110, 80, 56);
        bone.cracks = 0.5f;
        bone.cells = 5;
        // Built from the struct's defaults, not from a preset; glow is not set here and stays at
        // its default.
        Marble blood;
        blood.base = Rgb(40, 10, 9);
        blood.cloud = Rgb(62, 16, 13);
        blood.clouds = 0.8f;
        blood.vein = Rgb(20, 6, 6);
        blood.veins = 0.7f;
        blood.du = 2;
        blood.dv = 1;
        blood.turbulence = 1.0f;
        blood.sharpness = 7;
        blood.vein2 = Rgb(110, 36, 28);
        blood.veins2 = 0.3f;
        blood.seed = 132;
        t.push_back(Jpeg("white8.jpg", S, StoneField(bone), 1, 0.3f, 0.4f));
        // No relief is given, so the blood squares are plain colour beside the shaded bone.
        t.push_back(Jpeg("black8.jpg", S, MarbleField(blood)));
    }
    // The size appears twice, once in the entry and once in the call that draws; the two must be
    // changed together.
    t.push_back(
        {"Textures/brettqz_d.jpg", 1024, Kind::Whole, [] { return WholeJaspaBoard(1024); }});
    // Frames: grain along u, the length of each side.
    {
        // A dark brown jasper with oxblood bands, so that the frame stands
        // apart from the red squares and the green table.
        Banded frame = RedJasper(141, 1);
        // A new ramp is assigned because adding stops to the existing one would mix them with the
        // red bands. It also makes the darkness argument of 1 above irrelevant.
        frame.ramp = ColorRamp()
                         .Stop(0, Q(34, 20, 17))
                         .Stop(0.3f, Q(52, 28, 22))
                         .Stop(0.5f, Q(40, 23, 19))
                         .Stop(0.75f, Q(74, 32, 26))
                         .Stop(1, Q(28, 17, 15));
        frame.speckle = 0.05f;
        frame.spots = 0.08f;
        t.push_back(Jpeg("BrettQzR_D.jpg", S, BandedField(frame), 2));
    }
    {
        // This frame picture also covers the round table, table7.x, so a change of colour shows in
        // both places.
        Wood oak = LightOak(142);
        oak.early = Rgb(190, 148, 96);
        oak.late = Rgb(150, 106, 62);
        oak.rings = 7;
        oak.latewood = 0.6f;
        t.push_back(Jpeg("wood39.jpg", S, WoodField(oak), 2));
    }
    {
        // Doubles as the texture of the coffee table, lrtable.x.
        Wood w = Walnut(143);
        w.figure = 1.4f;
        w.rings = 6;
        t.push_back(Jpeg("ewalnut.jpg", S, WoodField(w), 2));
    }
    t.push_back(
        Jpeg("metalbr.jpg", S,
             MetalField({Rgb(196, 198, 204), Rgb(150, 152, 160), 0.16f, 0.1f, 0, 24, 0, 144}), 2));
    {
        Marble m = WhiteMarble(145);
        m.vein = Rgb(160, 140, 110);
        // Turns the preset's 1 and 2 into 3 and 1, which changes the direction of the veins for a
        // frame strip.
        m.du = 3;
        m.dv = 1;
        t.push_back(Jpeg("marblewhite.jpg", S, MarbleField(m), 2));
    }
    // At 0.7 the frame is darker than the darkest petrol square, which uses 0.85, while the pale
    // main vein is the same.
    t.push_back(Jpeg("marble26.jpg", S, MarbleField(PetrolMarble(146, 0.7f)), 2));
    t.push_back(Jpeg("border8.jpg", S,
                     LeatherField({Rgb(120, 74, 42), Rgb(72, 42, 22), 56, 0.6f, 0.35f, 0.08f, 147}),
                     1, 0.35f, 0));
    {
        Marble m;
        m.base = Rgb(84, 98, 90);
        m.cloud = Rgb(110, 124, 112);
        m.clouds = 0.8f;
        m.vein = Rgb(190, 204, 196);
        m.veins = 0.35f;
        m.du = 3;
        m.dv = 1;
        m.turbulence = 1.1f;
        m.sharpness = 8;
        m.vein2 = Rgb(50, 62, 58);
        m.veins2 = 0.4f;
        m.glow = 0.3f;
        m.seed = 148;
        t.push_back(Jpeg("watermarble.jpg", S, MarbleField(m), 2));
    }
    {
        // The recoloured oak is handed to the tracery as its material. The carving shows through
        // the baked relief, with a strength of 6 in place of the default 4.
        Wood w = DarkOak(149);
        w.early = Rgb(98, 64, 38);
        w.late = Rgb(66, 42, 24);
        t.push_back(
            Jpeg("bmedieval.jpg", S, TraceryField({WoodField(w), 8, 1}), 2, 0.55f, 0.5f, 6));
    }
    t.push_back(Jpeg("backg15.jpg", S, PanelField(Hull(Rgb(96, 102, 114), 150)), 2, 0.3f, 0, 6));
    // Repeats the plate and seed of white7.jpg. If the hull's seed or layout changes in one of the
    // three places, the bumps no longer follow the painted seams. The last argument turns green
    // over, as this map lies on the board.
    t.push_back(Normals("bPlatte4.jpg", S, PanelField(Hull(Rgb(196, 202, 210), 121)), 24, true));
    return t;
}

std::vector<TextureFile> MaterialTextures() {
    std::vector<TextureFile> t;
    const int M = kMaterial;
    // The piece materials: White's maps light and Black's dark, so that the
    // sides read apart under the scenes' light from above (whose ambient
    // share lights Black's materials more than White's).
    // 1 Jaspa: boxwood and rosewood on one grain, with its relief.
    Wood box = Maple(201);
    box.early = Rgb(252, 244, 220);
    box.late = Rgb(240, 226, 192);
    box.rings = 6;
    // Copied after the boxwood's changes, so it has the same seed and rings; the colours and the
    // heavier latewood are its own.
    Wood rose = box;
    rose.early = Rgb(46, 22, 16);
    rose.late = Rgb(22, 10, 7);
    rose.latewood = 0.7f;
    // Piece woods have their grain along v, up the piece.
    t.push_back(Jpeg("wood_w.jpg", M, Transposed(WoodField(box)), 2));
    t.push_back(Jpeg("wood_b.jpg", M, Transposed(WoodField(rose)), 2));
    // One normal map, made from the boxwood field, fits both woods because they share their grain.
    // It stays unflipped, as vUp is for the board surface.
    t.push_back(Normals("wood_n.jpg", M, Transposed(WoodField(box)), 3));
    {
        Wood w = LightOak(204);  // weathered, bleached oak
        w.early = Rgb(226, 212, 186);
        w.late = Rgb(190, 172, 144);
        w.cracks = 0.6f;
        w.rings = 6;
        w.streaks = 0.15f;
        t.push_back(Jpeg("cabin.jpg", M, Transposed(WoodField(w)), 2, 0.3f, 0));
    }
    t.push_back(
        Jpeg("eisen.jpg", M,
             MetalField({Rgb(236, 238, 240), Rgb(206, 208, 212), 0.04f, 0.15f, 0.6f, 14, 0.3f, 205}),
             2, 0.3f, 0));
    t.push_back(Jpeg(
        "eisenmodw.jpg", M,
        MetalField({Rgb(248, 248, 250), Rgb(232, 232, 236), 0.03f, 0.12f, 0.5f, 14, 0.15f, 206}),
        2));
    t.push_back(Jpeg(
        "eisenmodb.jpg", M,
        MetalField({Rgb(16, 16, 19), Rgb(8, 8, 10), 0.03f, 0.12f, 0.5f, 14, 0.15f, 207}), 2));
    t.push_back(
        Jpeg("metalm.jpg", M,
             MetalField({Rgb(226, 230, 236), Rgb(204, 208, 216), 0.1f, 0.06f, 0, 24, 0, 208}), 2));
    t.push_back(Jpeg("white0.jpg", M,
                     TintField({Rgb(250, 250, 250), Rgb(246, 246, 246), 0.3f, 0, 0.004f, 3, 209})));
    t.push_back(Jpeg("metal2.jpg", M,
                     MetalField({Rgb(26, 27, 30), Rgb(14, 15, 18), 0.12f, 0.08f, 0, 24, 0, 210}),
                     2));
    t.push_back(
        Jpeg("metalw.jpg", M,
             MetalField({Rgb(240, 242, 246), Rgb(222, 224, 230), 0.05f, 0.06f, 0, 24, 0, 211}), 2));
    {
        Granite g;
        // The weights are not set, so the four sand colours mix in the struct's default shares.
        g.colours[0] = Rgb(222, 186, 116);
        g.colours[1] = Rgb(200, 162, 96);
        g.colours[2] = Rgb(236, 206, 140);
        g.colours[3] = Rgb(176, 140, 80);
        g.grains = 90;
        g.mottle = 0.06f;
        g.seed = 212;
        t.push_back(Jpeg("sand.jpg", M, GraniteField(g), 2));
    }
    {
        // clouds, direction, turbulence, sharpness and glow are left at the struct's defaults;
        // changing those defaults alters this texture, whereas the marble presets set them all.
        Marble m;
        m.base = Rgb(92, 66, 34);
        m.cloud = Rgb(120, 88, 46);
        m.vein = Rgb(214, 176, 92);
        m.veins = 0.6f;
        m.vein2 = Rgb(60, 40, 20);
        m.seed = 213;
        t.push_back(Jpeg("marbp3a.jpg", M, MarbleField(m), 2));
    }
    t.push_back(Jpeg("marble13.jpg", M, MarbleField(WhiteMarble(214)), 2));
    {
        // Just the ground turns green; the light veins of the black marble remain.
        Marble m = BlackMarble(215);
        m.base = Rgb(34, 44, 40);
        m.cloud = Rgb(52, 66, 58);
        t.push_back(Jpeg("marbp4.jpg", M, MarbleField(m), 2));
    }
    {
        Marble m = WhiteMarble(216);
        m.base = Rgb(238, 230, 212);
        m.vein = Rgb(206, 164, 70);
        m.veins = 0.75f;
        m.sharpness = 12;
        m.vein2 = Rgb(214, 180, 100);
        t.push_back(Jpeg("marmorg.jpg", M, MarbleField(m), 2));
    }
    t.push_back(
        Jpeg("gold3.jpg", M,
             MetalField({Rgb(122, 88, 38), Rgb(84, 58, 22), 0.08f, 0.12f, 0, 24, 0, 217}), 2));
    {
        Granite light;
        light.colours[0] = Rgb(248, 246, 242);
        light.colours[1] = Rgb(234, 232, 227);
        light.colours[2] = Rgb(254, 253, 250);
        light.colours[3] = Rgb(168, 164, 158);
        // Lowers the share of the fourth, much darker colour, leaving it as flecks in the pale
        // stone.
        light.weights[3] = 0.3f;
        light.grains = 70;
        light.seed = 218;
        // Taken after the weight and grain count are set, so both granites have the same
        // composition. The new seed keeps the grains from lying in the same places.
        Granite dark = light;
        dark.colours[0] = Rgb(46, 46, 50);
        dark.colours[1] = Rgb(32, 32, 36);
        dark.colours[2] = Rgb(66, 66, 70);
        dark.colours[3] = Rgb(130, 126, 120);
        dark.seed = 219;
        t.push_back(Jpeg("stonewh1.jpg", M, GraniteField(light), 2));
        t.push_back(Jpeg("stonebl2.jpg", M, GraniteField(dark), 2));
    }
    {
        Stone rough = Slab(Rgb(250, 248, 242), Rgb(236, 231, 220), 220);
        rough.roughness = 1.4f;
        rough.pits = 0.6f;
        rough.cells = 3;
        // The copy keeps the seed, so both stones have the same pits and cracks.
        Stone dark = rough;
        dark.light = Rgb(70, 66, 62);
        dark.dark = Rgb(48, 44, 42);
        // Needed because the copied crack colour came from the pale stone's dark tone and would be
        // lighter than this whole stone.
        dark.crack = Rgb(28, 26, 24);
        // White's relief lies in its normal map; the colour keeps little
        // baked shade of its own, so that the stone reads light.
        t.push_back(Jpeg("stonewh2.jpg", M, StoneField(rough), 1, 0.15f, 0.15f));
        t.push_back(Jpeg("stonebl1.jpg", M, StoneField(dark), 1, 0.3f, 0.3f));
        // Uses the very field of stonewh2.jpg, so the bumps sit on the painted pits.
        t.push_back(Normals("oldstonen.jpg", M, StoneField(rough), 3));
    }
    t.push_back(Jpeg("waterback.jpg", M,
                     CausticField({Rgb(186, 236, 234), Rgb(248, 255, 254), 4, 0.7f, 223})));
    t.push_back(
        Jpeg("water01.jpg", M, CausticField({Rgb(10, 28, 64), Rgb(60, 110, 160), 4, 0.6f, 224})));
    t.push_back(
        Jpeg("glass1.jpg", M,
             TintField({Rgb(168, 176, 186), Rgb(140, 150, 164), 0.5f, 0.03f, 0.01f, 2, 225})));
    t.push_back(
        Jpeg("glass3.jpg", M,
             TintField({Rgb(255, 216, 124), Rgb(244, 184, 84), 0.5f, 0.03f, 0.01f, 2, 226})));
    t.push_back(Jpeg("glass2.jpg", M,
                     TintField({Rgb(34, 56, 160), Rgb(22, 38, 124), 0.5f, 0.03f, 0.01f, 2, 227})));
    t.push_back(
        Jpeg("modern.jpg", M,
             MetalField({Rgb(236, 236, 242), Rgb(220, 222, 230), 0.03f, 0.05f, 0, 24, 0, 228}), 2));
    t.push_back(
        Jpeg("gold2.jpg", M,
             MetalField({Rgb(96, 70, 30), Rgb(70, 50, 20), 0.04f, 0.08f, 0, 24, 0, 229}), 2));
    // 2 Holz (the default): test2.jpg is with the squares; a dark wood for Black.
    t.push_back(Jpeg("marbp2.jpg", kSquare, Transposed(WoodField(DarkWood(230))), 2));
    return t;
}

std::vector<TextureFile> CubeMaps() {
    // White's cube maps bright, Black's (metal1s, 1) dark; 3 dresses gold
    // and Black's old wood alike. A turned piece seen from above reflects
    // mostly the floor: the bright studios stand on a pale sweep.
    Studio metal = NeutralStudio(1.3f, Rgb(255, 255, 255));
    // Set after the preset and so not multiplied by its scale: the floor is exactly this pale tone
    // in place of the preset's dark one. The other bright studios do the same.
    metal.floor = Rgb(230, 230, 236);
    Studio smoky = NeutralStudio(0.3f, Rgb(200, 204, 214));
    Studio cool = NeutralStudio(0.45f, Rgb(220, 232, 255));
    // Only the upper wall departs from the preset; the rest keeps the scale of 0.45.
    cool.wallHigh = Rgb(84, 92, 104);
    Studio bright = NeutralStudio(1.6f, Rgb(255, 255, 255));
    bright.floor = Rgb(220, 220, 226);
    // Gold and Black's old wood: warm light boxes in a dim brown room, so
    // that the old wood stays dark between its warm highlights.
    Studio warm = NeutralStudio(1.0f, Rgb(255, 226, 170));
    // All four room colours are replaced, so from the preset there remain just the tinted boxes.
    warm.floor = Rgb(46, 30, 14);
    warm.wallLow = Rgb(104, 74, 38);
    warm.wallHigh = Rgb(140, 104, 56);
    warm.horizon = Rgb(80, 56, 28);
    Studio gloss = NeutralStudio(1.8f, Rgb(255, 255, 255));
    gloss.floor = Rgb(232, 232, 238);
    // Two more boxes join the preset's four, placed as mirror images at 120 and -120, and the
    // softness below applies to this studio alone.
    gloss.boxes.push_back({120, 15, 0.15f, 0.6f, 1.4f, Rgb(255, 255, 255)});
    gloss.boxes.push_back({-120, 15, 0.15f, 0.6f, 1.4f, Rgb(255, 255, 255)});
    gloss.softness = 0.04f;
    return {Cube("metal1.dds", metal), Cube("metal1s.dds", smoky), Cube("1.dds", cool),
            Cube("2.dds", bright),     Cube("3.dds", warm),        Cube("glanz1.dds", gloss)};
}

std::vector<TextureFile> TableTextures() {
    std::vector<TextureFile> t;
    {
        // The default scene's table: dark green marble with soft pale veins,
        // calm beside the board's squares.
        Marble m;
        // Drawn at 1024 because it covers the large top of table1.x.
        m.base = Rgb(24, 46, 38);
        m.cloud = Rgb(54, 88, 70);
        m.clouds = 0.9f;
        m.vein = Rgb(132, 154, 138);
        m.veins = 0.3f;
        m.du = 1;
        m.dv = 1;
        m.turbulence = 1.6f;
        m.sharpness = 14;
        m.vein2 = Rgb(90, 122, 100);
        m.veins2 = 0.5f;
        m.glow = 0.15f;
        m.seed = 301;
        t.push_back(Jpeg("marble15.jpg", 1024, MarbleField(m), 2));
    }
    Planks planks;
    // The struct is filled completely before it is used, since it feeds two pictures: bucketi.jpg
    // here and the normal map woodn.jpg at the end. Setting a field between the two would shift
    // the joints of one against the other.
    planks.wood = LightOak(302);
    planks.wood.early = Rgb(150, 118, 82);
    planks.wood.late = Rgb(112, 84, 56);
    planks.wood.cracks = 0.3f;
    planks.planks = 4;
    planks.gap = 0.015f;
    planks.gapColour = Rgb(30, 22, 16);
    t.push_back(Jpeg("bucketi.jpg", kSquare, PlankField(planks), 2));
    Blocks blocks;
    // As with the planks, one struct gives both the colour, bstone1.jpg, and the relief,
    // bPlatte2.jpg, so courses and mortar coincide.
    blocks.stone = Slab(Rgb(132, 126, 118), Rgb(100, 96, 90), 303);
    blocks.stone.roughness = 1.2f;
    blocks.stone.cracks = 0.2f;
    blocks.courses = 4;
    blocks.perCourse = 2;
    blocks.mortar = 0.03f;
    blocks.mortarColour = Rgb(58, 54, 50);
    t.push_back(Jpeg("bstone1.jpg", kSquare, BlockField(blocks), 1, 0.3f, 0.4f));
    t.push_back(Normals("woodn.jpg", kSquare, PlankField(planks), 3));
    // Neither table map passes vUp, so their green channel stays as NormalMap made it.
    t.push_back(Normals("bPlatte2.jpg", kSquare, BlockField(blocks), 3));
    return t;
}

bool WriteTextures(const std::vector<TextureFile>& files, assets::Output& out) {
    // One slot per file, allocated before the threads start. Each worker writes to slots of its
    // own and the vector is not resized, so no lock is needed.
    std::vector<QByteArray> bytes(files.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic increment hands out an index once, and a free worker takes the next file, so
        // slow pictures do not hold up a fixed share. Each worker stops on its first index past
        // the end: with 5 files and 2 threads the counter ends at 7.
        for (std::size_t i = next++; i < files.size(); i = next++) bytes[i] = files[i].make();
    };
    // Half the reported cores, within 1 to 4: 12 gives 4, and 0, which means unknown, still gives
    // one thread.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k) pool.emplace_back(work);
    // The results may be read only after every worker has finished, and a thread must be joined
    // before its object is destroyed.
    for (std::thread& th : pool) th.join();
    // Writing happens on the calling thread alone, so out is not shared, and the order is that of
    // the list whichever picture was ready first. Empty bytes count as a failed picture and end
    // the run; files before it have already been written.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (bytes[i].isEmpty() || !out.Write(files[i].name, bytes[i])) return false;
    return true;
}

}  // namespace textures
