/*
 * Turns material recipes into tileable pictures and height maps. Each maker function seeds its
 * noise once, copies its recipe into a closure and returns that closure, which maps a point (u, v)
 * of the unit square to a colour and a height. The sampler walks the pixels, calls the closure at
 * each sample point and averages the results; the two picture functions then keep either the
 * colours or the heights. Planks, blocks and tracery do not start from nothing: they call another
 * field and reshape the texel it returns.
 */
#include "assets/textures/field.h"

#include <algorithm>
#include <cmath>

namespace textures {

using assets::Clamp;
using assets::kPi;
using assets::Smoothstep;
using assets::TileNoise;

namespace {

// Rounding down rather than towards zero keeps negative input in step: -0.25 gives 0.75, so a
// pattern runs on unbroken through zero.
float Frac(float x) {
    return x - std::floor(x);
}

// A float in 0 .. 1 from a cell's hash.
float Unit(std::uint32_t h, int shift) {
    // Takes eight bits of the hash, so shifts of 0, 8, 16 and 24 draw four separate values from
    // one hash. Both ends can occur: a byte of 255 gives exactly 1.
    return float((h >> shift) & 0xFF) / 255.0f;
}

Vec3 Clamp01(Vec3 c) {
    return {Clamp(c.x, 0, 1), Clamp(c.y, 0, 1), Clamp(c.z, 0, 1)};
}

}  // namespace

// Averages ss by ss samples per pixel, taken at the centres of the sub-pixels. With size 4 and ss
// 2 the step is 1/8, so the first pixel samples u at 0.0625 and 0.1875. Both numbers must be at
// least 1, since the step and the average divide by them.
Picture Bake(int size, const Field& field, int ss) {
    Picture p;
    p.colour = QImage(size, size, QImage::Format_RGB32);
    p.height.width = p.height.height = size;
    p.height.values.assign(std::size_t(size) * std::size_t(size), 0);
    const float inv = 1.0f / float(size * ss);
    for (int y = 0; y < size; ++y) {
        // The cast relies on Format_RGB32, which holds one 32-bit QRgb per pixel; another format
        // would need another way of writing.
        QRgb* line = reinterpret_cast<QRgb*>(p.colour.scanLine(y));
        for (int x = 0; x < size; ++x) {
            Vec3 c{};
            float h = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const Texel t =
                        field((float(x * ss + sx) + 0.5f) * inv, (float(y * ss + sy) + 0.5f) * inv);
                    c += t.colour;
                    h += t.height;
                }
            const float n = float(ss * ss);
            // The clamp must come before qRgb, which keeps only the low eight bits: a channel of
            // 1.2 would become 306 and wrap round to a dark 50.
            c = Clamp01(c * (1 / n));
            line[x] = qRgb(int(std::lround(c.x * 255)), int(std::lround(c.y * 255)),
                           int(std::lround(c.z * 255)));
            // Heights are stored row by row and stay unclamped, because fields return negative
            // values for grooves and pores.
            p.height.values[std::size_t(y) * std::size_t(size) + std::size_t(x)] = h / n;
        }
    }
    return p;
}

QImage Colour(int size, const Field& field, int ss) {
    return Bake(size, field, ss).colour;
}

// Takes one sample per pixel and uses only the heights; the colours baked along with them are
// dropped.
QImage NormalMap(int size, const Field& field, float strength) {
    return assets::NormalMapFromHeights(Bake(size, field, 1).height, strength, true);
}

