/*
 * Tests the steps that prepare a bitmap for use as a texture: rounding sides to powers of two,
 * placing the picture in the resized bitmap, shrinking it to device limits and encoding it as a
 * bitmap file with a colour key. Placement and shrinking change the image in place and return
 * whether they did anything. Most checks rely on Coded, whose pixels store their own coordinates,
 * so that SourceOf can tell where a pixel of the result came from.
 */
#include "engine3d/core/texturebitmap.h"

#include <gtest/gtest.h>

namespace {

// Red and green carry x, blue carries y: every pixel names its source.
QImage Coded(int w, int h) {
    // Red holds the low byte of x and green the rest, so x = 277 becomes 21 and 1. Blue has room
    // for y only up to 255; taller images are used just for their size.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x & 255, x >> 8, y));
    return image;
}

// Undoes Coded: 21 | 1 << 8 is 277, as the shift is done before the or.
QPoint SourceOf(QRgb p) {
    return {qRed(p) | qGreen(p) << 8, qBlue(p)};
}

}  // namespace

TEST(TextureBitmap, NearestPowerOfTwoIsLogarithmic) {
    // Rounding is done on the logarithm, so the switch comes at a power times the square root of
    // two, not halfway. 3000 has a logarithm of about 11.55 and goes up to 4096, although 2048 is
    // nearer by plain distance.
    const std::pair<int, int> cases[] = {{100, 128},   {80, 64},    {300, 256}, {1, 1},
                                         {3, 4},       {6, 8},      {12, 16},   {2048, 2048},
                                         {2800, 2048}, {3000, 4096}};
    for (auto [side, want] : cases) EXPECT_EQ(NearestPowerOfTwo(side), want) << side;
}

TEST(TextureBitmap, WideRowIsCutAndCentred) {
    QImage image = Coded(300, 100);
    ASSERT_TRUE(PlaceInPowerOfTwo(image, 1));
    ASSERT_EQ(image.size(), QSize(256, 128));
    // dW = -44, dH = 28: the picture starts at (-22, 14).
    EXPECT_EQ(SourceOf(image.pixel(0, 14)), QPoint(22, 0));
    // Far corner: 255 + 22 = 277 and 113 - 14 = 99, the picture's last row.
    EXPECT_EQ(SourceOf(image.pixel(255, 113)), QPoint(277, 99));
    EXPECT_EQ(SourceOf(image.pixel(100, 50)), QPoint(122, 36));
    // Above and below: the brush colour, white unless the painter says otherwise.
    EXPECT_EQ(image.pixel(10, 13), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(10, 114), qRgb(255, 255, 255));

    QImage black = Coded(300, 100);
    // The brush has to be set before placing, because the border is filled during that call.
    SetBrushColor(black, 0);
    ASSERT_TRUE(PlaceInPowerOfTwo(black, 1));
    EXPECT_EQ(black.pixel(10, 0), qRgb(0, 0, 0));
}

TEST(TextureBitmap, PowerOfTwoSidesAndModeZeroStayAsTheyAre) {
    // With both sides already powers of two there is nothing to place, whatever the mode. Mode 0
    // switches placement off even for odd sizes.
    for (int mode : {0, 1, 5, 9, 13, 255}) {
        QImage square = Coded(64, 32);
        QImage before = square;
        EXPECT_FALSE(PlaceInPowerOfTwo(square, std::uint8_t(mode)));
        EXPECT_EQ(square, before);
    }
    QImage odd = Coded(300, 100);
    EXPECT_FALSE(PlaceInPowerOfTwo(odd, 0));
    EXPECT_EQ(odd.size(), QSize(300, 100));
}

