/*
 * Decodes small image files built in memory and compares the result with known texels, then checks
 * the block decoders and pixel helpers directly. File bytes come from the testimages builders or
 * are appended by hand to a DDS header, pass through DecodeImage, and end up in a DecodedImage
 * indexed as faces[face][level]. Texels are 32-bit values with alpha in the top byte, then red,
 * green and blue. The tests share no state, so they can run in any order.
 */
#include "platform/d3dx/imagedecode.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstring>

#include "testimages.h"

using namespace d3dx;

using namespace testimages;

namespace {

// Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and so can't be used in a function
// that returns an image. After a failed decode the caller therefore goes on with whatever img
// holds, which is why tests assert sizes before they index.
DecodedImage MustDecode(const std::vector<std::uint8_t>& f) {
    DecodedImage img;
    std::string err;
    EXPECT_TRUE(DecodeImage(f.data(), f.size(), img, &err)) << err;
    return img;
}

}  // namespace

TEST(ImageDecode, FormatsGiveSizeKindAndTexels) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        ImageFileKind kind;
        int tolerance;  // per channel, for lossy JPEG
    };
    const Case cases[] = {
        {"bmp", MakeBmp24(), ImageFileKind::Bmp, 0},
        {"tga", MakeTga32(), ImageFileKind::Tga, 0},
        {"png", QtEncoded("PNG"), ImageFileKind::Png, 0},
        {"jpg", QtEncoded("JPG"), ImageFileKind::Jpg, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage img = MustDecode(c.file);
        EXPECT_EQ(img.kind, c.kind);
        // Fatal checks, because the loop below reads eight texels and would run past a smaller
        // image.
        ASSERT_EQ(img.width(), 4);
        ASSERT_EQ(img.height(), 2);
        EXPECT_EQ(img.levels(), 1);
        EXPECT_FALSE(img.cube);
        if (c.tolerance) continue;  // a 4 x 2 JPEG is too lossy to compare texels
        for (int i = 0; i < 8; ++i) {
            std::uint32_t want = kPic[i];
            // The TGA is expected to carry its own alpha for the grey texel, 0x80 in place of the
            // 0xFF listed in kPic.
            if (c.kind == ImageFileKind::Tga && want == 0xFF808080) want = 0x80808080;
            EXPECT_EQ(img.faces[0][0].texels[std::size_t(i)], want) << "texel " << i;
        }
    }
}

TEST(ImageDecode, JpegKeepsColoursRoughly) {
    QImage img(16, 16, QImage::Format_RGB32);
    // One flat colour leaves the lossy coder little to distort, so a tolerance of 6 per channel is
    // enough here.
    img.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 95);
    DecodedImage d;
    ASSERT_TRUE(DecodeImage(bytes.constData(), std::size_t(bytes.size()), d, nullptr));
    std::uint32_t t = d.faces[0][0].at(8, 8);
    EXPECT_NEAR(int((t >> 16) & 255), 200, 6);
    EXPECT_NEAR(int((t >> 8) & 255), 40, 6);
    // JPEG stores no alpha, so the decoder has to fill in 0xFF and report a format without an
    // alpha channel.
    EXPECT_EQ(t >> 24, 0xFFu);
    EXPECT_EQ(d.sourceFormat, srcfmt::X8R8G8B8);
}

TEST(ImageDecode, DdsUncompressedWithMips) {
    // The arguments run width, height, level count, pixel format flags, four-character code, bits
    // per pixel, the red, green, blue and alpha masks, and last the cube bits.
    auto f = DdsHeader(4, 2, 3, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0);
    // Levels follow one another from the largest down with no padding: 8 + 2 + 1 = 11 texels.
    for (std::uint32_t c : kPic) Put32(f, c);
    Put32(f, 0xFF111111);  // 2 x 1
    Put32(f, 0xFF222222);
    Put32(f, 0x80333333);  // 1 x 1
    DecodedImage img = MustDecode(f);
    EXPECT_EQ(img.kind, ImageFileKind::Dds);
    EXPECT_EQ(img.sourceFormat, srcfmt::A8R8G8B8);
    ASSERT_EQ(img.levels(), 3);
    EXPECT_EQ(img.faces[0][0].texels[6], 0xFF123456u);
    EXPECT_EQ(img.faces[0][1].width, 2);
    EXPECT_EQ(img.faces[0][1].texels[1], 0xFF222222u);
    EXPECT_EQ(img.faces[0][2].texels[0], 0x80333333u);
}