// Three noise sources come from the one seed by different sums, so their patterns differ while the
// seed still fixes the whole board. The ring count must not be zero, as the ring number is taken
// modulo it.
Field WoodField(const Wood& w) {
    const TileNoise n(w.seed), n2(w.seed * 7 + 3), n3(w.seed * 13 + 5);
    // The capture by value copies the recipe itself, although it came in by reference, so the
    // field may outlive the caller's object.
    return [=](float u, float v) {
        // Rings run along u: long gentle waves, and broad arcs where the
        // board was sawn through the cone of the rings.
        const float t = v * float(w.rings) + w.figure * n2.Fractal(u, v, 1, 2, 3) * 2.5f +
                        w.ringWarp * n.Fractal(u, v, 2, 4, 3) * 2;
        const float f = Frac(t);
        // The warp can push t below zero, where % gives a negative result; adding the count and
        // reducing again mends that. With 12 rings, t = -0.4 floors to -1 and becomes ring 11, the
        // same ring that lies at the far edge of the tile.
        const int ring = ((int(std::floor(t)) % w.rings) + w.rings) % w.rings;
        const float ringTone = 0.94f + 0.12f * Unit(n.Hash(ring, 0, 9), 0);
        // Latewood darkens slowly from 0.5 to 0.88 of a ring, then falls off sharply and is back
        // to 0 at the ring's end. The next ring also starts at 0, so no step shows where f jumps
        // from 1 to 0.
        const float late = Smoothstep(0.5f, 0.88f, f) * (1 - Smoothstep(0.9f, 1.0f, f));
        const float streak = n.Fractal(u, v, 3, 48, 3) * 1.8f;
        const float fibre = n3.Fractal(u, v, 2, 160, 2) * 1.8f;
        // Twelve times as many rows as columns stretches the cells along the grain: 120 pore rows
        // give 10 columns. The lower bound of 2 holds for small row counts.
        const assets::CellularSample c =
            n3.Cellular(u, v, std::max(2, w.poreRows / 12), w.poreRows);
        // About three fifths of the cells carry a pore, chosen by their hash, and pores fade out
        // in the latewood.
        const float pore = (1 - Smoothstep(0.04f, 0.22f, c.f1)) * (1 - late) *
                           (Unit(c.id, 0) < 0.6f ? 1.0f : 0.0f);
        const float broad = n2.Fractal(u, v, 2, 3, 3);
        Vec3 col = Mix(w.early, w.late, late * w.latewood);
        float k = ringTone * (1 + streak * w.streaks + fibre * 0.035f) * (1 - pore * w.pores) *
                  (1 + broad * w.variation);
        float h = -late * 0.5f - pore + fibre * 0.15f;
        if (w.rays > 0) {
            // Small lens-shaped flecks across the grain (quarter-sawn oak).
            const assets::CellularSample r = n3.Cellular(u, v, 40, 10);
            const float fleck = 1 - Smoothstep(0.05f, 0.15f, r.f1);
            k *= 1 + w.rays * fleck * (Unit(r.id, 4) > 0.6f ? 1.0f : 0.0f);
        }
        if (w.cracks > 0) {
            // Cracks follow the lines where the noise passes through zero, so they come out thin
            // and winding. The second factor, from broader noise, confines them to patches.
            const float line = std::fabs(n2.Fractal(u, v, 2, 24, 3));
            const float crack = (1 - Smoothstep(0.0f, 0.02f, line)) *
                                Smoothstep(0.1f, 0.3f, n.Fractal(u, v, 3, 3, 2) + 0.2f);
            k *= 1 - w.cracks * crack;
            h -= crack * 2;
        }
        return Texel{col * k, h};
    };
}

