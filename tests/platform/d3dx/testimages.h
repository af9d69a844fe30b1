// Small pictures made by the tests themselves: a 4 x 2 picture in each
// file format, and DDS headers.
#pragma once

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <vector>

namespace testimages {

// A 4 x 2 test picture: distinct colours, top row first.
inline const std::uint32_t kPic[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                               0xFF000000, 0xFF808080, 0xFF123456, 0xFFFEDCBA};

// Lowest byte first, as BMP and DDS files store their numbers: 54 becomes 36 00 00 00 in hex.
inline void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
}
inline void Put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(std::uint8_t(x));
    v.push_back(std::uint8_t(x >> 8));
}

// Builds a 14-byte file header and a 40-byte info header, so the texels start at 54. With two rows
// of 12 bytes the file is 78 bytes long.
inline std::vector<std::uint8_t> MakeBmp24() {
    std::vector<std::uint8_t> f = {'B', 'M'};
    int rowBytes = 4 * 3;  // 12, already a multiple of 4
    Put32(f, 54 + rowBytes * 2);
    Put32(f, 0);
    Put32(f, 54);
    Put32(f, 40);
    Put32(f, 4);
    Put32(f, 2);  // bottom-up
    Put16(f, 1);
    Put16(f, 24);
    // These 24 bytes complete the 40-byte info header; the first word, zero, means no compression.
    for (int i = 0; i < 6; ++i) Put32(f, 0);
    // The bottom row goes first, as a positive height demands, with blue, green, red in each
    // texel.
    for (int y = 1; y >= 0; --y)
        for (int x = 0; x < 4; ++x) {
            std::uint32_t c = kPic[y * 4 + x];
            f.push_back(std::uint8_t(c));
            f.push_back(std::uint8_t(c >> 8));
            f.push_back(std::uint8_t(c >> 16));
        }
    return f;
}

inline std::vector<std::uint8_t> MakeTga32() {
    // The header is 18 bytes. Width and height are 16-bit, and the high bytes stay zero.
    std::vector<std::uint8_t> f(18, 0);
    f[2] = 2;  // uncompressed true colour
    f[12] = 4;
    f[14] = 2;
    f[16] = 32;
    f[17] = 0x28;  // top-left origin, 8 alpha bits
    for (std::uint32_t c : kPic) {
        // Grey alone is half transparent, so the picture's alpha differs from kPic there.
        std::uint32_t a = c == 0xFF808080 ? 0x80u : 0xFFu;
        f.push_back(std::uint8_t(c));
        f.push_back(std::uint8_t(c >> 8));
        f.push_back(std::uint8_t(c >> 16));
        f.push_back(std::uint8_t(a));
    }
    return f;
}

// The format must be one Qt can write. Only a lossless one such as PNG gives back kPic exactly.
inline std::vector<std::uint8_t> QtEncoded(const char* format) {
    QImage img(4, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) img.setPixel(x, y, kPic[y * 4 + x]);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format, 100);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// DDS header for the given pixel format block.
inline std::vector<std::uint8_t> DdsHeader(int w, int h, int mips, std::uint32_t pfFlags, std::uint32_t fourcc,
                                    int bpp, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                    std::uint32_t a, std::uint32_t caps2) {
    // The magic and 31 words make 128 bytes, and the caller appends the texel data. Height is
    // written before width.
    std::vector<std::uint8_t> f = {'D', 'D', 'S', ' '};
    Put32(f, 124);
    Put32(f, 0x1007 | (mips > 1 ? 0x20000 : 0));
    Put32(f, std::uint32_t(h));
    Put32(f, std::uint32_t(w));
    Put32(f, 0);
    Put32(f, 0);
    Put32(f, std::uint32_t(mips));
    for (int i = 0; i < 11; ++i) Put32(f, 0);
    Put32(f, 32);
    Put32(f, pfFlags);
    Put32(f, fourcc);
    Put32(f, std::uint32_t(bpp));
    Put32(f, r);
    Put32(f, g);
    Put32(f, b);
    Put32(f, a);
    Put32(f, 0x1000);
    Put32(f, caps2);
    Put32(f, 0);
    Put32(f, 0);
    Put32(f, 0);
    return f;
}

}  // namespace testimages
