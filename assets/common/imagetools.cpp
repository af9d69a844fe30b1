/*
 * Makes and measures pictures pixel by pixel. Colours come from a sorted list of stops that is
 * blended on lookup. Height fields are turned into normals or relief shading by comparing
 * neighbouring heights, and both go through HeightField::At, whose wrap flag decides whether an
 * edge pixel sees the opposite edge or itself repeated. Cube maps are filled by turning a pixel
 * into a direction and asking the caller for that direction's colour.
 */
#include "assets/common/imagetools.h"

#include "assets/common/vecmath.h"

#include <algorithm>
#include <cmath>

namespace assets {

ColorRamp& ColorRamp::Stop(float t, QColor c) {
    stops_.push_back({t, float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())});
    // Stable, so stops at the same t keep the order they were added in. Two stops at 0.5 make a
    // hard step: At(0.5) gives the first, and anything just above blends on from the second.
    std::stable_sort(stops_.begin(), stops_.end(),
                     [](const Entry& a, const Entry& b) { return a.t < b.t; });
    return *this;
}

QColor ColorRamp::At(float t) const {
    if (stops_.empty()) return QColor(0, 0, 0);
    auto make = [](float r, float g, float b, float a) {
        auto c = [](float v) { return int(std::lround(Clamp(v, 0, 1) * 255)); };
        return QColor(c(r), c(g), c(b), c(a));
    };
    if (t <= stops_.front().t)
        return make(stops_.front().r, stops_.front().g, stops_.front().b, stops_.front().a);
    for (std::size_t i = 1; i < stops_.size(); ++i) {
        const Entry& a = stops_[i - 1];
        const Entry& b = stops_[i];
        // The first stop at or past t ends the blend: between stops at 0.2 and 0.6, t = 0.3 gives
        // u = 0.25.
        if (t <= b.t) {
            const float u = b.t > a.t ? (t - a.t) / (b.t - a.t) : 1;
            return make(Mix(a.r, b.r, u), Mix(a.g, b.g, u), Mix(a.b, b.b, u), Mix(a.a, b.a, u));
        }
    }
    return make(stops_.back().r, stops_.back().g, stops_.back().b, stops_.back().a);
}

float HeightField::At(int x, int y, bool wrap) const {
    if (wrap) {
        // C++'s % keeps the sign, hence the second step: x = -1 with width 4 gives -1, then 3. The
        // field must not be empty, as width and height are divisors here.
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
    } else {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
    }
    return values[std::size_t(y) * std::size_t(width) + std::size_t(x)];
}

QImage NormalMapFromHeights(const HeightField& f, float strength, bool wrap) {
    QImage img(f.width, f.height, QImage::Format_RGB32);
    for (int y = 0; y < f.height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < f.width; ++x) {
            // Sobel slopes, less noisy than plain differences.
            auto h = [&](int dx, int dy) { return f.At(x + dx, y + dy, wrap); };
            // The weights 1 + 2 + 1 across a distance of two pixels make the divisor 8, so a ramp
            // rising 1 per pixel gives a slope of 1.
            const float dx =
                (h(1, -1) + 2 * h(1, 0) + h(1, 1) - h(-1, -1) - 2 * h(-1, 0) - h(-1, 1)) / 8;
            const float dy =
                (h(-1, 1) + 2 * h(0, 1) + h(1, 1) - h(-1, -1) - 2 * h(0, -1) - h(1, -1)) / 8;
            // The normal leans away from the uphill side, hence the minus signs. Flat ground gives
            // (0, 0, 1), stored as 128, 128, 255.
            const Vec3 n = Normalize(Vec3{-dx * strength, -dy * strength, 1});
            auto c = [](float v) { return int(std::lround((v * 0.5f + 0.5f) * 255)); };
            line[x] = qRgb(c(n.x), c(n.y), c(n.z));
        }
    }
    return img;
}

