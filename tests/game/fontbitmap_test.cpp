// The overlay frame's letters and digits: each in its cell along the bottom
// and the left edge, in the other order for the turned board.
#include "figure_fixture.h"

#include <filesystem>

#include <QImage>

#include "chess/board2d/brett.h"
#include "game/objects.h"

using namespace game;

namespace {

// The bounds of the lit pixels inside R; null when none.
QRect LitBounds(const QImage& image, const QRect& r) {
    QRect lit;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) > 128) lit |= QRect(x, y, 1, 1);
    return lit;
}

// The letter cell i along the bottom, the digit cell i along the left edge.
QRect LetterCell(int i) {
    return QRect(15 + 60 * i, 482, 60, 28);
}
QRect DigitCell(int i) {
    return QRect(0, 15 + 60 * i, 15, 60);
}

QImage Glyph(const QImage& image, const QRect& cell) {
    const QRect lit = LitBounds(image, cell);
    return lit.isNull() ? QImage() : image.copy(lit);
}

}  // namespace

TEST_F(FigureTest, FontBitmapLettersAndDigitsInTheirCells) {
    if (window->Brett2D().Mirrored()) window->Brett2D().ToggleMirror();
    CreateFontBitmap();
    const QImage normal = Board2DOverlayBitmap.Image().copy();
    ASSERT_EQ(normal.size(), QSize(510, 510));
    std::filesystem::create_directories(REDUDE_TEST_OUTPUT_DIR);
    normal.save(QStringLiteral(REDUDE_TEST_OUTPUT_DIR "/fontbitmap.png"));

    QRect everything;
    for (int i = 0; i < 8; ++i) {
        const QRect letter = LitBounds(normal, LetterCell(i));
        ASSERT_FALSE(letter.isNull()) << "letter " << i;
        // Centred on the cell's middle, its top at 490.
        EXPECT_NEAR(letter.center().x(), 45 + 60 * i, 3) << i;
        EXPECT_GE(letter.top(), 490) << i;
        const QRect digit = LitBounds(normal, DigitCell(i));
        ASSERT_FALSE(digit.isNull()) << "digit " << i;
        EXPECT_GE(digit.left(), 5) << i;
        everything |= letter;
        everything |= digit;
    }
    // Nothing else is drawn.
    EXPECT_TRUE(LitBounds(normal, QRect(16, 0, 494, 480)).isNull());
    // Different letters and digits.
    EXPECT_NE(Glyph(normal, LetterCell(0)), Glyph(normal, LetterCell(7)));
    EXPECT_NE(Glyph(normal, DigitCell(0)), Glyph(normal, DigitCell(7)));

    window->Brett2D().ToggleMirror();
    CreateFontBitmap();
    const QImage turned = Board2DOverlayBitmap.Image().copy();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Glyph(turned, LetterCell(i)), Glyph(normal, LetterCell(7 - i))) << i;
        EXPECT_EQ(Glyph(turned, DigitCell(i)), Glyph(normal, DigitCell(7 - i))) << i;
    }
    window->Brett2D().ToggleMirror();
    Board2DOverlayBitmap.Clear();
}

// A deferred frame is drawn at the overlay's first drawing for the side shown
// when it was deferred: the same border as the frame made at once, also
// when the board has turned since (as loading a saved game turns it). A
// frame drawn already is drawn again for the new side by UpdateFontBitmap.
TEST_F(FigureTest, DeferredFontBitmapIsTheFrameOfItsSide) {
    if (window->Brett2D().Mirrored()) window->Brett2D().ToggleMirror();
    CreateFontBitmap();
    const QImage normal = Board2DOverlayBitmap.Image().copy();
    window->Brett2D().ToggleMirror();
    CreateFontBitmap();
    const QImage turned = Board2DOverlayBitmap.Image().copy();
    window->Brett2D().ToggleMirror();

    // The border around the board's 480 pixels at (15, 15).
    const auto border = [](const QImage& frame) {
        QImage b = frame.copy();
        for (int y = 15; y < 495; ++y)
            for (int x = 15; x < 495; ++x) b.setPixel(x, y, 0);
        return b;
    };
    DeferFontBitmap();
    EXPECT_TRUE(Board2DOverlayBitmap.Empty());
    window->Brett2D().ToggleMirror();
    DrawBoard2DOverlay();
    ASSERT_EQ(Board2DOverlayBitmap.Image().size(), QSize(510, 510));
    EXPECT_EQ(border(Board2DOverlayBitmap.Image()), border(normal));
    // The board inside is drawn as for a frame made at once.
    EXPECT_FALSE(LitBounds(Board2DOverlayBitmap.Image(), QRect(15, 15, 480, 480)).isNull());

    UpdateFontBitmap();
    EXPECT_EQ(Board2DOverlayBitmap.Image(), turned);
    window->Brett2D().ToggleMirror();
    ReleaseFontBitmap();
    UpdateFontBitmap();
    EXPECT_TRUE(Board2DOverlayBitmap.Empty());
    DrawBoard2DOverlay();
    EXPECT_EQ(border(Board2DOverlayBitmap.Image()), border(normal));
    ReleaseFontBitmap();
    DrawBoard2DOverlay();
    EXPECT_TRUE(Board2DOverlayBitmap.Empty());
}
