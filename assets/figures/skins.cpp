// The skins: every part's patch of the 256 x 256 atlas painted in its
// material's light or dark colour with the material's grain, and faces,
// eyes, snouts and visors drawn where the part looks forward.
#include "assets/figures/skins.h"

#include "assets/common/noise.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace figures {

namespace {

using assets::Clamp;
using assets::kPi;
using assets::Mix;
using assets::Smoothstep;

// Channels run from 0 to 1, but grain may push them outside; they are clamped when the pixel is
// written.
struct Rgb {
    float r, g, b;
};
Rgb FromHex(std::uint32_t c) {
    return {float((c >> 16) & 0xFF) / 255, float((c >> 8) & 0xFF) / 255, float(c & 0xFF) / 255};
}
Rgb operator*(Rgb a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}
Rgb Blend(Rgb a, Rgb b, float t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

// The grain of a material at patch pixel (x, y) of a patch w pixels around.
float Grain(Paint p, const assets::Noise& n, float x, float y, float u, float v) {
    // The result multiplies the base colour, so values below 1 darken it. x and y are in patch
    // pixels, which keeps the grain the same size on large and small patches; u and v place
    // effects that span the whole patch. Unequal divisors stretch the noise: fur, at x / 3 and y /
    // 14, becomes streaks along y.
    switch (p) {
        case Paint::Skin:
            return 0.92f + 0.08f * n.Fractal(x / 9, y / 9, 0, 3);
        case Paint::Fur:
            return 0.8f + 0.22f * n.Fractal(x / 3, y / 14, 0, 3) +
                   0.06f * n.Fractal(x / 20, y / 20, 1, 2);
        case Paint::Cloth:
            return 0.9f + 0.05f * std::sin(x * 2.2f) * std::sin(y * 2.2f) +
                   0.06f * n.Fractal(x / 12, y / 12, 0, 2);
        case Paint::Robe:
            // Seven whole waves across u make the folds; the noise added inside the sine bends
            // them so that they do not run straight.
            return 0.82f + 0.14f * std::sin(u * 2 * kPi * 7 + 2 * n.Fractal(x / 30, y / 30, 0, 2)) +
                   0.04f * n.Fractal(x / 6, y / 6, 1, 2);
        case Paint::Leather: {
            const auto c = n.Cellular(x / 7, y / 7);
            return 0.82f + 0.12f * Smoothstep(0.0f, 0.25f, c.f2 - c.f1) +
                   0.05f * n.Fractal(x / 5, y / 5, 0, 2);
        }
        case Paint::Metal:
            // Slow change along x and fast change along y give brushed lines, and the last term
            // adds a sheen that is strongest half way up the patch.
            return 0.78f + 0.12f * n.Fractal(x / 40, y / 2, 0, 3) +
                   0.1f * (1 - std::fabs(2 * v - 1));
        case Paint::Armour: {
            // Plates 14 pixels high: band runs from 0 to 1 within a plate, and the light fades
            // near both ends, which leaves a dark joint. At y 21 band is 0.5 and fully lit.
            const float band = std::fmod(y / 14, 1.0f);
            return 0.72f +
                   0.2f * Smoothstep(0.0f, 0.15f, band) * (1 - Smoothstep(0.85f, 1.0f, band)) +
                   0.06f * n.Fractal(x / 25, y / 4, 0, 2);
        }
        case Paint::Bone:
            return 0.9f + 0.06f * n.Fractal(x / 10, y / 25, 0, 3) -
                   0.2f * Smoothstep(0.93f, 1.0f, 1 - std::fabs(n.Gradient(x / 14, y / 14)));
        case Paint::Bandage: {
            const float wrap =
                std::fmod(y / 7 + x / 40 + 0.3f * n.Fractal(x / 20, y / 20, 0, 2), 1.0f);
            return 0.75f + 0.22f * std::sin(kPi * wrap) + 0.05f * n.Fractal(x / 3, y / 3, 1, 2);
        }
        case Paint::Scales: {
            const auto c = n.Cellular(x / 4.5f, y / 4.5f);
            return 0.7f + 0.3f * Smoothstep(0.0f, 0.8f, c.f1) * 0.5f +
                   0.25f * Smoothstep(0.0f, 0.2f, c.f2 - c.f1);
        }
        case Paint::Glow:
            return 0.85f + 0.15f * (1 - std::fabs(2 * v - 1));
        case Paint::Wood:
            return 0.8f + 0.15f * std::sin(x / 3 + 6 * n.Fractal(x / 30, y / 60, 0, 3)) +
                   0.05f * n.Fractal(x / 4, y / 30, 1, 2);
        case Paint::Hair:
            return 0.75f + 0.3f * n.Fractal(x / 2, y / 18, 0, 3);
        case Paint::Chitin:
            return 0.75f + 0.35f * std::pow(1 - std::fabs(std::sin(kPi * u)), 3.0f) +
                   0.08f * n.Fractal(x / 8, y / 8, 0, 2);
    }
    // A paint without a case leaves the base colour as it is.
    return 1;
}

// A soft round spot: 1 inside radius r of (cx, cy), in patch pixels.
float Spot(float x, float y, float cx, float cy, float rx, float ry) {
    // d is 1 on the rim of an ellipse with half-axes rx and ry. The spot is full up to three
    // quarters of the way out and fades to 0 at the rim.
    const float d = std::sqrt((x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry));
    return 1 - Smoothstep(0.75f, 1.0f, d);
}

}  // namespace

// Paints patch by patch: grain first, then the features over it, where a later blend covers an
// earlier one. The body must have at least one material, since the first one gives the background.
QImage PaintSkin(const Body& body, bool white, std::uint32_t seed) {
    QImage img(256, 256, QImage::Format_RGB32);
    const auto& mats = body.Materials();
    // The gaps between patches get a darker tone of the first material, so a texel sampled there
    // does not stand out.
    const Rgb fill = FromHex(white ? mats.front().light : mats.front().dark) * 0.8f;
    img.fill(QColor::fromRgbF(fill.r, fill.g, fill.b));
    const auto& parts = body.Parts();
    for (std::size_t pi = 0; pi < parts.size(); ++pi) {
        const Part& part = parts[pi];
        // A mirrored part gets no paint of its own. pi still advances, which keeps parts and
        // patches matched by index.
        if (part.mirrorOf >= 0) continue;
        const Rect& r = body.Patches()[pi];
        const Material& m = mats[std::size_t(part.material)];
        const Rgb base = FromHex(white ? m.light : m.dark);
        // The seed mixes in the part's index and paint, so parts differ in grain. The palette is
        // not part of it: the same seed gives the light and dark skins the same pattern.
        assets::Noise noise(seed * 977u + std::uint32_t(pi) * 131u + std::uint32_t(m.paint));
        // Two extra pixels are painted on each side, cut off at the atlas border, so that
        // filtering at a patch edge does not pull in the background. Patches lying closer together
        // than this margin would be painted over by a later part.
        const int x0 = std::max(0, int(std::floor(r.u0 * 256)) - 2),
                  x1 = std::min(256, int(std::ceil(r.u1 * 256)) + 2);
        const int y0 = std::max(0, int(std::floor(r.v0 * 256)) - 2),
                  y1 = std::min(256, int(std::ceil(r.v1 * 256)) + 2);
        const float w = (r.u1 - r.u0) * 256, h = (r.v1 - r.v0) * 256;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Samples at the pixel's centre; the clamp repeats the edge in the margin. For a
                // patch 64 wide starting at pixel 32, x 32 gives about 0.008 and x 30 gives 0.
                const float u = Clamp((float(x) + 0.5f - r.u0 * 256) / w, 0, 1);
                const float v = Clamp((float(y) + 0.5f - r.v0 * 256) / h, 0, 1);
                const float px = u * w, py = v * h;
                Rgb c = base * Grain(m.paint, noise, px, py, u, v);
                // Features at the front (u 0.5), drawn in patch pixels so that
                // they keep their shape on any patch size.
                const float fx = (u - 0.5f) * w, fy = (v - 0.5f) * h;
                const float eye =
                    std::max(Spot(fx, fy, -0.075f * w, 0.1f * h, 0.045f * w, 0.06f * h),
                             Spot(fx, fy, 0.075f * w, 0.1f * h, 0.045f * w, 0.06f * h));
                if (part.features & Face) {
                    // The pupil lies inside the white and must be blended after it, or the white
                    // would cover it. The brow, mouth and half-strength nose shadow follow; larger
                    // v is higher on the face.
                    const float pupil =
                        std::max(Spot(fx, fy, -0.075f * w, 0.09f * h, 0.02f * w, 0.035f * h),
                                 Spot(fx, fy, 0.075f * w, 0.09f * h, 0.02f * w, 0.035f * h));
                    c = Blend(c, Rgb{0.95f, 0.93f, 0.88f}, eye);
                    c = Blend(c, Rgb{0.12f, 0.1f, 0.08f}, pupil);
                    const float brow =
                        std::max(Spot(fx, fy, -0.08f * w, 0.2f * h, 0.06f * w, 0.02f * h),
                                 Spot(fx, fy, 0.08f * w, 0.2f * h, 0.06f * w, 0.02f * h));
                    c = Blend(c, base * 0.45f, brow);
                    c = Blend(c, base * 0.5f, Spot(fx, fy, 0, -0.2f * h, 0.07f * w, 0.018f * h));
                    c = Blend(c, base * 0.8f,
                              Spot(fx, fy, 0, -0.02f * h, 0.025f * w, 0.07f * h) * 0.5f);
                }
                // With both flags set the glow colour wins. These spots sit higher and wider apart
                // than those of a face.
                if (part.features & (Eyes | GlowEyes)) {
                    const float e2 =
                        std::max(Spot(fx, fy, -0.09f * w, 0.15f * h, 0.04f * w, 0.05f * h),
                                 Spot(fx, fy, 0.09f * w, 0.15f * h, 0.04f * w, 0.05f * h));
                    const Rgb glow = white ? Rgb{1.0f, 0.85f, 0.2f} : Rgb{1.0f, 0.15f, 0.05f};
                    c = Blend(c, (part.features & GlowEyes) ? glow : Rgb{0.08f, 0.06f, 0.05f}, e2);
                }
                // Glowing eyes without the Eyes flag also get the face's eye spots, which overlap
                // the pair above into a taller glow, and a dark mouth line.
                if ((part.features & GlowEyes) && !(part.features & Eyes)) {
                    const Rgb glow = white ? Rgb{1.0f, 0.85f, 0.2f} : Rgb{1.0f, 0.15f, 0.05f};
                    c = Blend(c, glow, eye);
                    c = Blend(c, base * 0.35f, Spot(fx, fy, 0, -0.18f * h, 0.08f * w, 0.02f * h));
                }
                if (part.features & Snout) {
                    // Measured from the patch's corner instead of its centre: 0.42 and 0.58 of the
                    // width lie evenly about the front, close to the end where v is 1.
                    const float nostril =
                        std::max(Spot(px, py, 0.42f * w, 0.9f * h, 0.04f * w, 0.03f * h),
                                 Spot(px, py, 0.58f * w, 0.9f * h, 0.04f * w, 0.03f * h));
                    c = Blend(c, base * 0.3f, nostril);
                }
                if (part.features & Visor) {
                    // The edges are given in falling order, so both factors drop outward. The band
                    // is full for v 0.50 to 0.62 and u 0.32 to 0.68, and gone beyond 0.48 to 0.64
                    // and 0.26 to 0.74.
                    const float band = Smoothstep(0.02f, 0.0f, std::fabs(v - 0.56f) - 0.06f) *
                                       Smoothstep(0.24f, 0.18f, std::fabs(u - 0.5f));
                    const Rgb glow = white ? Rgb{0.4f, 0.8f, 1.0f} : Rgb{1.0f, 0.25f, 0.15f};
                    c = Blend(c, glow, band);
                }
                // Clamping comes before the conversion because qRgb keeps just the low 8 bits of a
                // channel, so an overbright value would wrap to dark. Adding 0.5 rounds: 0.5
                // becomes 128.
                img.setPixel(
                    x, y,
                    qRgb(int(Clamp(c.r, 0, 1) * 255 + 0.5f), int(Clamp(c.g, 0, 1) * 255 + 0.5f),
                         int(Clamp(c.b, 0, 1) * 255 + 0.5f)));
            }
    }
    return img;
}

}  // namespace figures
