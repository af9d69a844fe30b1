// The configurable emitter on the OpenGL device (128 x 128, under
// xvfb-run): additive particles of a generated round texture brighten the
// middle of a black frame around their emitter; the corners stay dark.
// Skipped without a display or GL 3.3 core context.
#include "engine3d/core/engine.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/particles.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

using namespace fixtures;

namespace {

constexpr int kSize = 128;

int Luma(QRgb c) {
    return qRed(c) + qGreen(c) + qBlue(c);
}

TEST(ParticlePixelTest, AdditiveParticlesBrightenTheirEmittersSurroundings) {
    if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
    RegisterLibraryClasses();
    SharedRandom().SetSeed(1);
    const std::filesystem::path folder = MakeTestProgramFolder("particles-gl");
    std::filesystem::create_directories(folder / "Textures");
    RoundSpot(32).save(QString::fromStdString((folder / "Textures" / "spot.bmp").string()), "BMP");
    TGLScene scene(kSize, kSize);
    ASSERT_TRUE(scene.Ready());
    TEngine& e = scene.Engine();
    e.ClearColour = 0xFF000000;
    scene.LookAt(D3DVECTOR{0, 0, -6}, D3DVECTOR{0, 0, 0});
    TParticleSettings s;
    s.EmitRadius = 0.5f;
    s.MinVelocity = TD3DVector(-0.3f, -0.3f, -0.3f);
    s.MaxVelocity = TD3DVector(0.3f, 0.3f, 0.3f);
    s.EmitRate = 200;
    s.ParticleLife = 1;
    s.StartSize[0] = s.StartSize[1] = 0.8f;
    s.EndSize[0] = s.EndSize[1] = 0.8f;
    s.StartColor = MakeColorValue(1, 0.6f, 0.2f, 1);
    const std::int32_t index = e.AddParticleStd(s, 0, "spot.bmp", 1);
    ASSERT_GE(index, 0);
    e.ParticleSystems[std::size_t(index)]->Billboard->SetTransparent(ImageAdditive);
    EngineClockTest::SetManual(true);
    QImage frame;
    for (int k = 0; k < 30; ++k) {
        EngineClockTest::AdvanceManual(0.02);
        frame = scene.Frame();
    }
    EngineClockTest::Reset();
    ASSERT_FALSE(frame.isNull());
    EXPECT_GT(e.ParticleSystems[std::size_t(index)]->GetParticleCount(), 50);
    const QRgb middle = frame.pixel(kSize / 2, kSize / 2);
    EXPECT_GT(Luma(middle), 300) << qRed(middle) << "," << qGreen(middle) << "," << qBlue(middle);
    for (QPoint corner :
         {QPoint(2, 2), QPoint(kSize - 3, 2), QPoint(2, kSize - 3), QPoint(kSize - 3, kSize - 3)})
        EXPECT_LT(Luma(frame.pixel(corner)), 10) << corner.x() << "," << corner.y();
}

}  // namespace

namespace {

// The sprinkler's lines from each drop's last position to its present one,
// here given a visible speed, show white over black under the scene's light.
TEST(ParticlePixelTest, ASprinklersLinesShowOverADarkBackground) {
    if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
    RegisterLibraryClasses();
    SharedRandom().SetSeed(1);
    MakeTestProgramFolder("particles-gl");
    EngineClockTest::SetManual(true);  // before the engine takes its first time
    TGLScene scene(kSize, kSize);
    ASSERT_TRUE(scene.Ready());
    TEngine& e = scene.Engine();
    e.ClearColour = 0xFF000000;
    scene.LookAt(D3DVECTOR{0, 0, -3}, D3DVECTOR{0, 0, 0});
    // The lines are lit as the scene is.
    scene.AddLight(D3DVECTOR{0, 0, -5}, D3DVECTOR{0, 0, 1}, MakeColorValue(1, 1, 1, 1),
                   MakeColorValue(1, 1, 1, 1));
    const std::int32_t index = e.AddParticleSystem(D3DVECTOR{0, -0.6f, 0}, 6, 0, nullptr, -1);
    ASSERT_GE(index, 0);
    TParticlesystem& sprinkler = *e.ParticleSystems[std::size_t(index)];
    for (std::size_t i = 0; i < sprinkler.Particles.size(); ++i) {
        TParticle& p = sprinkler.Particles[i];
        const float side = float(i % 5) - 2;
        p.Velocity = TD3DVector(side * 2, 30, 0);
        p.Acceleration = TD3DVector(0, 0, 0);
    }
    QImage frame;
    for (int k = 0; k < 3; ++k) {
        EngineClockTest::AdvanceManual(0.02);
        frame = scene.Frame();
    }
    EngineClockTest::Reset();
    ASSERT_FALSE(frame.isNull());
    int lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) lit += Luma(frame.pixel(x, y)) > 60;
    EXPECT_GT(lit, 20);
    EXPECT_LT(Luma(frame.pixel(2, 2)), 10);
}

}  // namespace