Field MarbleField(const Marble& m) {
    const TileNoise n(m.seed), n2(m.seed * 5 + 1), n3(m.seed * 11 + 7);
    return [=](float u, float v) {
        // Veins are level lines of a warped slope: the warp is itself warped,
        // so that the lines flow, fork and wander as veins do.
        const float qu = n3.Fractal(u, v, 2, 2, 4), qv = n3.Fractal(u + 0.37f, v + 0.61f, 2, 2, 4);
        // Only the vein and cloud lookups use the warped point. The second warp component reads
        // the same noise at a shifted place, which gives an unrelated offset without another
        // generator.
        const float wu = u + 0.12f * qu, wv = v + 0.12f * qv;
        const float t = float(m.du) * u + float(m.dv) * v +
                        m.turbulence * 1.6f * n.Fractal(wu, wv, 2, 2, 6, 0.55f);
        // Zero wherever t is a whole number, and those level lines are the veins. The value
        // repeats each time t grows by 1, so du and dv must be whole for the veins to meet across
        // the tile's edge.
        const float s = std::fabs(std::sin(kPi * t));
        const float width = 0.6f + 0.8f * (0.5f + n2.Fractal(wu, wv, 3, 3, 3));
        // A higher power gives a thinner vein: at s = 0.1 a power of 20 leaves 0.12. The floor of
        // 0.3 keeps the divisor positive where the noise is strongly negative.
        const float vein = std::pow(1 - s, m.sharpness / std::max(0.3f, width));
        const float halo = std::pow(1 - s, 2.5f) * m.glow;
        // The second set of veins runs in another direction but keeps whole steps if du and dv are
        // whole. With du 1 and dv 2 the slopes are (1, 2) and (4, -2), at right angles.
        const float t2 = float(m.dv + 2) * u - float(m.du + 1) * v +
                         m.turbulence * 2.2f * n2.Fractal(wu, wv, 3, 3, 5, 0.55f);
        const float vein2 = std::pow(1 - std::fabs(std::sin(kPi * t2)), 36.0f) *
                            Smoothstep(-0.1f, 0.3f, n3.Fractal(u, v, 3, 3, 2));
        const float cloud = Clamp(0.5f + 0.9f * n2.Fractal(wu, wv, 3, 3, 5), 0, 1);
        Vec3 c = Mix(m.base, m.cloud, cloud * m.clouds);
        c = Mix(c, m.vein, Clamp(halo * 0.3f + vein * m.veins, 0, 1));
        c = Mix(c, m.vein2, vein2 * m.veins2);
        return Texel{c, -vein * 0.2f - vein2 * 0.1f};
    };
}

Field BandedField(const Banded& b) {
    const TileNoise n(b.seed), n2(b.seed * 3 + 11);
    return [=](float u, float v) {
        const float t = float(b.du) * u + float(b.dv) * v + b.warp * n.Fractal(u, v, 3, 3, 5) * 2 +
                        0.25f * n2.Turbulence(u, v, 4, 4, 4);
        // The sine runs up and down the ramp instead of jumping from its end to its start, so the
        // two end colours need not match.
        const float band = 0.5f + 0.5f * std::sin(2 * kPi * t);
        Vec3 c = Rgb(0, 0, 0);
        const QColor q = b.ramp.At(band);
        c = Vec3{float(q.redF()), float(q.greenF()), float(q.blueF())};
        const float dots = n2.Value(u, v, 180, 180);
        c = c * (1 + b.speckle * dots);
        if (b.spots > 0) {
            const assets::CellularSample s = n.Cellular(u, v, 7, 7);
            const float spot = 1 - Smoothstep(0.12f, 0.3f, s.f1);
            const QColor e = b.ramp.At(Unit(s.id, 8) > 0.5f ? 1.0f : 0.0f);
            c = Mix(c, Vec3{float(e.redF()), float(e.greenF()), float(e.blueF())}, spot * b.spots);
        }
        return Texel{c, band * 0.1f};
    };
}

Field QuartzField(const Quartz& q) {
    const TileNoise n(q.seed), n2(q.seed * 17 + 3);
    return [=](float u, float v) {
        const assets::CellularSample d = n.Cellular(u + 0.05f * n2.Fractal(u, v, 3, 3, 3), v, 5, 5);
        const float domain = Unit(d.id, 0) - 0.5f;
        // The difference of the two nearest distances is 0 on the border between two cells, so
        // this marks a thin line round each domain.
        const float edge = 1 - Smoothstep(0.0f, 0.08f, d.f2 - d.f1);
        const float cloud = n2.Fractal(u, v, 4, 4, 5);
        const float t = 2 * u + v + 0.6f * n.Turbulence(u, v, 3, 3, 5);
        const float vein = std::pow(1 - std::fabs(std::sin(kPi * t)), 18.0f);
        Vec3 c = q.base * (1 + cloud * q.cloud * 2);
        c = Mix(c, q.tint, Clamp(0.5f + domain, 0, 1) * q.domains * 0.5f);
        c = c * (1 + edge * 0.008f);
        c = Mix(c, q.vein, vein * q.veins);
        return Texel{c, cloud * 0.05f};
    };
}

