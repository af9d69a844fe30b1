// The configurable emitter: its rate, duration and bound, size and colour
// over the life, the start point on a source object, steering onto a
// target, the unset values and its end.
#include "particlefixture.h"

#include "tests/engine3d/support/recording.h"

namespace {

class ParticleStdTest : public ParticleTest {
protected:
    // A unit X-model object of the engine's list; its id.
    std::int32_t Object(const TD3DVector& position, const TD3DVector& rotation) {
        const auto index = std::int32_t(engine->D3DObjects.size());
        engine->D3DObjects.push_back(new TRecordingD3DObject(-1, position, rotation, 0, index));
        return 100000 + index;
    }
};

TParticleSettings Settings(float rate, float duration, float life) {
    TParticleSettings s;
    s.EmitRate = rate;
    s.EmitDuration = duration;
    s.ParticleLife = life;
    s.StartSize[0] = s.StartSize[1] = 1;
    s.EndSize[0] = s.EndSize[1] = 1;
    s.StartColor = MakeColorValue(1, 1, 1, 1);
    s.EndColor = MakeColorValue(1, 1, 1, 1);
    return s;
}

std::unique_ptr<TParticleStd> Make(const TParticleSettings& s, std::uint8_t flags, int texture) {
    TParticleSettings copy = s;
    copy.Texture = texture;
    return std::make_unique<TParticleStd>(0, copy, flags, 1);
}

TEST_F(ParticleStdTest, EmissionFollowsRateDurationAndBound) {
    struct Case {
        const char* name;
        float rate, duration;
        std::int32_t max;
        double dt;
        int frames;
        std::vector<int> counts;  // after each of the first frames
        int maxSeen;              // the most alive at once over all frames
    } cases[] = {
        {"10 a second at 20 frames", 10, 0, 0, 0.05, 6, {0, 1, 1, 2, 2, 3}, 3},
        {"bound of 5", 100, 0, 5, 0.02, 200, {2, 4, 5, 5}, 5},
        {"no duration: for ever", 50, 0, 0, 0.02, 600, {1, 2, 3}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->FrameTime = c.dt;
        TParticleSettings settings = Settings(c.rate, c.duration, 0.99f);
        settings.MaxParticles = c.max;
        auto ps = Make(settings, 0, spark);
        EXPECT_EQ(ps->GetParticleCount(), 0);  // none until the first Emit
        std::vector<int> counts;
        int maxSeen = 0;
        for (int k = 0; k < c.frames; ++k) {
            ps->Update();
            if (counts.size() < c.counts.size()) counts.push_back(ps->GetParticleCount());
            maxSeen = std::max(maxSeen, ps->GetParticleCount());
        }
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(maxSeen, c.maxSeen);
        EXPECT_FALSE(ps->IsDead());
        EXPECT_LT(std::abs(ps->EmitAccumulator), 1.0 / c.rate);
    }
}

TEST_F(ParticleStdTest, SizeAndColourMoveOverTheLife) {
    TParticleSettings s = Settings(1, 0, 2);
    s.StartSize[0] = s.StartSize[1] = 1;
    s.EndSize[0] = s.EndSize[1] = 3;
    s.StartColor = MakeColorValue(1, 0, 0, 0);
    s.EndColor = MakeColorValue(0, 0, 1, 0);
    auto ps = Make(s, pfSizeOverLife | pfColorOverLife, spark);
    // Both alphas 0: the particles start opaque.
    EXPECT_FLOAT_EQ(ps->Settings.StartColor.a, 1.0f);
    engine->FrameTime = 1.0;
    ps->Update();  // emits one
    ASSERT_EQ(ps->GetParticleCount(), 1);
    EXPECT_EQ(ps->Particles[0].Color, 0xFFFF0000u);
    engine->FrameTime = 1.0;
    ps->Particles.resize(1);
    ps->EmitAccumulator = -10;  // no more emission
    ps->Update();               // aged 1 of 2
    const TParticle& p = ps->Particles[0];
    EXPECT_FLOAT_EQ(p.Size[0], 2);
    EXPECT_FLOAT_EQ(p.Size[1], 2);
    EXPECT_EQ(p.Color, 0x80800080u);  // half way, fading
    // The draw halves the size for the billboard's scale.
    ps->Render();
    EXPECT_FLOAT_EQ(ps->Billboard->Scale.x, 1);
    EXPECT_FLOAT_EQ(ps->Billboard->Scale.y, 1);

    // Without colour over the life only a start alpha of 0 is raised.
    TParticleSettings plain = Settings(1, 0, 2);
    plain.StartColor.a = 0;
    EXPECT_FLOAT_EQ(Make(plain, 0, spark)->Settings.StartColor.a, 1.0f);
}

TEST_F(ParticleStdTest, HugeValuesCountAsUnset) {
    TParticleSettings s = Settings(1e7f, 2e6f, 1);
    s.EmitRadius = 2000000;
    s.MinVelocity = TD3DVector(0, 2e6f, 0);
    s.SpinSpeed = -3e6f;
    s.TargetId = -2000000;
    s.SourceOffset = TD3DVector(1e6f, 1e6f, 0);
    s.ParticleLife = 5e6f;  // taken as it is
    auto ps = Make(s, 0, spark);
    const TParticleSettings& t = ps->Settings;
    EXPECT_FLOAT_EQ(t.EmitRadius, 1.0f);
    EXPECT_FLOAT_EQ(t.EmitRate, 1.0f);
    EXPECT_FLOAT_EQ(t.EmitDuration, 1.0f);
    EXPECT_EQ(t.MinVelocity, TD3DVector(0, 0, 0));
    EXPECT_FLOAT_EQ(t.SpinSpeed, 0);
    EXPECT_EQ(t.TargetId, 0);
    EXPECT_EQ(t.SourceOffset, TD3DVector(0, 0, 0));
    EXPECT_FLOAT_EQ(t.ParticleLife, 5e6f);
    EXPECT_EQ(ps->StopMode, smStop);
    EXPECT_EQ(ps->Billboard->BlendMode, ImageAlphaBlend);
    // The same rule names what it replaced (the editor reports it), and
    // finds nothing more to replace afterwards.
    TParticleSettings again = s;
    EXPECT_EQ(ReplaceUnsetParticleSettings(again),
              (std::vector<std::string>{"EmitRadius", "MinVelocity", "SpinSpeed", "EmitRate",
                                        "EmitDuration", "TargetId", "SourceOffset"}));
    EXPECT_TRUE(ReplaceUnsetParticleSettings(again).empty());
}

// A rate set after construction (the editor, a scene) is not checked there:
// the emission itself makes no more than the bound, or than 10,000 in one
// frame without one, and the next frames go on as usual.
TEST_F(ParticleStdTest, ARateSetLaterMakesAtMostTheBound) {
    struct Case {
        const char* name;
        float rate;
        std::int32_t max;
        int most;  // alive after each frame at most
    } cases[] = {
        {"1e30 with a bound", 1e30f, 7, 7},
        {"1e30 without a bound", 1e30f, 0, 10000},
        {"infinite", INFINITY, 0, 10000},
        {"not a number", NAN, 0, 0},
        {"1e12 with a bound", 1e12f, 3, 3},
    };
    engine->FrameTime = 0.02;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A life shorter than a frame: what is alive after a frame is what
        // that frame made.
        TParticleSettings s = Settings(1, 0, 0.01f);
        s.MaxParticles = c.max;
        auto ps = Make(s, 0, spark);
        ps->Settings.EmitRate = c.rate;
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_NO_THROW(ps->Update());
            EXPECT_LE(ps->GetParticleCount(), c.most);
            EXPECT_TRUE(std::isfinite(ps->EmitAccumulator));
        }
        if (c.most > 0) { EXPECT_EQ(ps->GetParticleCount(), c.most); }
    }
}