void ShadeRelief(QImage& image, const HeightField& f, float strength, float amount, float cavity,
                 bool wrap) {
    const Vec3 light = Normalize(Vec3{-0.5f, 0.6f, 0.62f});  // upper left, toward the viewer
    for (int y = 0; y < f.height; ++y) {
        // The picture must have 32 bits per pixel and be at least as large as the field, since its
        // rows are written as QRgb.
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < f.width; ++x) {
            auto h = [&](int dx, int dy) { return f.At(x + dx, y + dy, wrap); };
            const float dx = (h(1, 0) - h(-1, 0)) / 2, dy = (h(0, 1) - h(0, -1)) / 2;
            // y runs down the picture, the light's y up it.
            const Vec3 n = Normalize(Vec3{-dx * strength, dy * strength, 1});
            // What a flat pixel receives; measuring against it leaves flat ground at k = 1, its
            // colour unchanged.
            const float flat = light.z;
            float k = 1 + amount * (Dot(n, light) - flat) / flat;
            float mean = 0;
            // 25 samples two pixels apart cover a 9 x 9 neighbourhood. Only a pixel below their
            // mean is darkened by cavity.
            for (int oy = -2; oy <= 2; ++oy)
                for (int ox = -2; ox <= 2; ++ox) mean += h(ox * 2, oy * 2);
            mean /= 25;
            k *= 1 - cavity * std::max(0.0f, mean - h(0, 0));
            const QRgb c = line[x];
            auto s = [&](int v) { return int(std::lround(Clamp(float(v) * k, 0, 255))); };
            line[x] = qRgba(s(qRed(c)), s(qGreen(c)), s(qBlue(c)), qAlpha(c));
        }
    }
}

float SeamStep(const QImage& image, bool horizontal) {
    const int w = image.width(), h = image.height();
    auto diff = [](QRgb a, QRgb b) {
        return float(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                     std::abs(qBlue(a) - qBlue(b)));
    };
    double seam = 0, inside = 0;
    long seamCount = 0, insideCount = 0;
    if (horizontal) {
        for (int y = 0; y < h; ++y) {
            seam += diff(image.pixel(w - 1, y), image.pixel(0, y));
            ++seamCount;
            for (int x = 0; x + 1 < w; ++x) {
                inside += diff(image.pixel(x, y), image.pixel(x + 1, y));
                ++insideCount;
            }
        }
    } else {
        for (int x = 0; x < w; ++x) {
            seam += diff(image.pixel(x, h - 1), image.pixel(x, 0));
            ++seamCount;
            for (int y = 0; y + 1 < h; ++y) {
                inside += diff(image.pixel(x, y), image.pixel(x, y + 1));
                ++insideCount;
            }
        }
    }
    const double in = inside / double(std::max(1L, insideCount));
    // The 0.5 on both sides keeps plain pictures from dividing by zero: no differences at all
    // gives 1, a seam of 10 against 2 inside gives 10.5 / 2.5 = 4.2.
    return float((seam / double(std::max(1L, seamCount)) + 0.5) / (in + 0.5));
}

Vec3 CubeFaceDirection(int face, int x, int y, int size) {
    // Directions go through pixel centres: with size 4, x = 0 gives -0.75 and x = 3 gives 0.75, so
    // no pixel lies right on a face's edge.
    const float s = (2 * (float(x) + 0.5f) / float(size)) - 1;
    const float t = (2 * (float(y) + 0.5f) / float(size)) - 1;
    switch (face) {
        case 0:
            return Normalize(Vec3{1, -t, -s});
        case 1:
            return Normalize(Vec3{-1, -t, s});
        case 2:
            return Normalize(Vec3{s, 1, t});
        case 3:
            return Normalize(Vec3{s, -1, -t});
        case 4:
            return Normalize(Vec3{s, -t, 1});
        default:
            return Normalize(Vec3{-s, -t, -1});
    }
}

std::array<QImage, 6> RenderCubeFaces(int size, const std::function<QRgb(Vec3)>& colourOf) {
    std::array<QImage, 6> faces;
    for (int f = 0; f < 6; ++f) {
        faces[std::size_t(f)] = QImage(size, size, QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(faces[std::size_t(f)].scanLine(y));
            for (int x = 0; x < size; ++x) line[x] = colourOf(CubeFaceDirection(f, x, y, size));
        }
    }
    return faces;
}

}  // namespace assets