Field GraniteField(const Granite& g) {
    const TileNoise n(g.seed), n2(g.seed * 19 + 1);
    // Summed once when the field is made; picking scales by this total, so the weights need not
    // add up to 1.
    float total = 0;
    for (float w : g.weights) total += w;
    return [=](float u, float v) {
        // Walks the weights until the scaled hash falls inside one. With weights 5, 3, 1, 1 and a
        // hash value of 0.6, r starts at 6, drops to 1 after the first and picks the second
        // colour.
        auto pick = [&](std::uint32_t id) {
            float r = Unit(id, 16) * total;
            for (int i = 0; i < 4; ++i) {
                if (r < g.weights[i]) return g.colours[i];
                r -= g.weights[i];
            }
            // Reached when the hash value is exactly 1, or when rounding leaves a remainder,
            // because the test above is strict.
            return g.colours[3];
        };
        const assets::CellularSample a = n.Cellular(u, v, g.grains, g.grains);
        const assets::CellularSample b = n2.Cellular(u, v, g.grains * 2, g.grains * 2);
        Vec3 c = Mix(pick(a.id), pick(b.id), 0.35f);
        c = c * (1 + g.mottle * n2.Fractal(u, v, 4, 4, 4) * 2);
        c = c * (0.94f + 0.06f * Smoothstep(0.0f, 0.15f, a.f2 - a.f1));
        return Texel{c, -a.f1 * 0.05f};
    };
}

Field StoneField(const Stone& s) {
    const TileNoise n(s.seed), n2(s.seed * 23 + 9), n3(s.seed * 29 + 2);
    return [=](float u, float v) {
        // This one noise drives the tone, the relief and the moss, so that light patches stand
        // high and moss settles in the low ones.
        const float m = Clamp(0.5f + n.Fractal(u, v, 4, 4, 6), 0, 1);
        Vec3 c = Mix(s.dark, s.light, Clamp(0.5f + (m - 0.5f) * 2 * s.mottle, 0, 1));
        const float fine = n2.Fractal(u, v, 32, 32, 3);
        // Swapping u and v gives the second offset from the same noise; equal frequencies on both
        // axes keep it tiling.
        const float wu = u + 0.04f * n3.Fractal(u, v, 3, 3, 3),
                    wv = v + 0.04f * n3.Fractal(v, u, 3, 3, 3);
        const assets::CellularSample cell = n3.Cellular(wu, wv, s.cells, s.cells);
        const float crack =
            (1 - Smoothstep(s.crackWidth * 0.3f, s.crackWidth, cell.f2 - cell.f1)) * s.cracks;
        const assets::CellularSample pit = n2.Cellular(u, v, 40, 40);
        const float hole = (1 - Smoothstep(0.05f, 0.2f, pit.f1)) *
                           (Unit(pit.id, 0) < 0.35f ? 1.0f : 0.0f) * s.pits;
        const float h =
            (m - 0.5f) * 0.6f * s.roughness + fine * 0.4f * s.roughness - crack * 2 - hole;
        c = c * (1 + fine * 0.12f);
        c = Mix(c, s.crack, crack);
        c = c * (1 - hole * 0.3f);
        if (s.moss > 0) {
            // Moss starts where m falls below 0.45 and is full at 0.2; cracks add up to half
            // again, and the clamp holds the sum before the recipe's amount scales it.
            const float stain = Clamp(Smoothstep(0.55f, 0.8f, 1 - m) + crack * 0.5f, 0, 1) * s.moss;
            c = Mix(c, Rgb(70, 84, 52), stain);
        }
        // Cells of slightly different tone, like separate stones.
        c = c * (1 - s.cellTone + 2 * s.cellTone * Unit(cell.id, 8));
        return Texel{c, h};
    };
}

