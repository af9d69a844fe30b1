// The particle-system base: dying particles in each stop mode, ageing, the
// end of a system without texture, the flight to a target with its
// notices, and the bounds of the draw.
#include "particlefixture.h"

#include <vector>

namespace {

using ParticleBaseTest = ParticleTest;

struct Notice {
    std::uint8_t event;
    std::int32_t index;
    TD3DVector position;
};
std::vector<Notice> notices;
TParticlesystem* watched = nullptr;
bool RecordNotice(std::uint8_t event, std::int32_t index, const TMove*) {
    notices.push_back({event, index, watched ? watched->Position : TD3DVector()});
    return false;  // one target notice is enough
}

// Particle 1 of three has alpha 0: it dies at the next update.
TEST_F(ParticleBaseTest, DyingParticlesStartAgainOrGoByTheirStopMode) {
    struct Case {
        std::uint8_t stopMode;
        std::size_t count;
        float secondY;  // particle 1 after the update
        float secondStarts;
    } cases[] = {
        {smReEmit, 3, 0.0f, 2},  // started again in place in that frame
        {smStop, 2, 0.02f, 1},   // gone: particle 2 takes its index, updated in the same pass
        {smEndWithMove, 3, 0.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.stopMode));
        TBaseKind ps(0, TD3DVector(0, 0, 0), 3, spark);
        ps.StopMode = c.stopMode;
        ps.Particles[1].Color = 0x00FFFFFF;
        ps.Particles[2].Distance = 1;  // started once, marked as the third
        ps.Update();
        ASSERT_EQ(ps.Particles.size(), c.count);
        EXPECT_NEAR(ps.Particles[1].Position.y, c.secondY, 1e-6);
        EXPECT_EQ(ps.Particles[1].Color, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(ps.Particles[1].Distance, c.secondStarts);
    }
}

TEST_F(ParticleBaseTest, AgesCountOnlyWithALife) {
    TBaseKind ps(0, TD3DVector(0, 0, 0), 2, spark);
    EXPECT_FLOAT_EQ(ps.Settings.ParticleLife, -1.0f);
    for (int k = 0; k < 100; ++k) ps.Update();
    EXPECT_EQ(ps.Particles[0].Age, 0.0f);
    EXPECT_NEAR(ps.Particles[0].Position.y, 2.0f, 1e-4);
    EXPECT_NEAR(ps.Age, 2.0, 1e-5);
    ps.Settings.ParticleLife = 0.1f;
    ps.Update();
    EXPECT_FLOAT_EQ(ps.Particles[0].Age, 0.02f);
    for (int k = 0; k < 5; ++k) ps.Update();
    EXPECT_FLOAT_EQ(ps.Particles[0].Distance, 2);  // past its life: started again
}

TEST_F(ParticleBaseTest, KillingTheLastParticleOnlyShrinks) {
    TBaseKind ps(0, TD3DVector(0, 0, 0), 3, spark);
    ps.StopMode = smStop;
    for (std::size_t i = 0; i < 3; ++i) ps.Particles[i].Position.x = float(i);
    EXPECT_TRUE(ps.KillParticle(2));
    ASSERT_EQ(ps.GetParticleCount(), 2);
    EXPECT_EQ(ps.Particles[0].Position.x, 0);
    EXPECT_EQ(ps.Particles[1].Position.x, 1);
    EXPECT_EQ(ps.AddParticle(), 2);
    EXPECT_EQ(ps.Particles[2].Color, 0u);
}

TEST_F(ParticleBaseTest, TexturesOfTheSystemAndItsBillboard) {
    auto* gone = Keep(new TBaseKind(0, TD3DVector(0, 0, 5), 4, -1));
    EXPECT_TRUE(gone->IsDead());  // its start drew, and found no texture
    gone->DrawGroup = 0;
    Frame(0.02);
    EXPECT_EQ(engine->ParticleSystems[0], nullptr);
    EXPECT_EQ(engine->LastFrameStats.ParticleSystems, 0);

    TBaseKind ps(1, TD3DVector(0, 0, 0), 1, spark);
    EXPECT_EQ(ps.Billboard->TextureIndex, spark);
    ps.SetTexture(-1);
    EXPECT_EQ(ps.TextureIndex, -1);
    EXPECT_EQ(ps.Billboard->TextureIndex, spark);
    ps.SetTexture(spark);
    EXPECT_EQ(ps.TextureIndex, spark);
}

TEST_F(ParticleBaseTest, TheDrawBoundsEveryParticleAndAnEmptySystemIsAPoint) {
    TBaseKind empty(0, TD3DVector(1, 2, 3), 0, spark);
    EXPECT_EQ(empty.Render(), 0);
    EXPECT_EQ(empty.WorldBox.Min, TD3DVector(1, 2, 3));
    EXPECT_EQ(empty.WorldBox.Max, TD3DVector(1, 2, 3));

    // The camera looks down +z from the origin: one particle in view, one
    // behind it, both inside the box.
    TBaseKind ps(1, TD3DVector(0, 0, 10), 2, spark);
    ps.Particles[1].Position = TD3DVector(0, 0, -10);
    EXPECT_EQ(ps.Render(), 4);
    EXPECT_NEAR(ps.WorldBox.MinZ, -10, 0.6f);
    EXPECT_NEAR(ps.WorldBox.MaxZ, 10, 0.6f);
    EXPECT_NEAR(ps.WorldSphere.Center.z, 0, 0.6f);
}

// The whole system flies from rest to a cube 10 units away in 2 seconds.
TEST_F(ParticleBaseTest, TheFlightReachesTheTargetWhenItsTimeRunsOut) {
    const std::int32_t cube =
        engine->AddCube(TD3DVector(10, 0, 0), TD3DVector(0, 0, 0), TD3DVector(1, 1, 1), 0, true);
    ASSERT_GE(cube, 0);
    TBaseKind ps(0, TD3DVector(0, 0, 0), 1, spark);
    ps.Flags = pfSystemHoming;
    ps.Settings.EmitDuration = 2;
    ps.Settings.TargetId = 1100000 + cube;
    ps.MoveNotify = RecordNotice;
    ps.SetMoveNotify(NotifyFlightOver | NotifyTargetReached);
    notices.clear();
    watched = &ps;
    float atOneSecond = 0;
    int frames = 0;
    while (ps.Age < 2 - 1e-6) {
        const float before = ps.Position.x;
        const std::size_t seen = notices.size();
        ps.Update();
        if (++frames == 50) atOneSecond = ps.Position.x;
        // The target notice in the first frame inside the cube's box.
        if (notices.size() > seen) {
            EXPECT_LT(before, 9.5f);
            EXPECT_GE(ps.Position.x, 9.5f);
        }
    }
    EXPECT_NEAR(atOneSecond, 2.5f, 0.25f);
    EXPECT_NEAR(ps.Position.x, 10, 0.2f);
    ASSERT_EQ(notices.size(), 1u);  // the handler said no more
    EXPECT_EQ(notices[0].event, MoveEventTargetReached);
    EXPECT_EQ(notices[0].index, 0);
    // Long after the flight time it flies on with its last motion: on
    // along x, no step blown up by the time left running out.
    float x = ps.Position.x;
    for (int k = 0; k < 200; ++k) {
        ps.Update();
        ASSERT_TRUE(Finite(ps.Position)) << "frame " << k;
        ASSERT_TRUE(Finite(ps.FlightAcceleration)) << "frame " << k;
        EXPECT_GT(ps.Position.x, x);
        EXPECT_LT(ps.Position.x - x, 2.0f);
        x = ps.Position.x;
    }
    watched = nullptr;
}

TEST_F(ParticleBaseTest, TheFlightOverNoticeComesOnceWithItsMaskBit) {
    struct Case {
        std::uint8_t flags, mask;
        std::size_t notices;
    } cases[] = {{pfSystemHoming, 7, 1}, {0, 7, 1}, {0, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.flags) << " " << int(c.mask));
        TBaseKind ps(3, TD3DVector(0, 0, 0), 0, spark);
        EXPECT_EQ(ps.MoveNotifyMask, 7);  // near, arrival and flight over
        ps.Flags = c.flags;
        ps.Settings.EmitDuration = 1;
        ps.MoveNotify = RecordNotice;
        ps.SetMoveNotify(c.mask);
        notices.clear();
        int firstAt = 0;
        for (int k = 1; k <= 150; ++k) {
            ps.Update();
            if (!notices.empty() && firstAt == 0) firstAt = k;
        }
        ASSERT_EQ(notices.size(), c.notices);
        if (c.notices) {
            EXPECT_EQ(notices[0].event, MoveEventFlightOver);
            EXPECT_EQ(notices[0].index, 3);
            EXPECT_EQ(firstAt, 51);  // the first frame past the second
        }
    }
}

TEST_F(ParticleBaseTest, AMoveThatEndsEndsASystemOfStopModeTwo) {
    for (std::uint8_t mode : {smReEmit, smEndWithMove}) {
        TBaseKind ps(0, TD3DVector(0, 0, 0), 1, spark);
        ps.StopMode = mode;
        ps.MoveTo(TD3DVector(0.1f, 0, 0), 0, 10, 0);
        for (int k = 0; k < 5; ++k) ps.Update();
        EXPECT_FALSE(ps.Move.Active);
        EXPECT_EQ(ps.IsDead(), mode == smEndWithMove);
    }
}

}  // namespace
