/*
 * Renders one piece in one material by rasterizing its 3D model and shading every sample in
 * software. ModelCell copies a cached mesh, widens it, measures it along the view axes to choose
 * scale and position, and rasterizes it at four samples per pixel each way. Each hit sample gets a
 * colour from the class's look, its pattern and two lights, and Resolve reduces the result to the
 * final cell. ModelSheet repeats this for both sides and all six kinds.
 */
#include "assets/piecepictures/modelcells.h"

#include "assets/common/noise.h"
#include "assets/common/raster.h"
#include "assets/piecemodels/pieceset.h"
#include "assets/piecepictures/cells.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <mutex>

namespace assets::pictures {

namespace {

// Plain and Glass both leave the base colour unpatterned; Glass also selects a different lighting
// formula in ModelCell.
enum class Pattern { Plain, Wood, Brushed, Marble, Stone, Glass };

struct Look {
    // `alt` is left at zero for Plain and Glass, where PatternColour never reads it.
    Vec3 base, alt;  // main colour and the pattern's second colour
    float specular;  // highlight strength
    float power;     // highlight tightness
    float reflect;   // share of the environment (metals)
    Pattern pattern;
    QRgb outline;
};

// White's and Black's look in each class, after the game's material table.
Look LookOf(int cls, bool white) {
    const QRgb dark = qRgb(24, 20, 18), black = qRgb(8, 8, 10);
    switch (cls) {
        case 0:
            return white ? Look{{0.93f, 0.91f, 0.86f}, {}, 0.7f, 60, 0, Pattern::Plain, dark}
                         : Look{{0.09f, 0.09f, 0.10f}, {}, 0.8f, 50, 0, Pattern::Plain, black};
        case 1:
            return white ? Look{{0.90f, 0.72f, 0.46f},
                                {0.74f, 0.52f, 0.28f},
                                0.35f,
                                25,
                                0,
                                Pattern::Wood,
                                dark}
                         : Look{{0.36f, 0.19f, 0.10f},
                                {0.22f, 0.10f, 0.05f},
                                0.35f,
                                25,
                                0,
                                Pattern::Wood,
                                black};
        case 2:
            return white ? Look{{0.70f, 0.72f, 0.74f},
                                {0.55f, 0.57f, 0.60f},
                                0.6f,
                                18,
                                0.45f,
                                Pattern::Brushed,
                                dark}
                         : Look{{0.28f, 0.29f, 0.31f},
                                {0.20f, 0.21f, 0.23f},
                                0.6f,
                                18,
                                0.35f,
                                Pattern::Brushed,
                                black};
        case 3:
            return white ? Look{{0.88f, 0.89f, 0.93f}, {}, 0.9f, 40, 0.7f, Pattern::Plain, dark}
                         : Look{{0.46f, 0.47f, 0.52f}, {}, 0.8f, 40, 0.6f, Pattern::Plain, black};
        case 4:
            return white ? Look{{0.98f, 0.78f, 0.32f}, {}, 0.9f, 40, 0.65f, Pattern::Plain, dark}
                         : Look{{0.50f, 0.32f, 0.13f}, {}, 0.8f, 40, 0.55f, Pattern::Plain, black};
        case 5:
            return white ? Look{{0.94f, 0.93f, 0.90f},
                                {0.55f, 0.56f, 0.58f},
                                0.6f,
                                70,
                                0,
                                Pattern::Marble,
                                dark}
                         : Look{{0.14f, 0.17f, 0.15f},
                                {0.62f, 0.66f, 0.62f},
                                0.6f,
                                70,
                                0,
                                Pattern::Marble,
                                black};
        case 6:
            return white ? Look{{0.80f, 0.75f, 0.66f},
                                {0.55f, 0.50f, 0.44f},
                                0.2f,
                                20,
                                0,
                                Pattern::Stone,
                                dark}
                         : Look{{0.33f, 0.33f, 0.35f},
                                {0.16f, 0.16f, 0.18f},
                                0.25f,
                                20,
                                0,
                                Pattern::Stone,
                                black};
        case 7:
            return white ? Look{{0.78f, 0.84f, 0.88f}, {}, 1.0f, 90, 0, Pattern::Glass, dark}
                         : Look{{0.26f, 0.23f, 0.30f}, {}, 1.0f, 90, 0, Pattern::Glass, black};
        // Takes class 8 and also any number outside 0 to 7, so an unknown class gets coloured
        // glass instead of failing.
        default:
            return white ? Look{{0.96f, 0.70f, 0.28f}, {}, 1.0f, 90, 0, Pattern::Glass, dark}
                         : Look{{0.22f, 0.30f, 0.90f}, {}, 1.0f, 90, 0, Pattern::Glass, black};
    }
}

// All kinds are built together on the first call, and call_once makes other threads wait until
// they are ready. The reference points at shared data, so a caller that changes the mesh must copy
// it first. `kind` is not checked and must lie in 0 to kKinds - 1.
const Mesh& PieceMesh(int kind) {
    static std::array<Mesh, pieces::kKinds> meshes;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int k = 0; k < pieces::kKinds; ++k)
            meshes[std::size_t(k)] = pieces::BuildPieceDesign(2, k);
    });
    return meshes[std::size_t(kind)];
}