Field LeatherField(const Leather& l) {
    const TileNoise n(l.seed), n2(l.seed * 31 + 4);
    return [=](float u, float v) {
        const float wu = u + 0.01f * n2.Fractal(u, v, 6, 6, 2),
                    wv = v + 0.01f * n2.Fractal(v, u, 6, 6, 2);
        const assets::CellularSample c = n.Cellular(wu, wv, l.cells, l.cells);
        const float pebble = Smoothstep(0.0f, 0.35f, c.f2 - c.f1);
        const float wrinkle = n2.Fractal(u, v, 3, 12, 4);
        const float broad = n.Fractal(u, v, 2, 2, 3);
        // With creases at 0 the base colour covers everything; at 1 the cell borders take the full
        // crease colour.
        Vec3 col = Mix(l.crease, l.base, 1 - (1 - pebble) * l.creases);
        col = col * (1 + broad * l.variation * 2 + wrinkle * l.wrinkles * 0.2f);
        return Texel{col, pebble + wrinkle * l.wrinkles};
    };
}

Field MetalField(const Metal& m) {
    const TileNoise n(m.seed), n2(m.seed * 37 + 6);
    return [=](float u, float v) {
        // The frequency across v is far higher than along u, which draws the noise out into brush
        // lines along u.
        const float streak = n.Fractal(u, v, 2, 220, 3) * 1.5f + 0.5f * n2.Value(u, v, 8, 420);
        const float haze = n2.Fractal(u, v, 3, 3, 4);
        Vec3 c = Mix(m.dark, m.base, Clamp(0.65f + haze * m.haze * 3, 0, 1));
        c = c * (1 + streak * m.brushed);
        float h = streak * m.brushed;
        if (m.hammered > 0) {
            const assets::CellularSample d = n2.Cellular(u, v, m.dimples, m.dimples);
            // The squared distance makes a rounded bowl, lowest at the cell's centre and rising
            // towards its border.
            const float dimple = d.f1 * d.f1;
            h += dimple * m.hammered * 3;
            c = c * (1 + (dimple - 0.3f) * m.hammered * 0.4f);
        }
        if (m.pitting > 0) {
            const float pore = Smoothstep(0.55f, 0.9f, n.Value(u, v, 150, 150) * 0.5f + 0.5f);
            c = c * (1 - pore * m.pitting);
            h -= pore * m.pitting;
        }
        return Texel{c, h};
    };
}

namespace {

// The plate under (u, v) of a split layout: its rectangle in grid cells.
struct Plate {
    // The low edges belong to the plate and the high ones to its neighbour, all in whole grid
    // cells.
    int x0, y0, x1, y1;
    // The path through the splits: 1 for the whole grid, then doubled for the low side and doubled
    // plus 1 for the high side. It stays unique while there are fewer than 32 levels.
    std::uint32_t id;
};

// Starts again from the whole grid for every point. The cuts hang only on the seed, the path and
// the level, so all points of a plate go through the same splits and agree on its rectangle.
Plate FindPlate(const TileNoise& n, int grid, int depth, float u, float v) {
    Plate p{0, 0, grid, grid, 1};
    for (int level = 0; level < depth; ++level) {
        const int w = p.x1 - p.x0, h = p.y1 - p.y0;
        if (w < 2 && h < 2) break;
        const std::uint32_t hsh =
            n.Seed() * 2654435761u ^ (p.id * 40503u + std::uint32_t(level) * 977u);
        const bool vertical = w > h || (w == h && (hsh & 1));
        const int span = vertical ? w : h;
        if (span < 2) break;
        // The cut lies from 1 to span - 1, so both halves keep at least one cell; a span of 4 can
        // be cut at 1, 2 or 3. The shift leaves out the bit that settles ties above.
        const int cut = 1 + int((hsh >> 3) % std::uint32_t(span - 1));
        if (vertical) {
            const int mid = p.x0 + cut;
            if (u * float(grid) < float(mid))
                p.x1 = mid, p.id = p.id * 2;
            else
                p.x0 = mid, p.id = p.id * 2 + 1;
        } else {
            const int mid = p.y0 + cut;
            if (v * float(grid) < float(mid))
                p.y1 = mid, p.id = p.id * 2;
            else
                p.y0 = mid, p.id = p.id * 2 + 1;
        }
    }
    return p;
}

}  // namespace