TEST(ImageDecode, DdsRgb565) {
    auto f = DdsHeader(2, 1, 1, 0x40, 0, 16, 0xF800, 0x07E0, 0x001F, 0, 0);
    // Each texel has one channel with all its bits set, which must widen to 255 and not to 248 or
    // 252 as a plain shift would give. With no alpha mask, alpha becomes 0xFF.
    Put16(f, 0xF800);
    Put16(f, 0x07E0);
    DecodedImage img = MustDecode(f);
    EXPECT_EQ(img.sourceFormat, srcfmt::R5G6B5);
    EXPECT_EQ(img.faces[0][0].texels[0], 0xFFFF0000u);
    EXPECT_EQ(img.faces[0][0].texels[1], 0xFF00FF00u);
}

TEST(ImageDecode, DxtBlocks) {
    // Colour endpoints red (0xF800) and blue (0x001F); indices select
    // 0, 1, 2, 3 along the first row and 0 elsewhere.
    std::uint8_t colour4[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    // 0xE4 is 11 10 01 00 in binary and the lowest bits belong to the first texel, hence indices
    // 0, 1, 2, 3. Endpoints are little-endian, and 0xF800 > 0x001F selects the mode with four
    // opaque colours.
    std::uint32_t t[16];
    DecodeDxt1Block(colour4, t);
    EXPECT_EQ(t[0], 0xFFFF0000u);
    EXPECT_EQ(t[1], 0xFF0000FFu);
    EXPECT_EQ(t[2], 0xFFAA0055u);  // 2/3 red + 1/3 blue
    EXPECT_EQ(t[3], 0xFF5500AAu);
    EXPECT_EQ(t[4], 0xFFFF0000u);

    // c0 <= c1: three colours and transparent black.
    std::uint8_t colour3[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    DecodeDxt1Block(colour3, t);
    // The third colour is the midpoint of the endpoints, 255 / 2 = 127 = 0x7F after truncation.
    EXPECT_EQ(t[2], 0xFF7F007Fu);
    EXPECT_EQ(t[3], 0x00000000u);

    // Alpha is four bits per texel, low half of each byte first: 0x0F gives texels 0 and 1 the
    // values 15 and 0, and 0xF0 gives texels 2 and 3 the values 0 and 15. 15 scales to 255.
    std::uint8_t dxt3[16] = {0x0F, 0xF0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    DecodeDxt3Block(dxt3, t);
    EXPECT_EQ(t[0] >> 24, 0xFFu);
    EXPECT_EQ(t[1] >> 24, 0x00u);
    EXPECT_EQ(t[3] >> 24, 0xFFu);
    EXPECT_EQ(t[0] & 0xFFFFFF, 0xFF0000u);

    // Alpha endpoints 255 and 0 (8-value mode); indices 0, 1, 2, then 0.
    std::uint8_t dxt5[16] = {255, 0, 0x88, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    DecodeDxt5Block(dxt5, t);
    EXPECT_EQ(t[0] >> 24, 255u);
    EXPECT_EQ(t[1] >> 24, 0u);
    // Three-bit indices are packed from the low end, so 0x88 reads as 0, 1, 2. Index 2 mixes six
    // parts of 255 with one part of 0: 1530 / 7 = 218.
    EXPECT_EQ(t[2] >> 24, (6u * 255) / 7);
    // Six-value mode: index 6 is 0 and 7 is 255.
    std::uint8_t dxt5b[16] = {10, 20, 0x3E, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    // 10 <= 20 selects this mode, and the low six bits of 0x3E hold 110 and 111, the indices 6 and
    // 7.
    DecodeDxt5Block(dxt5b, t);
    EXPECT_EQ(t[0] >> 24, 0u);    // index 6
    EXPECT_EQ(t[1] >> 24, 255u);  // index 7
}

TEST(ImageDecode, DdsCubeMapHasSixFaces) {
    auto f = DdsHeader(4, 4, 1, 0x4, srcfmt::DXT1, 0, 0, 0, 0, 0, 0x200 | 0xFC00);
    const std::uint16_t faceColours[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xFFE0};
    // A 4 x 4 face is a single 8-byte block: two equal endpoints and all indices 0, so every texel
    // has the endpoint colour and shows which face it was read from.
    for (std::uint16_t c : faceColours) {
        Put16(f, c);
        Put16(f, c);
        Put32(f, 0);
    }
    DecodedImage img = MustDecode(f);
    ASSERT_TRUE(img.cube);
    ASSERT_EQ(img.faces.size(), 6u);
    EXPECT_EQ(img.sourceFormat, srcfmt::DXT1);
    EXPECT_EQ(img.faces[0][0].at(3, 3), 0xFFFF0000u);
    EXPECT_EQ(img.faces[1][0].at(0, 0), 0xFF00FF00u);
    EXPECT_EQ(img.faces[2][0].at(1, 2), 0xFF0000FFu);
    EXPECT_EQ(img.faces[5][0].at(2, 1), 0xFFFFFF00u);
}

TEST(ImageDecode, BadInputFailsCleanly) {
    std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {'D', 'D', 'S', ' ', 124, 0},
        {'B', 'M', 1, 2, 3, 4, 5, 6},
        {0x89, 'P', 'N', 'G', 0x0D, 0x0A},
    };
    // 64 x 64 in DXT5 is 16 x 16 blocks of 16 bytes, 4096 in all, but only 100 follow the header.
    auto truncated = DdsHeader(64, 64, 1, 0x4, srcfmt::DXT5, 0, 0, 0, 0, 0, 0);
    truncated.resize(truncated.size() + 100);
    bad.push_back(truncated);
    // Huge sizes with no data behind them fail before any texels are made.
    bad.push_back(DdsHeader(16384, 16384, 1, 0x4, srcfmt::DXT1, 0, 0, 0, 0, 0, 0));
    auto hugeBmp = MakeBmp24();
    // Sizes are little-endian: 0x30, 0x75 is 0x7530 = 30000.
    hugeBmp[18] = 0x30;  // width 30000
    hugeBmp[19] = 0x75;
    hugeBmp[22] = 0x30;  // height 30000
    hugeBmp[23] = 0x75;
    bad.push_back(hugeBmp);
    // Only one of the six face bits is set. The 8 bytes for that face are present, yet the decode
    // must still fail.
    auto partialCube = DdsHeader(4, 4, 1, 0x4, srcfmt::DXT1, 0, 0, 0, 0, 0, 0x200 | 0x400);
    partialCube.resize(partialCube.size() + 8);
    bad.push_back(partialCube);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        DecodedImage img;
        std::string err;
        EXPECT_FALSE(DecodeImage(bad[i].data(), bad[i].size(), img, &err)) << "case " << i;
        // A failure has to explain itself as well as return false.
        EXPECT_FALSE(err.empty()) << "case " << i;
    }
}

TEST(ImageDecode, ColourKeyAndMips) {
    PixelImage img;
    img.width = 4;
    img.height = 2;
    img.texels.assign(kPic, kPic + 8);
    // A match clears the whole texel, alpha included, so it becomes transparent black.
    ApplyColorKey(img, 0xFF000000);  // black
    EXPECT_EQ(img.texels[4], 0u);
    EXPECT_EQ(img.texels[5], 0xFF808080u);
    ApplyColorKey(img, 0);  // no key: nothing changes
    EXPECT_EQ(img.texels[5], 0xFF808080u);

    // The longer side sets the count: 4 x 2, 2 x 1, 1 x 1 makes 3, and 256 halves eight times to
    // reach 1, which makes 9.
    EXPECT_EQ(FullMipCount(4, 2), 3);
    EXPECT_EQ(FullMipCount(1, 1), 1);
    EXPECT_EQ(FullMipCount(256, 64), 9);
    PixelImage half = HalveImage(img);
    EXPECT_EQ(half.width, 2);
    EXPECT_EQ(half.height, 1);
    // Average of red, green, transparent black and grey.
    std::uint32_t t = half.texels[0];
    // The keyed texel adds no alpha, and the + 2 rounds to nearest: (765 + 2) / 4 = 191.
    EXPECT_EQ((t >> 24) & 255, (255u * 3 + 2) / 4);
    EXPECT_EQ(NextPowerOfTwo(100), 128);
    EXPECT_EQ(NextPowerOfTwo(64), 64);
    PixelImage big = Resample(img, 8, 4);
    EXPECT_EQ(big.texels.size(), 32u);
    EXPECT_EQ(big.at(0, 0), kPic[0]);
}
