// Small pictures made in memory for texture, picture and pixel tests, and
// their encoded bytes.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstddef>
#include <set>

namespace fixtures {

// The pixels where two pictures of one size differ.
inline int DifferingPixels(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

// How many colours a picture holds.
inline std::size_t Shades(const QImage& image) {
    std::set<QRgb> shades;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) shades.insert(image.pixel(x, y));
    return shades.size();
}

inline QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture of one colour with a marker pixel at (0, 0).
inline QImage Picture(int w, int h, QColor fill, QColor marker = QColor(1, 2, 3)) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    image.setPixelColor(0, 0, marker);
    return image;
}

inline QByteArray Bmp(int w, int h, QColor fill, QColor marker = QColor(1, 2, 3)) {
    return Encode(Picture(w, h, fill, marker), "BMP");
}

inline QByteArray Jpeg(int w, int h, QColor fill) {
    return Encode(Picture(w, h, fill, fill), "JPEG");
}

// A checker of two colours in squares of Cell pixels, for textures that
// must show on a surface.
inline QImage Checker(int w, int h, int cell, QColor a, QColor b) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixelColor(x, y, ((x / cell + y / cell) % 2) ? b : a);
    return image;
}

// A round spot: white in the middle, falling off to black at the rim (the
// texture of glowing particles).
inline QImage RoundSpot(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5 - r) / r, dy = (y + 0.5 - r) / r;
            const double fall = std::max(0.0, 1.0 - (dx * dx + dy * dy));
            const int v = int(255 * fall + 0.5);
            image.setPixelColor(x, y, QColor(v, v, v));
        }
    return image;
}

}  // namespace fixtures