// No plate wraps round the tile. The grid's outer edge is always a plate edge, so repeated tiles
// meet in a seam.
Field PanelField(const Panels& pn) {
    const TileNoise n(pn.seed), n2(pn.seed * 41 + 8);
    return [=](float u, float v) {
        const Plate p = FindPlate(n, pn.grid, pn.depth, u, v);
        const float g = float(pn.grid);
        // Distances to the plate's edges in grid cells.
        const float gx = u * g, gy = v * g;
        const float dx = std::min(gx - float(p.x0), float(p.x1) - gx);
        const float dy = std::min(gy - float(p.y0), float(p.y1) - gy);
        const float d = std::min(dx, dy);
        const float seam = 0.025f, bevel = 0.08f;
        float h = Smoothstep(seam, seam + bevel, d);
        // Path numbers are small, and their upper bytes would mostly be 0; the multiplication
        // spreads them over the bits read below.
        const std::uint32_t id = p.id * 2246822519u + n.Seed();
        Vec3 c = Mix(pn.plate, pn.plate2, Unit(id, 8) * 0.7f);
        c = c * (1 + 0.04f * n2.Fractal(u, v, 4, 4, 4));
        // Vent slots on some plates: a row of slots in the middle.
        const float w = float(p.x1 - p.x0), hh = float(p.y1 - p.y0);
        if (Unit(id, 16) < pn.vents && w >= 2 && hh >= 1) {
            const float cx = (gx - float(p.x0)) / w, cy = (gy - float(p.y0)) / hh;
            if (cx > 0.2f && cx < 0.8f && cy > 0.3f && cy < 0.7f) {
                // Five slots per grid cell of width over the middle 0.6 of the plate: a plate 2
                // cells wide gets 6 slots, one of 3 cells gets 9.
                const float slot = Frac((cx - 0.2f) * w * 5);
                const float in = Smoothstep(0.2f, 0.3f, slot) * (1 - Smoothstep(0.7f, 0.8f, slot)) *
                                 Smoothstep(0.3f, 0.36f, cy) * (1 - Smoothstep(0.64f, 0.7f, cy));
                h -= in * 0.8f;
                c = c * (1 - in * 0.55f);
            }
        } else if (Unit(id, 24) < 0.35f && w >= 2 && hh >= 2) {
            // A raised inner plate.
            const float inner = Smoothstep(0.32f, 0.38f, d);
            h += inner * 0.4f;
            c = c * (1 + inner * 0.04f);
        }
        // Rivets near the corners.
        if (pn.rivets > 0) {
            // The smaller distance folds the plate's four corners onto one, so a single circle
            // test, 0.14 cells in from both edges, places all four rivets.
            const float rx = std::min(gx - float(p.x0), float(p.x1) - gx) - 0.14f;
            const float ry = std::min(gy - float(p.y0), float(p.y1) - gy) - 0.14f;
            const float r = std::sqrt(rx * rx + ry * ry);
            const float rivet = 1 - Smoothstep(0.035f, 0.055f, r);
            h += rivet * 0.5f * pn.rivets;
            c = c * (1 + rivet * 0.1f * pn.rivets);
        }
        // Comes after the vents, inner plate and rivets, so the seam colour covers whatever they
        // painted at the edge.
        c = Mix(pn.seam, c, Smoothstep(seam * 0.5f, seam + bevel * 0.5f, d));
        // Grime gathers near the seams.
        c = c * (0.9f + 0.1f * Smoothstep(0.0f, 0.4f, d));
        return Texel{c, h};
    };
}

