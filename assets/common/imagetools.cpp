#include "assets/common/imagetools.h"

#include "assets/common/vecmath.h"

#include <algorithm>
#include <cmath>

namespace assets {

ColorRamp& ColorRamp::Stop(float t, QColor c) {
    stops_.push_back({t, float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())});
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
        if (t <= b.t) {
            const float u = b.t > a.t ? (t - a.t) / (b.t - a.t) : 1;
            return make(Mix(a.r, b.r, u), Mix(a.g, b.g, u), Mix(a.b, b.b, u), Mix(a.a, b.a, u));
        }
    }
    return make(stops_.back().r, stops_.back().g, stops_.back().b, stops_.back().a);
}

float HeightField::At(int x, int y, bool wrap) const {
    if (wrap) {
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
            const float dx =
                (h(1, -1) + 2 * h(1, 0) + h(1, 1) - h(-1, -1) - 2 * h(-1, 0) - h(-1, 1)) / 8;
            const float dy =
                (h(-1, 1) + 2 * h(0, 1) + h(1, 1) - h(-1, -1) - 2 * h(0, -1) - h(1, -1)) / 8;
            const Vec3 n = Normalize(Vec3{-dx * strength, -dy * strength, 1});
            auto c = [](float v) { return int(std::lround((v * 0.5f + 0.5f) * 255)); };
            line[x] = qRgb(c(n.x), c(n.y), c(n.z));
        }
    }
    return img;
}

}  // namespace assets