// Each pattern computes a weight t from the position on the model and blends that far from `base`
// to `alt`. Because it depends on the position in space, the pattern runs through the piece like
// solid material and needs no texture coordinates.
Vec3 PatternColour(const Look& look, Vec3 p, const Noise& noise) {
    switch (look.pattern) {
        case Pattern::Wood: {
            // Rings round a trunk that runs up the piece, stretched along it.
            const float r = std::hypot(p.x + 4 * noise.Gradient(p.y * 0.02f, 1.3f, 0), p.z + 30);
            const float g =
                r * 0.22f + 2.5f * noise.Fractal(p.x * 0.04f, p.y * 0.012f, p.z * 0.04f, 3);
            // The absolute sine repeats whenever g grows by 1, which without noise is one ring per
            // 1 / 0.22, or about 4.5 units of radius.
            const float t = Smoothstep(0.2f, 0.9f, std::fabs(std::sin(g * kPi)));
            return Lerp(look.base, look.alt, 0.75f * t);
        }
        case Pattern::Brushed: {
            // Noise changes thirty times more slowly along y than across it, which draws it out
            // into streaks running up the piece.
            const float t = 0.5f + 0.5f * noise.Fractal(p.x * 0.3f, p.y * 0.01f, p.z * 0.3f, 3);
            return Lerp(look.base, look.alt, 0.5f * t);
        }
        case Pattern::Marble: {
            const float v =
                std::sin((p.x * 0.9f + p.y * 0.5f + p.z * 0.7f) * 0.06f +
                         4.0f * noise.Turbulence(p.x * 0.03f, p.y * 0.03f, p.z * 0.03f, 4));
            // The sixth power keeps veins thin: t is 1 where the sine crosses zero but only about
            // 0.016 where it reaches 0.5.
            const float t = std::pow(1 - std::fabs(v), 6.0f);
            return Lerp(look.base, look.alt, 0.8f * t);
        }
        case Pattern::Stone: {
            const float speck = noise.Value(p.x * 0.9f, p.y * 0.9f, p.z * 0.9f);
            const float coarse = noise.Fractal(p.x * 0.08f, p.y * 0.08f, p.z * 0.08f, 3);
            // Specks above the threshold add a sudden 0.6 to the smooth variation, and the clamp
            // holds the sum within the blend range.
            const float t = Clamp(0.5f + 0.5f * coarse + (speck > 0.55f ? 0.6f : 0), 0, 1);
            return Lerp(look.base, look.alt, 0.6f * t);
        }
        default:
            return look.base;
    }
}

}  // namespace