Field CausticField(const Caustics& k) {
    const TileNoise n(k.seed), n2(k.seed * 43 + 1);
    return [=](float u, float v) {
        const float wu = u + 0.05f * n2.Fractal(u, v, 2, 2, 3),
                    wv = v + 0.05f * n2.Fractal(v, u, 2, 2, 3);
        const assets::CellularSample a = n.Cellular(wu, wv, k.cells, k.cells);
        const assets::CellularSample b = n2.Cellular(wu, wv, k.cells * 2, k.cells * 2);
        // Light gathers on the cell borders, where the difference is 0; squaring narrows the
        // lines. The second layer, with twice the cells, adds a finer net.
        const float la = std::pow(1 - Smoothstep(0.0f, 0.3f, a.f2 - a.f1), 2.0f);
        const float lb = std::pow(1 - Smoothstep(0.0f, 0.25f, b.f2 - b.f1), 2.0f);
        const float depth = 0.5f + 0.5f * n.Fractal(u, v, 2, 2, 4);
        Vec3 c = Mix(k.deep, k.deep * 1.3f, depth);
        c = Mix(c, k.light, Clamp((la * 0.8f + lb * 0.4f) * k.strength, 0, 1));
        return Texel{c, la + lb * 0.5f};
    };
}

Field TintField(const Tint& t) {
    const TileNoise n(t.seed), n2(t.seed * 47 + 5);
    return [=](float u, float v) {
        const float s = n.Fractal(u, v, t.scale, t.scale, 4);
        const float st = n2.Fractal(u, v, 2, 40, 3);
        const float g = n2.Value(u, v, 128, 128);
        // The swing saturates once s passes a third either way; s = 0.2 gives a mix of 0.8 before
        // the swirl scales it.
        Vec3 c = Mix(t.base, t.second, Clamp(0.5f + s * 1.5f, 0, 1) * t.swirl);
        c = c * (1 + st * t.streaks + g * t.grain);
        return Texel{c, s * 0.2f};
    };
}

Field TraceryField(const Tracery& t) {
    return [=](float u, float v) {
        Texel g = t.ground(u, v);
        // One quatrefoil per cell: four lobes round the cell's centre, cut
        // into the ground, with a raised rim where the lobes meet.
        const float cu = Frac(u * float(t.cells)) - 0.5f, cv = Frac(v * float(t.cells)) - 0.5f;
        const float r = std::sqrt(cu * cu + cv * cv);
        const float a = std::atan2(cv, cu);
        // The radius swings between 0.21 on the diagonals and 0.39 along the axes, which makes the
        // four lobes.
        const float lobe = 0.3f + 0.09f * std::cos(4 * a);
        const float inside = 1 - Smoothstep(lobe - 0.03f, lobe, r);
        const float rim =
            Smoothstep(lobe - 0.03f, lobe, r) * (1 - Smoothstep(lobe + 0.03f, lobe + 0.07f, r));
        const float boss = 1 - Smoothstep(0.05f, 0.09f, r);
        // The lattice between the cells stands up as ribs.
        const float edge = std::min(0.5f - std::fabs(cu), 0.5f - std::fabs(cv));
        const float rib = 1 - Smoothstep(0.02f, 0.05f, edge);
        // At the centre the sunken floor and the boss add up to 0.2, so the boss rises just above
        // the ground around the carving.
        const float h = -inside * 1.0f + rim * 0.5f + boss * 1.2f + rib * 0.4f;
        g.height = g.height * 0.3f + h * t.depth;
        g.colour = g.colour * (1 - inside * 0.18f + boss * 0.1f);
        return g;
    };
}

