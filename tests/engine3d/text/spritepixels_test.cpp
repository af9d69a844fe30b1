// Screen texts and sprites on the OpenGL device (256 x 256, under
// xvfb-run): a yellow text shows yellow inside its rectangle and nothing
// outside, a sprite of alpha 0.5 over white shows half its colour, and a
// sprite of scale 2 lands at twice its position. Skipped without a display
// or GL 3.3 core context.
#include "engine3d/core/engine.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/sprites.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

constexpr int kSize = 256;

bool Near(QRgb c, int r, int g, int b, int tolerance = 24) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

TEST(SpritePixelTest, TextsAndSpritesOverTheScene) {
    if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
    RegisterLibraryClasses();
    MakeTestProgramFolder("text-gl");
    TGLScene scene(kSize, kSize);
    ASSERT_TRUE(scene.Ready());
    TEngine& e = scene.Engine();
    e.ClearColour = 0xFF000000;
    QImage white(64, 64, QImage::Format_RGB32), red(32, 32, QImage::Format_RGB32),
        blue(16, 8, QImage::Format_RGB32);
    white.fill(Qt::white);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    ASSERT_GE(e.AddSprite(&white, D3DXVECTOR2{150, 150}, D3DXVECTOR2{1, 1}, 5, 0xFFFFFFFF), 0);
    ASSERT_GE(e.AddSprite(&red, D3DXVECTOR2{166, 166}, D3DXVECTOR2{1, 1}, 5, 0x80FFFFFF), 0);
    // Scale 2: the corner lands at (200, 20), 32 x 16 large.
    ASSERT_GE(e.AddSprite(&blue, D3DXVECTOR2{100, 10}, D3DXVECTOR2{2, 2}, 5, 0xFFFFFFFF), 0);
    const std::int32_t text = e.AddScreenText("Arial", "HHHH", 28, 0x00FFFF, D3DXVECTOR2{10, 60}, 0,
                                              -1, 5, 1, 0, 0, 0, false);
    ASSERT_GE(text, 0);
    QImage frame;
    for (int k = 0; k < 3; ++k) frame = scene.Frame();
    ASSERT_FALSE(frame.isNull());

    TRect2D r{};
    e.Sprites[std::size_t(text)]->GetScreenRect(r);
    int yellow = 0, outside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < 140; ++x) {
            const QRgb c = frame.pixel(x, y);
            const bool inside = x >= r.MinX && x < r.MaxX && y >= r.MinY && y < r.MaxY;
            if (inside)
                yellow += Near(c, 255, 255, 0, 40);
            else
                outside += qRed(c) + qGreen(c) + qBlue(c) > 30;
        }
    EXPECT_GT(yellow, 100);
    EXPECT_EQ(outside, 0);
    const QRgb half = frame.pixel(182, 182);
    EXPECT_TRUE(Near(half, 255, 128, 128))
        << qRed(half) << "," << qGreen(half) << "," << qBlue(half);
    EXPECT_TRUE(Near(frame.pixel(155, 155), 255, 255, 255));
    EXPECT_TRUE(Near(frame.pixel(215, 27), 0, 0, 255));
    EXPECT_TRUE(Near(frame.pixel(195, 27), 0, 0, 0));
    EXPECT_TRUE(Near(frame.pixel(215, 40), 0, 0, 0));
}

}  // namespace
