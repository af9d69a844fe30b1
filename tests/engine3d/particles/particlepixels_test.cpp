// The configurable emitter on the OpenGL device (128 x 128, under
// xvfb-run): additive particles of a generated round texture brighten the
// middle of a black frame around their emitter; the corners stay dark.
// Skipped without a display or GL 3.3 core context.
#include "engine3d/core/engine.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/particles.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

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