// Ids above 1,000,000 count as unset: source and target are X-model
// objects (kind 1), as the game's figures are.
TEST_F(ParticleStdTest, ParticlesStartOnTheSourceAndSteerOntoTheTarget) {
    const std::int32_t source = Object(TD3DVector(5, 0, 0), TD3DVector(0, 1.5707964f, 0));
    const std::int32_t target = Object(TD3DVector(0, 0, 8), TD3DVector(0, 0, 0));
    TParticleSettings s = Settings(1, 0, 1);
    s.SourceId = source;
    s.SourceOffset = TD3DVector(0, 0, 1);  // turned by the yaw of 90 degrees: +x
    s.TargetId = target;
    s.MinVelocity = TD3DVector(0, 3, 0);
    s.MaxVelocity = TD3DVector(0, 3, 0);
    auto ps = Make(s, pfParticleHoming, spark);
    ps->MoveNotify = [](std::uint8_t event, std::int32_t, const TMove*) {
        EXPECT_EQ(event, MoveEventTargetReached);
        return false;
    };
    ps->SetMoveNotify(NotifyTargetReached);
    engine->FrameTime = 1.0;
    ps->Update();
    ASSERT_EQ(ps->GetParticleCount(), 1);
    EXPECT_NEAR(ps->Particles[0].Position.x, 6, 1e-4);
    EXPECT_NEAR(ps->Particles[0].Position.z, 0, 1e-4);
    ps->EmitAccumulator = -10;
    engine->FrameTime = 1.0 / 64;  // exact in single precision: the age meets the life
    TD3DVector last{};
    while (ps->GetParticleCount() == 1) {
        last = ps->Particles[0].Position;
        ps->Update();
        if (ps->GetParticleCount() == 1) {
            ASSERT_TRUE(Finite(ps->Particles[0].Acceleration));
        }
    }
    // At the end of its life it is at the target.
    EXPECT_LT(VecLength(last - TD3DVector(0, 0, 8)), 0.1f);
    EXPECT_EQ(ps->MoveNotifyMask & NotifyTargetReached, 0);
}

// A life that an age reaches exactly leaves no time to steer: the last
// acceleration stays.
TEST_F(ParticleStdTest, AHomingParticleAtItsLastStepStaysFinite) {
    TParticleSettings s = Settings(10, 0, 0.3f);
    s.TargetId = Object(TD3DVector(0, 0, 8), TD3DVector(0, 0, 0));
    auto ps = Make(s, pfParticleHoming, spark);
    engine->FrameTime = 0.1;
    for (int k = 0; k < 20; ++k) {
        ps->Update();
        for (const TParticle& p : ps->Particles) {
            ASSERT_TRUE(Finite(p.Acceleration)) << "frame " << k;
            ASSERT_TRUE(Finite(p.Position)) << "frame " << k;
        }
    }
}

TEST_F(ParticleStdTest, AfterItsEmissionTheSystemGoesWithItsLastParticle) {
    auto* ps = Keep(Make(Settings(20, 0.5f, 1.0f), 0, spark).release());
    int lastAlive = 0, frames = 0;
    while (engine->ParticleSystems[0] && frames < 200) {
        Frame(0.05);
        ++frames;
        if (engine->ParticleSystems[0]) {
            EXPECT_FALSE(ps->IsDead());
            if (ps->GetParticleCount() > 0) lastAlive = frames;
        }
    }
    ASSERT_EQ(engine->ParticleSystems[0], nullptr);
    // Emission for half a second, the last particle a second more.
    EXPECT_GT(frames, 25);
    EXPECT_EQ(frames, lastAlive + 1);
}

}  // namespace