TEST(TextureBitmap, PlacementModesPutThePictureInItsCorner) {
    // 12 x 10 grows to 16 x 8 (10 -> 8 cuts): dW = 4, dH = -2.
    struct Case {
        int mode;
        QPoint at;
    };
    // On each axis the picture starts at 0, at half the difference or at the full difference. Mode
    // 9 takes both in full, giving (4, -2), and mode 12 centres x only, giving (2, -2). Modes
    // without a corner of their own, such as 7 or 200, centre both.
    const Case cases[] = {{4, {0, -1}}, {5, {0, 0}},  {6, {0, -2}},   {8, {4, -1}},
                          {9, {4, -2}}, {10, {4, 0}}, {12, {2, -2}},  {13, {2, 0}},
                          {1, {2, -1}}, {7, {2, -1}}, {200, {2, -1}}, {3, {2, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QImage image = Coded(12, 10);
        ASSERT_TRUE(PlaceInPowerOfTwo(image, std::uint8_t(c.mode)));
        ASSERT_EQ(image.size(), QSize(16, 8));
        // Probe two corners of the new image.
        for (QPoint probe : {QPoint(c.at.x() < 0 ? 0 : c.at.x(), 0),
                             QPoint(c.at.x() + 11 > 15 ? 15 : c.at.x() + 11, 7)}) {
            // Maps the probe back into the picture: for mode 8, probe (4, 0) minus (4, -1) is
            // source pixel (0, 1).
            QPoint source = probe - c.at;
            if (source.x() < 0 || source.x() >= 12 || source.y() < 0 || source.y() >= 10) {
                EXPECT_EQ(image.pixel(probe), qRgb(255, 255, 255));
            } else {
                EXPECT_EQ(SourceOf(image.pixel(probe)), source) << probe.x() << "," << probe.y();
            }
        }
        // The picture's own top-left pixel, when it lies inside.
        if (c.at.y() >= 0) {
            EXPECT_EQ(SourceOf(image.pixel(c.at)), QPoint(0, 0));
        }
        if (c.at.x() > 0) {
            // The column just left of the picture must show the brush; row 4 is covered by the
            // picture in every case, so only the horizontal offset is tested.
            EXPECT_EQ(image.pixel(c.at.x() - 1, 4), qRgb(255, 255, 255));
        }
    }
}

TEST(TextureBitmap, DeviceLimitsScaleDownKeepingTheAspect) {
    struct Case {
        QSize size, max, want;
    };
    // The tighter limit sets one factor for both sides, and the other side is rounded: 100 * 256 /
    // 600 = 42.67 gives 43, and 100 * 256 / 4000 = 6.4 gives 6. A picture that fits is not
    // enlarged.
    const Case cases[] = {
        {{600, 300}, {256, 8192}, {256, 128}},  {{100, 600}, {8192, 256}, {43, 256}},
        {{1000, 2000}, {256, 256}, {128, 256}}, {{4000, 100}, {256, 256}, {256, 6}},
        {{200, 100}, {256, 256}, {200, 100}},
    };
    for (const Case& c : cases) {
        QImage image = Coded(c.size.width(), c.size.height());
        bool scaled = FitBitmapToDevice(image, c.max.width(), c.max.height());
        EXPECT_EQ(scaled, c.size != c.want);
        EXPECT_EQ(image.size(), c.want) << c.size.width() << "x" << c.size.height();
    }
}

TEST(TextureBitmap, BitmapFilesAndColourKeys) {
    QImage image = Coded(5, 3);
    // Byte 28 of a bitmap file is the low byte of its bits-per-pixel field: 14 bytes of file
    // header plus 14 into the info header.
    auto bitsPerPixel = [](const QByteArray& file) { return int(std::uint8_t(file[28])); };
    QImage back;
    ASSERT_TRUE(back.loadFromData(EncodeBitmapFile(image, false), "BMP"));
    EXPECT_EQ(bitsPerPixel(EncodeBitmapFile(image, false)), 24);
    EXPECT_LE(bitsPerPixel(EncodeBitmapFile(image, true)), 8);  // a palette bitmap
    EXPECT_EQ(SourceOf(back.pixel(4, 2)), QPoint(4, 2));
    ASSERT_TRUE(back.loadFromData(EncodeBitmapFile(image, true), "BMP"));
    EXPECT_EQ(back.size(), QSize(5, 3));

    // RGB() keeps red in the low byte while the key wants it above green and blue, so the bytes
    // are swapped and full alpha is added. That alpha keeps a black key, 0xFF000000, apart from 0,
    // which means no key.
    EXPECT_EQ(ColorKeyOf(true, RGB(255, 0, 128)), 0xFFFF0080u);
    EXPECT_EQ(ColorKeyOf(true, 0), 0xFF000000u);
    EXPECT_EQ(ColorKeyOf(false, RGB(255, 0, 128)), 0u);
}