namespace {

int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// A soft spot off the texture's middle (alpha up to 120) and a lone texel
// just above what passes at full particle alpha near the corner: the part
// of the texture that can pass the alpha test depends on the particle's
// alpha.
QImage OffCentreSpot(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(0);
    const double cx = size * 0.62, cy = size * 0.4, r = size * 0.3;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
            const int a = d < 1 ? int(120 * (1 - d)) : 0;
            image.setPixel(x, y, qRgba(255, 200, 120, a));
        }
    image.setPixel(3, size - 5, qRgba(255, 255, 255, 9));
    return image;
}

// Each billboard is drawn only over the screen rectangle where its pixels
// can pass the alpha test: the picture is the one drawn without it, at
// every particle alpha, roll, size (so on coarser mip levels too) and
// depth under a tilted camera.
TEST(ParticlePixelTest, BillboardsClippedToTheirPassingTexelsDrawTheSamePicture) {
    if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
    RegisterLibraryClasses();
    SharedRandom().SetSeed(1);
    const std::filesystem::path folder = MakeTestProgramFolder("particles-clip-gl");
    std::filesystem::create_directories(folder / "Textures");
    OffCentreSpot(32).save(QString::fromStdString((folder / "Textures" / "puff.png").string()),
                           "PNG");
    EngineClockTest::SetManual(true);
    TGLScene scene(160, 120);
    ASSERT_TRUE(scene.Ready());
    TEngine& e = scene.Engine();
    e.ClearColour = 0xFF203040;
    scene.LookAt(D3DVECTOR{1, 5, -7}, D3DVECTOR{0, 0, 1});
    TParticleSettings s;
    s.ParticleLife = 1000;
    s.EmitDuration = 0.0001f;
    s.EmitRate = 0;
    s.MaxParticles = 0;
    s.StartColor = MakeColorValue(1, 1, 1, 1);
    const std::int32_t index = e.AddParticleStd(s, 0, "puff.png", 1);
    ASSERT_GE(index, 0);
    TParticlesystem& system = *e.ParticleSystems[std::size_t(index)];
    for (int i = 0; i < 24; ++i) {
        TParticle p;
        p.Position = TD3DVector(float(i % 4) * 2 - 3, float(i % 3) * 0.5f, float(i / 4) * 1.2f);
        // Most of them large on the screen (the base level only), some far
        // smaller (coarser levels).
        const float size = i % 7 == 3 ? 0.3f : 2.0f + 0.5f * float(i % 5);
        p.Size[0] = size;
        p.Size[1] = size * (i % 4 == 1 ? 1.4f : 1.0f);
        p.Spin = 0.37f * float(i);
        p.Color = D3DCOLOR((std::uint32_t(std::min(255, 16 + 11 * i)) << 24) | 0xFFFFFF);
        system.Particles.push_back(p);
    }
    system.Particles[0].Color = 0xFFFFFFFF;
    for (auto mode : {ImageAlphaBlend, ImageAdditive}) {
        system.SetTransparent(mode);
        std::vector<QImage> frames;
        for (bool shortcuts : {false, true, false}) {
            e.FrameShortcuts = shortcuts;
            EngineClockTest::AdvanceManual(0);
            frames.push_back(scene.Frame());
            ASSERT_FALSE(frames.back().isNull());
        }
        ASSERT_EQ(system.GetParticleCount(), 24);
        EXPECT_EQ(frames[0], frames[2]) << "the unclipped frames differ: nothing to compare";
        EXPECT_EQ(DifferingPixels(frames[0], frames[1]), 0) << "mode " << int(mode);
    }

    // The rectangles are smaller than the billboards: a particle at full
    // alpha keeps to its spot (with the lone texel), a faint one shows
    // nothing.
    TBillboardClipView view;
    view.Read(e.Device);
    view.AlphaRef = 8;
    view.Usable = true;
    view.ScissorOn = false;
    TPassableTexels texels;
    ASSERT_TRUE(texels.Read(EngineTexture(system.TextureIndex)));
    TD3DImage& quad = *system.Billboard;
    quad.SetPosition(TD3DVector(0, 0, 1));
    quad.SetScale(D3DVECTOR{2, 2, 1});
    quad.SetRotation(D3DVECTOR{0, 0, 0});
    quad.RefreshMatrix();
    RECT full{}, faint{};
    ASSERT_EQ(BillboardClipRect(texels, view, quad.World, quad.Vertices, 255, full),
              TBillboardClip::Rect);
    EXPECT_EQ(BillboardClipRect(texels, view, quad.World, quad.Vertices, 12, faint),
              TBillboardClip::Nothing);
    RECT spot{};
    ASSERT_EQ(BillboardClipRect(texels, view, quad.World, quad.Vertices, 60, spot),
              TBillboardClip::Rect);
    EXPECT_LT((spot.right - spot.left) * (spot.bottom - spot.top),
              (full.right - full.left) * (full.bottom - full.top));
    EngineClockTest::Reset();
}

}  // namespace
