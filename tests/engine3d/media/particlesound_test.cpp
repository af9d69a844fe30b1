// A particle system's own looping sound on the null backend: played from
// the start, a refused play that raises nothing, a replaced sound that
// leaves the engine, and the last one that goes with the system.
#include "tests/engine3d/media/mediafixture.h"

#include "engine3d/core/particleparams.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/sound.h"

namespace {

class ParticleSoundTest : public MediaEngineTest {
protected:
    TParticlesystem& System() {
        TEngine& e = Make();
        e.Init(nullptr);
        const std::int32_t index = e.AddParticleStd(TParticleSettings{}, 0, "", 1);
        EXPECT_GE(index, 0);
        return *e.ParticleSystems.at(std::size_t(index));
    }
};

TEST_F(ParticleSoundTest, TheOwnSoundLoopsFromTheStart) {
    TParticlesystem& ps = System();
    EXPECT_EQ(ps.SoundIndex, -1);
    media::ClearNullMediaCalls();
    ps.PlaySound("shot.wav", -1000);
    ASSERT_EQ(ps.SoundIndex, 0);
    TD3DSound& sound = *engine->Sounds[0];
    EXPECT_EQ(sound.GetStatus() & (media::kStatusPlaying | media::kStatusLooping),
              media::kStatusPlaying | media::kStatusLooping);
    EXPECT_EQ(Calls("buffer.play"), std::vector<std::string>{"buffer.play 0 loop"});
    EXPECT_EQ(Calls("buffer.stop"), std::vector<std::string>{"buffer.stop 0"});  // restarted
    ps.PlaySound("missing.wav", 0);
    EXPECT_EQ(ps.SoundIndex, -1);
}

TEST_F(ParticleSoundTest, ARefusedPlayRaisesNothing) {
    TParticlesystem& ps = System();
    media::NullMediaConfig().refusePlay = true;
    EXPECT_NO_THROW(ps.PlaySound("shot.wav", 0));
    EXPECT_EQ(ps.SoundIndex, 0);
    EXPECT_EQ(engine->Sounds[0]->GetStatus(), 0u);
}

TEST_F(ParticleSoundTest, AReplacedSoundLeavesTheEngineAndTheLastGoesWithTheSystem) {
    TParticlesystem& ps = System();
    ps.PlaySound("shot.wav", 0);
    ASSERT_EQ(ps.SoundIndex, 0);
    ps.PlaySound("boom.wav", 0);
    // The shot went: the boom took its slot.
    ASSERT_EQ(ps.SoundIndex, 0);
    ASSERT_EQ(engine->Sounds.size(), 1u);
    EXPECT_EQ(engine->Sounds[0]->GetName(), "boom.wav");
    ASSERT_TRUE(engine->RemoveObject(12, ps.Info.Index));
    EXPECT_EQ(engine->Sounds[0], nullptr);
}

// The system's sound removed behind its back, its slot given to another
// sound: that sound stays when the system goes.
TEST_F(ParticleSoundTest, ASlotGivenToAnotherSoundKeepsIt) {
    TParticlesystem& ps = System();
    ps.PlaySound("shot.wav", 0);
    ASSERT_TRUE(engine->RemoveObject(19, 0));
    ASSERT_EQ(engine->AddSound("boom.wav", 0), 0);
    ASSERT_TRUE(engine->RemoveObject(12, ps.Info.Index));
    EXPECT_NE(engine->Sounds[0], nullptr);
}

// The kinds' sounds through the engine: a shot entering the target box
// plays the hit sound once and is removed or sent back to the muzzle; the
// firework's unset bangs play nothing.
TEST_F(ParticleSoundTest, CannonHitsAndFireworkBangs) {
    TEngine& e = Make();
    e.Init(nullptr);
    const std::int32_t hit = e.AddSound("shot.wav", 0);
    ASSERT_GE(hit, 0);
    e.FrameTime = 0.02;
    TBoundingBox box{};
    box.Min = TD3DVector(1, -1, -1);
    box.Max = TD3DVector(2, 1, 1);
    HitSound = hit;
    for (std::uint8_t mode : {smStop, smReEmit}) {
        SCOPED_TRACE(int(mode));
        TParticleLaserCanon laser(0, TD3DVector(0, 0, 0), TD3DVector(1, 0, 0),
                                  D3DXVECTOR2(0.4f, 0.2f), 0, box, 0xFFFFFFFF);
        laser.StopMode = mode;
        laser.Settings.ParticleLife = 5;
        media::ClearNullMediaCalls();
        int frames = 0;
        while (Calls("buffer.play").empty() && frames++ < 20) laser.Update();
        EXPECT_EQ(Calls("buffer.play").size(), 1u);
        if (mode == smStop)
            EXPECT_EQ(laser.GetParticleCount(), 0);
        else
            EXPECT_EQ(laser.Particles[0].Position, TD3DVector(0, 0, 0));
    }
    HitSound = -1;
    // Bangs of unset sounds.
    TParticleFirework firework(1, TD3DVector(0, 0, 0), 10, 0);
    media::ClearNullMediaCalls();
    for (int k = 0; k < 20; ++k) firework.Update();
    EXPECT_TRUE(Calls("buffer.play").empty());
}

}  // namespace
