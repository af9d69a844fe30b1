/*
 * Turns a grid of fine samples into a small picture whose pixels are either the key colour or
 * solid. The caller fills `cover` and `colour` row by row, then Resolve averages each block of
 * samples, decides which pixels are inside, and draws the outline in a second pass.
 */
#include "assets/piecepictures/cells.h"

namespace assets::pictures {

// `cover` takes its length from `colour`, so `colour` must stay declared first.
FineCell::FineCell(int s, int samples)
    : size(s),
      ss(samples),
      colour(std::size_t(s * samples) * std::size_t(s * samples), kKey),
      cover(colour.size(), false) {}

// Compares without alpha; pure blue becomes blue 254.
QRgb AvoidKey(QRgb c) {
    return (c & 0xFFFFFF) == (kKey & 0xFFFFFF) ? qRgb(0, 0, 254) : c;
}

QImage Resolve(const FineCell& cell, QRgb outline) {
    const int n = cell.size, ss = cell.ss, side = cell.Side();
    std::vector<bool> in(std::size_t(n) * std::size_t(n), false);
    QImage img(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int count = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const std::size_t i =
                        std::size_t(y * ss + sy) * std::size_t(side) + std::size_t(x * ss + sx);
                    if (!cell.cover[i]) continue;
                    ++count;
                    r += qRed(cell.colour[i]), g += qGreen(cell.colour[i]),
                        b += qBlue(cell.colour[i]);
                }
            // At 4 x 4 samples, 8 of 16 suffice. Inside therefore implies count > 0, which the
            // divisions below rely on.
            const bool inside = 2 * count >= ss * ss;
            in[std::size_t(y) * std::size_t(n) + std::size_t(x)] = inside;
            img.setPixel(x, y,
                         inside ? AvoidKey(qRgb((r + count / 2) / count, (g + count / 2) / count,
                                                (b + count / 2) / count))
                                : kKey);
        }
    auto isIn = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < n && y < n &&
               in[std::size_t(y) * std::size_t(n) + std::size_t(x)];
    };
    // Tests read `in`, never `out`, so the outline cannot spread inwards.
    QImage out = img.copy();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (isIn(x, y) &&
                (!isIn(x - 1, y) || !isIn(x + 1, y) || !isIn(x, y - 1) || !isIn(x, y + 1)))
                out.setPixel(x, y, AvoidKey(outline));
    return out;
}

}  // namespace assets::pictures
