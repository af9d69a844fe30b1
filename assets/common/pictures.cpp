/*
 * Serialises QImage pictures into complete image files held in memory. JPEG goes through Qt's
 * writer, while BMP, TGA and DDS are built byte by byte from the little-endian helpers Put16 and
 * Put32. The DDS encoders first build the mip levels, then write a header that states their
 * number, then the pixels from the largest level to the smallest. TGA shares the DDS pixel writer
 * because both store B, G, R, A with the top row first.
 */
#include "assets/common/pictures.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdint>

namespace assets {

namespace {

// Bytes go out low first whatever the host's order: 0x1234 is written as 34 12. Bits above the
// lowest 16 are dropped.
void Put16(QByteArray& b, std::uint32_t v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The mip chain of a picture by halving with a box filter, down to 1 x 1.
std::vector<QImage> MipChain(const QImage& top, bool chain) {
    // Level 0 is always present, converted to ARGB32 so that the averaging reads plain, not
    // premultiplied, colour. Without a chain it is the only level.
    std::vector<QImage> levels{top.convertToFormat(QImage::Format_ARGB32)};
    while (chain && (levels.back().width() > 1 || levels.back().height() > 1)) {
        const QImage& src = levels.back();
        // Each side halves separately and stops at 1, so 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1.
        const int w = std::max(1, src.width() / 2), h = std::max(1, src.height() / 2);
        QImage dst(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum[4] = {0, 0, 0, 0}, n = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        // Clamping matters once a side is 1 long: the same row or column is then
                        // read twice, and n stays 4.
                        const int sx = std::min(src.width() - 1, 2 * x + dx),
                                  sy = std::min(src.height() - 1, 2 * y + dy);
                        const QRgb c = src.pixel(sx, sy);
                        sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c),
                            sum[3] += qAlpha(c);
                        ++n;
                    }
                // Adding n / 2 rounds to nearest instead of down: a sum of 10 over 4 samples gives
                // 12 / 4 = 3.
                dst.setPixel(x, y,
                             qRgba((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n,
                                   (sum[3] + n / 2) / n));
            }
        // src refers into the vector, and push_back may move its storage, so this must stay after
        // the last use of src.
        levels.push_back(dst);
    }
    return levels;
}

// Field order and widths are fixed by the format, so a field may not be left out even when it is
// zero. mips counts the top level too, so 1 means no chain.
QByteArray DdsHeader(int width, int height, int mips, bool cube) {
    QByteArray b("DDS ", 4);
    std::uint32_t flags =
        0x1 | 0x2 | 0x4 | 0x8 | 0x1000;  // caps, height, width, pitch, pixel format
    if (mips > 1) flags |= 0x20000;      // mip map count
    Put32(b, 124);
    Put32(b, flags);
    Put32(b, std::uint32_t(height));
    Put32(b, std::uint32_t(width));
    Put32(b, std::uint32_t(width) * 4);
    Put32(b, 0);
    Put32(b, std::uint32_t(mips));
    for (int i = 0; i < 11; ++i) Put32(b, 0);
    // Pixel format: 32-bit A8R8G8B8.
    Put32(b, 32);
    Put32(b, 0x40 | 0x1);
    Put32(b, 0);
    Put32(b, 32);
    // The red, green, blue and alpha masks of a little-endian 32-bit pixel. They put blue in the
    // first byte, which is the order DdsPixels writes, so the two must change together.
    Put32(b, 0x00FF0000);
    Put32(b, 0x0000FF00);
    Put32(b, 0x000000FF);
    Put32(b, 0xFF000000);
    std::uint32_t caps = 0x1000;
    if (mips > 1 || cube) caps |= 0x8;
    if (mips > 1) caps |= 0x400000;
    Put32(b, caps);
    Put32(b, cube ? 0x200 | 0xFC00 : 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    return b;
}

// Rows are written top to bottom with no padding, which agrees with the pitch of width * 4 in the
// header.
void DdsPixels(QByteArray& b, const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            b.append(char(qBlue(c)));
            b.append(char(qGreen(c)));
            b.append(char(qRed(c)));
            b.append(char(qAlpha(c)));
        }
}

}  // namespace

QByteArray EncodeJpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    // A failed write returns an empty array, which is how a caller can tell. The conversion to
    // RGB32 leaves out alpha, which JPEG cannot hold.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) return {};
    return bytes;
}

QByteArray EncodeBmp24(const QImage& image) {
    const int w = image.width(), h = image.height();
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16, so one zero byte follows.
    const int row = (w * 3 + 3) & ~3;
    QByteArray b("BM", 2);
    Put32(b, std::uint32_t(54 + row * h));
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, std::uint32_t(w));
    Put32(b, std::uint32_t(h));  // positive: rows bottom up
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);  // BI_RGB
    Put32(b, std::uint32_t(row * h));
    Put32(b, 2835);  // 72 dpi
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            b.append(char(qBlue(c)));
            b.append(char(qGreen(c)));
            b.append(char(qRed(c)));
        }
        for (int p = w * 3; p < row; ++p) b.append('\0');
    }
    return b;
}

QByteArray EncodeTga32(const QImage& image) {
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray b;
    b.append(char(0));  // no id
    b.append(char(0));  // no colour map
    b.append(char(2));  // uncompressed true colour
    // The five bytes of the colour map specification, unused here but still part of the 18-byte
    // header.
    for (int i = 0; i < 5; ++i) b.append(char(0));
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, std::uint32_t(img.width()));
    Put16(b, std::uint32_t(img.height()));
    b.append(char(32));
    b.append(char(0x28));  // 8 alpha bits, first row at the top
    DdsPixels(b, img);     // the same B, G, R, A byte order
    return b;
}

QByteArray EncodeDds(const QImage& image, bool mipChain) {
    const std::vector<QImage> levels = MipChain(image, mipChain);
    // The header takes the size from the input, which level 0 keeps.
    QByteArray b = DdsHeader(image.width(), image.height(), int(levels.size()), false);
    for (const QImage& l : levels) DdsPixels(b, l);
    return b;
}

QByteArray EncodeDdsCube(const std::array<QImage, 6>& faces, bool mipChain) {
    const int size = faces[0].width();
    std::size_t mips = 0;
    QByteArray body;
    for (const QImage& f : faces) {
        // Every face is scaled to the width of the first, so all the faces have equally many
        // levels and the last count serves for the whole file. Each face's full chain comes before
        // the next face.
        const std::vector<QImage> levels = MipChain(f.scaled(size, size), mipChain);
        mips = levels.size();
        for (const QImage& l : levels) DdsPixels(body, l);
    }
    // The header is made last because the number of levels is known only after the faces are
    // processed.
    return DdsHeader(size, size, int(mips), true) + body;
}

}  // namespace assets