QImage ModelCell(int cls, int kind, bool white, int size) {
    const int ss = 4;
    // Wider than the models, as 2D pieces are drawn, so that they read at
    // the small size.
    Mesh mesh = PieceMesh(kind);
    // `mesh` is a copy, so the widening does not build up in the shared mesh from call to call.
    for (Vec3& p : mesh.positions) p = {p.x * 1.3f, p.y, p.z * 1.3f};
    const Look look = LookOf(cls, white);
    // Knights in profile with the head to the left, the others from the front.
    const float yaw = kind == pieces::Knight ? 0.0f : 0.35f;
    // Only the directions and the size in samples are final here. Scale and centre are filled in
    // below, once the extents are known, and both must be set before the buffer is built from the
    // view.
    RasterView view = RasterView::Orbit({}, yaw, 0.2f, 1, size * ss, size * ss);
    float umin = 1e9f, umax = -1e9f, vmin = 1e9f, vmax = -1e9f;
    for (const Vec3& p : mesh.positions) {
        const float u = Dot(p, view.right), v = Dot(p, view.up);
        umin = std::min(umin, u), umax = std::max(umax, u), vmin = std::min(vmin, v),
        vmax = std::max(vmax, v);
    }
    // Smaller pieces drawn a little larger than to scale, all on one base line.
    const float tallest = float(size) * 0.9f;
    // The square root compresses differences in height. At size 64 a model 175 units high gets
    // 57.6 pixels, while one a quarter as high gets 28.8, half and not a quarter.
    const float heightPx = tallest * std::pow((vmax - vmin) / 175.0f, 0.5f);
    const float margin = float(size) * 0.05f;
    // Model units per sample, not per final pixel, hence the factor `ss`. A larger value makes a
    // smaller picture.
    float upp = (vmax - vmin) / (heightPx * float(ss));
    // Taking the larger value lets a wide piece shrink until it fits between the side margins,
    // even if it then falls short of its height.
    upp = std::max(upp, (umax - umin) / ((float(size) - 2 * margin) * float(ss)));
    view.unitsPerPixel = upp;
    const float rowBottom = (float(size) - margin) * float(ss);
    // Puts the lowest point on the base row. At size 64 that row is 243.2 of 256, so the view's
    // centre must lie 115.2 samples above `vmin`.
    const float cu = (umin + umax) / 2, cv = vmin + (rowBottom - float(view.height) / 2) * upp;
    view.centre = view.right * cu + view.up * cv;
    RasterBuffer buf(view);
    buf.Draw(mesh);

    // Both lights are built from the view's own axes, so they stay upper left and right on screen
    // whatever the yaw.
    const Vec3 key = Normalize(view.right * -0.55f + view.up * 0.7f + view.toward * 0.55f);
    const Vec3 fill = Normalize(view.right * 0.7f + view.up * 0.1f + view.toward * 0.6f);
    // The seed depends on the class alone, so both colours and all kinds of a class share one
    // noise field.
    const Noise noise(7 + std::uint32_t(cls));
    FineCell cell(size, ss);
    for (int y = 0; y < cell.Side(); ++y)
        for (int x = 0; x < cell.Side(); ++x) {
            const RasterSample& s = buf.At(x, y);
            // Samples that miss the model stay uncovered, and Resolve leaves them out of the
            // average.
            if (!s.hit) continue;
            const Vec3 n = s.normal, e = view.toward;
            const float diffuse = std::max(0.0f, Dot(n, key)), f = std::max(0.0f, Dot(n, fill));
            const Vec3 h = Normalize(key + e);
            const float shape = look.specular * std::pow(std::max(0.0f, Dot(n, h)), look.power);
            const float facing = std::max(0.0f, Dot(n, e));
            Vec3 base = PatternColour(look, s.position, noise);
            Vec3 c;
            if (look.pattern == Pattern::Glass) {
                // Clear in the middle, deeper colour and light at the rims.
                const float rim = std::pow(1 - facing, 2.0f);
                // Glass ignores the fill light and `reflect`. `rim` is 0 where the surface faces
                // the viewer and 1 where it is edge-on.
                c = base * (0.45f + 0.35f * diffuse + 0.5f * rim) +
                    Vec3{1, 1, 1} * (shape + 0.25f * rim * rim);
            } else {
                const float light = 0.22f + 0.78f * diffuse + 0.25f * f;
                // The reflecting share is taken away from the diffuse light: with `reflect` at
                // 0.65 only 0.35 of it remains, and the environment term below supplies the rest.
                c = base * (light * (1 - look.reflect));
                if (look.reflect > 0) {
                    // A simple sky-over-floor environment seen in the reflection.
                    const Vec3 r = n * (2 * Dot(n, e)) - e;
                    // Brightness goes from 0.12 for reflections pointing down to about 1.02 for
                    // those pointing up, with an extra narrow band at the horizon.
                    const float env = 0.12f + 0.9f * Smoothstep(-0.3f, 0.7f, Dot(r, view.up)) +
                                      0.35f * std::exp(-std::pow(Dot(r, view.up) * 6, 2.0f));
                    // The reflection is multiplied by the base colour, so gold mirrors gold; the
                    // highlight added next is white.
                    c = c + base * (look.reflect * env);
                }
                c = c + Vec3{1, 1, 1} * shape;
                // A faint rim light keeps dark pieces readable on dark squares.
                c = c + Vec3{0.5f, 0.5f, 0.55f} * (0.18f * std::pow(1 - facing, 3.0f));
            }
            // The terms can add up to more than 1. Without the clamp 1.2 would give 306, which
            // qRgb cuts to its low eight bits, 50, a dark speck in a highlight.
            auto byte = [](float v) { return int(std::lround(Clamp(v, 0, 1) * 255)); };
            const std::size_t i = std::size_t(y) * std::size_t(cell.Side()) + std::size_t(x);
            cell.cover[i] = true;
            cell.colour[i] = qRgb(byte(c.x), byte(c.y), byte(c.z));
        }
    return Resolve(cell, look.outline);
}

// The first six cells are White's. Cell 9, for example, is kind 3 for Black and starts at x = 576
// when size is 64. A new QImage holds undefined pixels, but the twelve cells cover it completely.
QImage ModelSheet(int cls, int size) {
    QImage sheet(size * 12, size, QImage::Format_RGB32);
    QPainter painter(&sheet);
    for (int i = 0; i < 12; ++i) painter.drawImage(i * size, 0, ModelCell(cls, i % 6, i < 6, size));
    return sheet;
}

}  // namespace assets::pictures
