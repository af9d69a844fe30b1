// Effect textures: glows, puffs, flames, a raindrop, lightning, sparks, a
// fly, a laser beam and a plasma blob, each drawn per pixel from seeded
// noise. Alpha pictures keep white-hot colours and fade by alpha; the ones
// for black-keyed loading fade to pure black instead.
#include "assets/figures/skins.h"

#include "assets/common/noise.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <functional>

namespace figures {

namespace {

using assets::Clamp;
using assets::kPi;
using assets::Smoothstep;

// Colour is not premultiplied by alpha. Shaders may return values above 1, since Draw clamps them.
struct Px {
    float r, g, b, a;
};

// x, y in -1 .. 1, y down.
using Shader = std::function<Px(float x, float y)>;

// Samples the shader once per pixel. The alpha flag picks both the image format and whether the
// shader's alpha is stored or multiplied into the colour.
QImage Draw(int size, bool alpha, const Shader& s) {
    QImage img(size, size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            // Sampling at pixel centres keeps the picture symmetric: at size 64 the columns run
            // from -0.984 to 0.984, so a shader is not asked for exactly 0 or 1.
            const float x = (float(i) + 0.5f) / float(size) * 2 - 1,
                        y = (float(j) + 0.5f) / float(size) * 2 - 1;
            Px p = s(x, y);
            // Alpha is clamped before it multiplies the colour below; a flame's can exceed 1 and
            // would otherwise brighten the shade on black.
            p.a = Clamp(p.a, 0, 1);
            // Adding 0.5 rounds to nearest where the int cast alone would truncate: 0.5 becomes
            // 128.
            const auto c = [&](float v) { return int(Clamp(v, 0, 1) * 255 + 0.5f); };
            if (alpha) {
                // Format_ARGB32 holds straight alpha, so the colour goes in undimmed.
                img.setPixel(i, j, qRgba(c(p.r), c(p.g), c(p.b), c(p.a)));
            } else {
                // Premultiplied onto black; dark shades round to pure black.
                const int r = c(p.r * p.a), g = c(p.g * p.a), b = c(p.b * p.a);
                // The test is on the sum of the channels: 2, 2, 1 turns black while 2, 2, 2 is
                // kept.
                img.setPixel(i, j, (r + g + b) < 6 ? qRgb(0, 0, 0) : qRgb(r, g, b));
            }
        }
    return img;
}

// Reaches 1 at the middle of each edge and about 1.41 in the corners, so callers must clamp 1 - d
// before raising it to a power.
float Radial(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// A higher power draws the glow in tighter. The whitening core ends at d = 1 / 2.2, about 0.45;
// with power 2, a point at d 0.5 has the plain colour and alpha 0.25.
Shader Glow(float r, float g, float b, float power) {
    return [=](float x, float y) {
        const float d = Radial(x, y);
        // Without the clamp the corners would give pow a negative base, which is NaN for a
        // fractional power such as 2.5.
        const float a = std::pow(Clamp(1 - d, 0, 1), power);
        const float core = std::pow(Clamp(1 - d * 2.2f, 0, 1), 2.0f);
        return Px{r + (1 - r) * core, g + (1 - g) * core, b + (1 - b) * core, a};
    };
}

Shader Puff(std::uint32_t seed, float grey, float density) {
    return [=](float x, float y) {
        // Built from the same seed for each pixel, so neighbouring pixels read one continuous
        // noise field.
        const assets::Noise n(seed);
        const float d = Radial(x, y);
        const float t = n.Fractal(x * 2.5f + 7, y * 2.5f + 3, 0, 4);
        // Noise shifts the distance, not the alpha, which makes the outline ragged. With t 0 the
        // puff thins from d 0.3 to 1; with t 0.4 it is already gone at d 0.9. Density caps the
        // opacity.
        const float a = Clamp((1 - Smoothstep(0.3f, 1.0f, d + 0.25f * t)) * density, 0, 1);
        // As y points down, the last term lightens the top of the puff and darkens its underside.
        const float shade = grey * (0.85f + 0.15f * t - 0.1f * y);
        return Px{shade, shade, shade, a};
    };
}

// A flame tongue rising from the bottom centre.
Shader Flame(std::uint32_t seed, bool hot) {
    return [=](float x, float y) {
        const assets::Noise n(seed);
        const float h = (1 - y) * 0.5f;  // 0 bottom .. 1 top
        // Scaling by h keeps the foot of the flame at the centre and lets the sway grow towards
        // the tip.
        const float wob = 0.18f * n.Fractal(h * 3, 1.5f, 0, 3) * h;
        // Half-width: 0.33 at the foot, about 0.43 near h 0.38, then narrowing to 0 at the tip.
        const float width = 0.55f * std::sqrt(Clamp(1 - h, 0, 1)) *
                            (0.6f + 0.4f * std::sin(kPi * Clamp(h * 1.3f, 0, 1)));
        // The lower bound keeps the division finite where the width reaches 0.
        const float d = std::fabs(x - wob) / std::max(width, 0.01f);
        // The three factors fade the sides, the tip and the foot. The 0.05 offset starts the foot
        // at half strength instead of nothing.
        const float body = (1 - Smoothstep(0.5f, 1.0f, d)) * (1 - Smoothstep(0.75f, 1.0f, h)) *
                           Smoothstep(0.0f, 0.1f, h + 0.05f);
        const float core = (1 - Smoothstep(0.0f, 0.6f, d)) * (1 - Smoothstep(0.2f, 0.7f, h));
        const float turb = 0.8f + 0.3f * n.Fractal(x * 4, y * 4 - 3, 2, 3);
        // Only blue depends on hot: at full core it is 0.8 against 0.35, so a hot flame turns near
        // white and the other stays yellow.
        return Px{1.0f, Clamp(0.35f + 0.6f * core + 0.2f * (1 - h), 0, 1),
                  hot ? 0.1f + 0.7f * core : 0.05f + 0.3f * core, body * turb};
    };
}

// A bolt from the top centre zig-zagging down, with a branch and a glow.
Shader Bolt(std::uint32_t seed, float width) {
    return [=](float x, float y) {
        const assets::Noise n(seed);
        const float t = (y + 1) * 0.5f;  // 0 at the top edge
        // The Smoothstep pins the bolt to x 0 at the top edge; the full zig-zag is allowed from t
        // 0.15 on.
        const float path = 0.35f * n.Fractal(t * 3, 0.5f, 0, 4) * Smoothstep(0.0f, 0.15f, t);
        const float d = std::fabs(x - path);
        // The branch leaves the main path near t 0.45 and drifts right, by about 0.27 at t 0.75
        // before its own noise.
        const float branchPath = path + (t - 0.45f) * 0.9f + 0.1f * n.Fractal(t * 6, 4.5f, 0, 3);
        // Above the fork, 10 is too far away to win the min below. The factor 1.6 overstates the
        // distance, which makes the branch thinner than the trunk.
        const float branch = t > 0.45f ? std::fabs(x - branchPath) * 1.6f : 10.0f;
        const float fade = 1 - Smoothstep(0.75f, 1.0f, t);
        // The core falls to about 0.37 one width away, while the halo decays over five widths. On
        // the path they add up to 1.5, hence the clamp on return.
        const float core = std::exp(-std::pow(std::min(d, branch) / width, 2.0f)) * fade;
        const float halo = std::exp(-std::min(d, branch) / (width * 5)) * 0.5f * fade;
        return Px{0.8f + 0.2f * core, 0.85f + 0.15f * core, 1.0f, Clamp(core + halo, 0, 1)};
    };
}

Shader Spark(float r, float g, float b, int rays) {
    return [=](float x, float y) {
        const float d = Radial(x, y), ang = std::atan2(y, x);
        // The absolute cosine peaks exactly rays times per turn and matches at the seam of atan2,
        // for odd counts too. Power 30 makes the rays thin: with 6 rays, 10 degrees off a ray
        // leaves about 0.01.
        const float ray =
            std::pow(std::fabs(std::cos(ang * float(rays) / 2)), 30.0f) * Clamp(1 - d, 0, 1);
        const float core = std::pow(Clamp(1 - d * 2.5f, 0, 1), 2.0f);
        const float glow = std::pow(Clamp(1 - d, 0, 1), 3.0f) * 0.6f;
        const float a = Clamp(ray + core + glow, 0, 1);
        return Px{r + (1 - r) * core, g + (1 - g) * core, b + (1 - b) * core, a};
    };
}

// A housefly seen from above: body, head, two wings.
Px Fly(float x, float y) {
    // Soft ellipse mask: d is a squared distance, 1 on the outline, so the fade covers roughly the
    // outer sixth of the radius.
    const auto ell = [](float x, float y, float cx, float cy, float rx, float ry) {
        const float d = ((x - cx) * (x - cx)) / (rx * rx) + ((y - cy) * (y - cy)) / (ry * ry);
        return 1 - Smoothstep(0.7f, 1.0f, d);
    };
    const float body =
        std::max(ell(x, y, 0, 0.1f, 0.22f, 0.45f), ell(x, y, 0, -0.45f, 0.2f, 0.17f));
    const float wings =
        std::max(ell(x, y, -0.35f, -0.05f, 0.33f, 0.2f), ell(x, y, 0.35f, -0.05f, 0.33f, 0.2f));
    const float eyes =
        std::max(ell(x, y, -0.12f, -0.5f, 0.09f, 0.08f), ell(x, y, 0.12f, -0.5f, 0.09f, 0.08f));
    // The body hides the wings and is fully opaque with a hard edge. Eyes only raise red, from
    // 0.25 to 0.6, and show only where they overlap the body mask.
    if (body > 0.05f) return Px{0.25f + 0.35f * eyes, 0.22f, 0.2f, 1.0f};
    return Px{0.55f, 0.6f, 0.65f, wings * 0.8f};
}

// A horizontal beam with a white core.
Px Laser(float x, float y) {
    // Falls to 1/e at |y| 0.063, the wider glow at 0.28; green and blue follow the core, so the
    // beam goes from red to white.
    const float core = std::exp(-y * y / 0.004f);
    const float glow = std::exp(-y * y / 0.08f);
    const float ends = 1 - Smoothstep(0.85f, 1.0f, std::fabs(x));
    return Px{1.0f, 0.3f + 0.7f * core, 0.3f + 0.7f * core,
              Clamp((core + 0.7f * glow) * ends, 0, 1)};
}

// A plasma blob: a bright core in a turbulent shell.
Shader Plasma(std::uint32_t seed, float r, float g, float b) {
    return [=](float x, float y) {
        const assets::Noise n(seed);
        const float d = Radial(x, y);
        const float t = n.Turbulence(x * 3 + 5, y * 3 + 5, 0, 4);
        // Turbulence eats into the rim by shifting the distance, and also raises the alpha of what
        // remains on return.
        const float shell = (1 - Smoothstep(0.4f, 0.95f, d + 0.3f * t));
        const float core = std::pow(Clamp(1 - d * 2, 0, 1), 1.5f);
        return Px{r + (1 - r) * core, g + (1 - g) * core, b + (1 - b) * core,
                  Clamp(shell * (0.6f + 0.6f * t) + core, 0, 1)};
    };
}

// A falling drop drawn as a streak from top to bottom.
Px Raindrop(float x, float y) {
    const float t = (y + 1) * 0.5f;
    // The half-width grows from 0.04 at the top to 0.12 at the bottom and stays above 0, as the
    // division below needs.
    const float w = 0.04f + 0.08f * t * t;
    const float a =
        std::exp(-x * x / (w * w)) * Smoothstep(0.0f, 0.8f, t) * (1 - Smoothstep(0.95f, 1.0f, t));
    return Px{0.8f, 0.88f, 1.0f, a * 0.9f};
}

// The terrain's cell mark: a bright frame with rounded corners.
Px Select(float x, float y) {
    // The larger coordinate, not the radius, gives square contours that follow the cell's edges.
    const float d = std::max(std::fabs(x), std::fabs(y));
    // Full strength between 0.82 and 0.94, fading to both sides; the inside keeps a faint fill of
    // 0.18.
    const float frame = Smoothstep(0.72f, 0.82f, d) * (1 - Smoothstep(0.94f, 1.0f, d));
    const float inner = 0.18f * (1 - Smoothstep(0.6f, 0.8f, d));
    return Px{1.0f, 1.0f, 1.0f, Clamp(frame + inner, 0, 1)};
}

}  // namespace

// Paints anew on each call; fixed seeds make the result repeatable. Names must match exactly,
// including case and extension: the .tga names get an alpha channel, the .jpg names are drawn onto
// black. An unknown name yields a null QImage.
QImage PaintEffect(const std::string& name) {
    if (name == "burning4.tga") return Draw(128, true, Flame(41, true));
    if (name == "smoke.tga") return Draw(128, true, Puff(11, 0.9f, 0.85f));
    // Thin: the candle room lays a wide bank of it over the board.
    if (name == "smoke2.tga") return Draw(128, true, Puff(12, 0.75f, 0.35f));
    if (name == "shine.tga") return Draw(64, true, Glow(1.0f, 0.85f, 0.4f, 2.5f));
    if (name == "particle3.tga") return Draw(64, true, Plasma(31, 0.4f, 0.6f, 1.0f));
    if (name == "particle4.tga") return Draw(64, true, Spark(1.0f, 0.8f, 0.3f, 6));
    if (name == "particle5.tga") return Draw(64, true, Plasma(51, 0.3f, 1.0f, 0.3f));
    if (name == "particle7.tga") return Draw(128, true, Flame(71, false));
    if (name == "raindrop.tga") return Draw(64, true, Raindrop);
    if (name == "blitz23.tga") return Draw(128, true, Bolt(23, 0.035f));
    if (name == "select.tga") return Draw(64, true, Select);
    if (name == "feuer.tga") return Draw(128, true, Flame(13, true));
    if (name == "blitz2.jpg") return Draw(128, false, Bolt(2, 0.05f));
    if (name == "flame.jpg") return Draw(128, false, Flame(12, true));
    if (name == "smoke.jpg") return Draw(128, false, Puff(17, 0.8f, 0.9f));
    if (name == "sprk.jpg") return Draw(64, false, Spark(0.8f, 0.5f, 1.0f, 4));
    if (name == "particlesmog.jpg") return Draw(64, false, Glow(0.5f, 0.6f, 1.0f, 1.5f));
    if (name == "fliege.jpg") return Draw(64, false, Fly);
    if (name == "muzzle.jpg") return Draw(64, false, Spark(1.0f, 0.7f, 0.2f, 8));
    if (name == "laser.jpg") return Draw(128, false, Laser);
    // Same colour as particle3.tga but another seed, so the turbulence differs.
    if (name == "particle3.jpg") return Draw(64, false, Plasma(33, 0.4f, 0.6f, 1.0f));
    if (name == "blitz.jpg") return Draw(128, false, Bolt(30, 0.04f));
    if (name == "particle1.jpg") return Draw(64, false, Glow(1.0f, 0.9f, 0.6f, 2.0f));
    // The fire ball's flames, the fire's plain particle and the fireworks' sparks and stars.
    if (name == "flame2.jpg") return Draw(128, false, Plasma(18, 1.0f, 0.55f, 0.15f));
    if (name == "particle.jpg") return Draw(64, false, Glow(1.0f, 0.6f, 0.2f, 1.6f));
    if (name == "spark.jpg") return Draw(64, false, Spark(1.0f, 0.85f, 0.5f, 4));
    if (name == "star.jpg") return Draw(64, false, Spark(0.9f, 0.9f, 1.0f, 10));
    return {};
}

}  // namespace figures
