// A generated tuft of grass for image arrays: blades rising from the bottom
// edge, bending a little, darker at the root, on a transparent background.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdint>

namespace fixtures {

// The same size, seed and blade count repeat the same sequence of draws. Each blade takes six
// values from next(), so adding, dropping or reordering a draw changes the blades after it.
inline QImage GrassTuft(int width, int height, std::uint32_t seed, int blades = 40) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    std::uint32_t s = seed * 2654435761u + 1;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value from 0 up to but not including 1.
        return double(s >> 8) / double(1u << 24);
    };
    for (int i = 0; i < blades; ++i) {
        const double root = width * (0.08 + 0.84 * next());
        const double tall = height * (0.55 + 0.45 * next());
        const double lean = width * (next() - 0.5) * 0.35;
        const double w = width * (0.018 + 0.02 * next());
        QPainterPath blade;
        blade.moveTo(root - w, height);
        // Two curves meet at the tip, and their control points at half height stay above the root,
        // so lean bends the blade instead of tilting it.
        blade.quadTo(root - w * 0.5, height - tall * 0.5, root + lean, height - tall);
        blade.quadTo(root + w * 0.5, height - tall * 0.5, root + w, height);
        blade.closeSubpath();
        const int g = 120 + int(100 * next());
        QLinearGradient shade(0, height, 0, height - tall);
        shade.setColorAt(0, QColor(30, g / 2, 12));
        shade.setColorAt(1, QColor(110 + int(60 * next()), g + 30 > 255 ? 255 : g + 30, 40));
        p.fillPath(blade, shade);
    }
    return image;
}

}  // namespace fixtures
