// The text painter: bitmap sizes, line placement, colours and the shadow.
#include "textfixture.h"

#include <set>

namespace {

// Paints texts with MakeTextBitmap and reads two results: the image, and the TTextInfo record,
// into which the call writes the text's rectangle, the absolute shadow offset and the colour
// really used. The tests therefore keep a named record and look at it again after the call. Sizes
// are checked by arithmetic on that rectangle, placement and shadow by comparing with a second,
// simpler painting.
TTextInfo Text(const std::string& text, std::int32_t size, TColor colour,
               std::int32_t shadowOffset = 0, std::uint8_t alignment = 1) {
    TTextInfo info;
    info.Text = text;
    info.FontName = "Arial";
    info.Size = size;
    info.Colour = colour;
    info.ShadowOffset = shadowOffset;
    // Green is the same number in TColor and QRgb byte order, so the shadow test can compare
    // pixels with it directly.
    info.ShadowColour = 0x00FF00;  // green
    info.Alignment = alignment;
    return info;
}

std::set<QRgb> Colours(const QImage& image) {
    std::set<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) out.insert(image.pixel(x, y) & 0xFFFFFF);
    return out;
}

using TextBitmapTest = TextEngineTest;

TEST_F(TextBitmapTest, SizesRoundUpToPowersOfTwoUnlessTheCallerGivesThem) {
    TEngine& e = MakeInitialised();
    struct Case {
        const char* name;
        TTextInfo info;
        std::int32_t width, height;
        int expectW, expectH;  // 0: the next power of two of the text's own size
    } cases[] = {
        {"one line of 129..256 x 17..32", Text("Check to the king", 12, 0xFFFFFF), -1, -1, 256, 32},
        {"caller's width", Text("Check to the king", 12, 0xFFFFFF), 200, -1, 200, 32},
        {"caller's height", Text("Check to the king", 12, 0xFFFFFF), -1, 20, 256, 20},
        {"two lines", Text("Check\rto the king", 12, 0xFFFFFF), -1, -1, 0, 0},
        {"with shadow", Text("Mate", 20, 0xFFFFFF, -3), -1, -1, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage bitmap;
        ASSERT_TRUE(e.MakeTextBitmap(c.info, bitmap, c.width, c.height));
        // The rectangle spans the height of one line and the width of the widest, which is why the
        // height is multiplied by the line count below.
        const int w0 = c.info.TextRect.right - c.info.TextRect.left;
        const int h0 = c.info.TextRect.bottom - c.info.TextRect.top;
        const int off = c.info.ShadowOffset;
        EXPECT_GE(off, 0);  // taken as its absolute value
        const int lines = int(std::count(c.info.Text.begin(), c.info.Text.end(), '\r')) + 1;
        // Smallest power of two not below n: 17 gives 32, and 32 stays 32.
        auto pow2 = [](int n) {
            int p = 1;
            while (p < n) p *= 2;
            return p;
        };
        if (c.expectW) {
            if (c.width < 0) {
                // The fixed sizes hold only if the font in use measures within this range, so a
                // different font stops here rather than at a puzzling size mismatch.
                ASSERT_TRUE(w0 > 128 && w0 <= 256) << w0;
            }
            if (c.height < 0) {
                ASSERT_TRUE(h0 > 16 && h0 <= 32) << h0;
            }
            EXPECT_EQ(bitmap.width(), c.expectW);
            EXPECT_EQ(bitmap.height(), c.expectH);
        } else {
            EXPECT_EQ(bitmap.width(), pow2(off + w0));
            EXPECT_EQ(bitmap.height(), pow2((off + h0) * lines));
        }
    }
    // The device's largest texture bounds the bitmap.
    e.Caps.MaxTextureWidth = 64;
    TTextInfo info = Text("Check to the king", 12, 0xFFFFFF);
    QImage bitmap;
    ASSERT_TRUE(e.MakeTextBitmap(info, bitmap, -1, -1));
    EXPECT_EQ(bitmap.width(), 64);
    EXPECT_LE(info.TextRect.right, 64);
}

TEST_F(TextBitmapTest, LinesOfRightAlignedTextsStartWithTheWidestLine) {
    TEngine& e = MakeInitialised();
    TTextInfo two = Text("ab\rthe longer line", 12, 0xFFFFFF, 0, 8);
    QImage bitmap;
    ASSERT_TRUE(e.MakeTextBitmap(two, bitmap, -1, -1));
    const int W = bitmap.width();
    const int w0 = two.TextRect.right - two.TextRect.left;
    const int h0 = two.TextRect.bottom - two.TextRect.top;
    EXPECT_EQ(two.TextRect.left, W - w0);
    EXPECT_EQ(two.TextRect.top, 0);
    // Each line as painted alone from x = 0 (alignment 4), moved to W - W0.
    for (const auto& [line, row] : {std::pair{"ab", 0}, std::pair{"the longer line", 1}}) {
        SCOPED_TRACE(line);
        TTextInfo one = Text(line, 12, 0xFFFFFF, 0, 4);
        QImage alone;
        ASSERT_TRUE(e.MakeTextBitmap(one, alone, W, h0));
        // Both lines start at W - w0, so the shorter one is not flush with the right edge.
        EXPECT_EQ(bitmap.copy(W - w0, row * h0, w0, h0), alone.copy(0, 0, w0, h0));
        // Nothing of the line lies left of W - W0.
        if (W > w0) {
            // Images compare equal only in the same format, so the black strip takes the bitmap's.
            QImage black(W - w0, h0, bitmap.format());
            black.fill(Qt::black);
            EXPECT_EQ(bitmap.copy(0, row * h0, W - w0, h0), black);
        }
    }
}

TEST_F(TextBitmapTest, ColoursAndTheShadow) {
    TEngine& e = MakeInitialised();
    // Pure black would vanish into the background: it is painted 0x101010.
    TTextInfo black = Text("Draw", 16, 0x000000);
    QImage bitmap;
    ASSERT_TRUE(e.MakeTextBitmap(black, bitmap, -1, -1));
    EXPECT_EQ(black.Colour, 0x101010u);
    EXPECT_EQ(Colours(bitmap), (std::set<QRgb>{0x000000, 0x101010}));  // no blended edges

    // The shadow: the letters' pixels, one down and ShadowOffset right, where
    // the letters themselves are not.
    TTextInfo plain = Text("Wx", 20, 0x0000FF);  // red as a TColor
    TTextInfo shadowed = Text("Wx", 20, 0x0000FF, 2);
    QImage a, b;
    ASSERT_TRUE(e.MakeTextBitmap(shadowed, b, -1, -1));
    // Painted second and forced to the shadowed size, so that both images share one coordinate
    // system.
    ASSERT_TRUE(e.MakeTextBitmap(plain, a, b.width(), b.height()));
    // Answers false outside the image, since the shadow lookup below asks for x - 2 and y - 1 even
    // at 0.
    auto red = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < a.width() && y < a.height() &&
               (a.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    };
    int shadowPixels = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            // Letters win over the shadow: pixel (10, 5) is green only if (8, 4) belongs to a
            // letter and (10, 5) does not.
            const QRgb want = red(x, y) ? 0xFF0000 : red(x - 2, y - 1) ? 0x00FF00 : 0x000000;
            ASSERT_EQ(b.pixel(x, y) & 0xFFFFFF, want) << x << "," << y;
            shadowPixels += want == 0x00FF00;
        }
    // Two blank images would pass the loop above.
    EXPECT_GT(shadowPixels, 0);
}

TEST_F(TextBitmapTest, TextsThatTakeNoRoomFail) {
    TEngine& e = MakeInitialised();
    QImage bitmap;
    TTextInfo empty = Text("   ", 12, 0xFFFFFF);
    EXPECT_FALSE(e.MakeTextBitmap(empty, bitmap, -1, -1));
    // A shadow gives even an empty text some width.
    TTextInfo shadowOnly = Text("", 12, 0xFFFFFF, 3);
    EXPECT_TRUE(e.MakeTextBitmap(shadowOnly, bitmap, -1, -1));
    // Offset 3 plus a text width of 0 is 3, rounded up to 4.
    EXPECT_EQ(bitmap.width(), 4);
}

}  // namespace