// Swaps the axes, so grain or brush lines that ran along u now run along v. A field that tiles
// both ways still does.
Field Transposed(Field f) {
    return [f](float u, float v) { return f(v, u); };
}

Field PlankField(const Planks& p) {
    const Field wood = WoodField(p.wood);
    const TileNoise n(p.wood.seed * 53 + 3);
    return [=](float u, float v) {
        const float rowF = v * float(p.planks);
        const int row = int(std::floor(rowF)) % p.planks;
        const float across = rowF - std::floor(rowF);
        // One hash per row supplies the shift, the joint's place, the offset across the grain and
        // the tone, each from its own byte, so the whole row agrees on them.
        const std::uint32_t h = n.Hash(row, 7, 1);
        const float shift = Unit(h, 0);
        const float joint = Unit(h, 8);
        // Each plank its own piece of the wood, a little lighter or darker.
        Texel t = wood(Frac(u + shift), Frac(v + Unit(h, 16) * 0.37f));
        t.colour = t.colour * (0.9f + 0.2f * Unit(h, 24));
        // Distance to the joint measured round the tile: u = 0.02 and a joint at 0.95 give 0.07,
        // not 0.93. Scaling by the plank count puts it in plank widths, the unit of the distance
        // across.
        const float du = std::fabs(Frac(u - joint + 0.5f) - 0.5f) * float(p.planks);
        const float edge = std::min({across, 1 - across, du});
        const float gap = 1 - Smoothstep(p.gap * 0.5f, p.gap, edge);
        const float round = 1 - Smoothstep(p.gap, p.gap + 0.06f, edge);
        t.height = t.height * 0.3f - round * round * 1.5f - gap * 2;
        t.colour = Mix(t.colour * (1 - round * p.wear), p.gapColour, gap);
        return t;
    };
}

Field BlockField(const Blocks& b) {
    const Field stone = StoneField(b.stone);
    const TileNoise n(b.stone.seed * 59 + 1);
    return [=](float u, float v) {
        const float rowF = v * float(b.courses);
        const int row = int(std::floor(rowF)) % b.courses;
        const float across = rowF - std::floor(rowF);
        // Odd courses shift by half a block. The number of courses must be even for the bond to
        // carry on across the tile's top and bottom edge.
        const float colF = u * float(b.perCourse) + (row % 2 ? 0.5f : 0.0f);
        // The modulo joins the block cut by the tile's side. With 4 per course, an odd row at u =
        // 0.95 gives 4.3 and so column 0, the block that continues at u = 0.05.
        const int col = int(std::floor(colF)) % b.perCourse;
        const float along = colF - std::floor(colF);
        const std::uint32_t h = n.Hash(row, col, 3);
        Texel t = stone(Frac(u + Unit(h, 0) * 0.5f), Frac(v + Unit(h, 8) * 0.5f));
        t.colour = t.colour * (0.88f + 0.24f * Unit(h, 16));
        // Distances along the course are turned into course heights, so upright and level joints
        // come out equally wide. With 8 courses of 4 blocks, a block is twice as long as high and
        // the factor is 2.
        const float edge =
            std::min(std::min(across, 1 - across),
                     std::min(along, 1 - along) * float(b.courses) / float(b.perCourse));
        const float joint = 1 - Smoothstep(b.mortar * 0.6f, b.mortar, edge);
        const float chamfer = 1 - Smoothstep(b.mortar, b.mortar + 0.05f, edge);
        // Chamfer and joint overlap in the mortar, so its middle lies 3 below the face, while the
        // stone's own relief is halved.
        t.height = t.height * 0.5f - chamfer * 1.5f - joint * 1.5f;
        t.colour = Mix(t.colour * (1 - chamfer * 0.15f), b.mortarColour, joint);
        return t;
    };
}

}  // namespace textures
