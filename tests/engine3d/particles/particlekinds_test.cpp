// The factory's fixed kinds on the null device, seeded, with a frame time
// of 20 ms: how their particles start, move, end and are drawn.
#include "tests/engine3d/particles/particlefixture.h"
#include "engine3d/core/geometry.h"
#include "engine3d/objects/scenery.h"
#include "tests/engine3d/support/statelog.h"

#include <functional>
#include <set>
#include <string>

namespace {

// Adds a second texture to the base fixture, so a kind that takes two textures can be checked for
// which particle carries which index, and a way to step a system without drawing it.
class ParticleKindTest : public ParticleTest {
protected:
    // The base part has to run first: it creates the engine that loads the texture. The bitmap has
    // to be in the program folder before the load.
    void SetUp() override {
        ParticleTest::SetUp();
        folder.Write("Textures/glow.bmp", fixtures::Bmp(8, 8, Qt::yellow));
        glow = engine->LoadTexture("glow.bmp", false, 0);
        ASSERT_GE(glow, 0);
    }
    // Updates without rendering. Each step counts the engine's frame time of 0.02 s, so 150 frames
    // are 3 s of the effect.
    void Run(TParticlesystem& ps, int frames) {
        for (int k = 0; k < frames; ++k) ps.Update();
    }
    std::int32_t glow = -1;
};

// Three different coordinates, none of them zero: a position relative to the system cannot pass
// for one in the world, nor one axis for another.
const TD3DVector S(1, 2, 3);

// The value initialisation leaves the box's other fields at zero; just the two corners are set.
TBoundingBox Box(const TD3DVector& min, const TD3DVector& max) {
    TBoundingBox b{};
    b.Min = min;
    b.Max = max;
    return b;
}

// A D3DCOLOR holds alpha in its top byte: 0x501010F0 gives 0x50, which is 80.
std::uint32_t AlphaOf(D3DCOLOR c) {
    return c >> 24;
}

// A table of named checks. Each builds its own systems, and the loop at the end seeds the
// generator again before each one, so no result depends on the rows before it. A failed ASSERT
// leaves its own lambda alone; the remaining rows still run.
TEST_F(ParticleKindTest, EachKindStartsMovesAndEndsItsParticles) {
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a fire of 30 with a glow: 29 flames and a flickering glow at the system",
         [&] {
             // The count of 30 includes the glow, which is the last particle. The system stands at
             // S, yet the glow is expected at the origin, because the fire keeps its positions
             // relative to itself.
             TParticleFire fire(0, S, 30, 0.2f, 0.6f, D3DXVECTOR2(1, 1), 0xA0FFFF00, spark, glow);
             std::set<float> sizes;
             for (int k = 0; k < 50; ++k) {
                 fire.Update();
                 const TParticle& g = fire.Particles.back();
                 EXPECT_EQ(g.Position, TD3DVector(0, 0, 0));
                 EXPECT_EQ(g.Size[0], g.Size[1]);
                 EXPECT_GE(g.Size[0], 0.8f);
                 EXPECT_LE(g.Size[0], 1.0f);
                 sizes.insert(g.Size[0]);
             }
             // The set keeps distinct sizes, so a glow of constant size would leave one entry here
             // instead of more than ten.
             EXPECT_GT(sizes.size(), 10u);
             // Render returns four for each particle, 120 for these 30, with the glow counted like
             // a flame.
             EXPECT_EQ(fire.Render(), 30 * 4);
             // Stops one short of the end to leave out the glow. Written as i + 1 < size, the test
             // does not wrap around when the list is empty.
             for (std::size_t i = 0; i + 1 < fire.Particles.size(); ++i)
                 EXPECT_EQ(fire.Particles[i].Texture, spark) << i;
             EXPECT_EQ(fire.Particles.back().Texture, glow);
             // Relative positions: the drawn box lies around the system.
             EXPECT_TRUE(PointInBox(S + TD3DVector(0, 0.1f, 0), fire.WorldBox));
         }},
        {"a first-half flame past half the height starts again at the bottom, a second-half one "
         "climbs on",
         [&] {
             TParticleFire fire(0, S, 30, 0.2f, 0.6f, D3DXVECTOR2(1, 1), 0xA0FFFF00, spark, -1);
             // Of 30 particles, index 0 is in the first half and 20 in the second. Both get the
             // same motion, so the index alone makes the difference.
             for (std::size_t i : {std::size_t(0), std::size_t(20)}) {
                 TParticle& p = fire.Particles[i];
                 p.Position = TD3DVector(0, 0.29f, 0);
                 p.Velocity = TD3DVector(0, 1, 0);
                 // Without acceleration the step is 1 x 0.02: from 0.29 to 0.31, just past half of
                 // the height 0.6.
                 p.Acceleration = TD3DVector(0, 0, 0);
             }
             fire.Update();
             EXPECT_EQ(fire.Particles[0].Position.y, 0.0f);  // started again
             EXPECT_NEAR(fire.Particles[20].Position.y, 0.31f, 1e-5);
             fire.Particles[20].Position.y = 0.59f;
             // Velocity and acceleration are set again so that the second step starts from known
             // values as well: 0.59 + 0.02 = 0.61, past the full height of 0.6.
             fire.Particles[20].Velocity = TD3DVector(0, 1, 0);
             fire.Particles[20].Acceleration = TD3DVector(0, 0, 0);
             fire.Update();
             EXPECT_EQ(fire.Particles[20].Position.y, 0.0f);  // at the full height
         }},
        {"a beam of width 0.5 and height 50 has 50 particles",
         [&] {
             TParticleBeam beam(0, S, 0.5f, 50, spark, 0x501010F0);
             EXPECT_EQ(beam.GetParticleCount(), 50);
             // The colour given is not 0; a colour of 0 turns the random colours on, as the next
             // case shows.
             EXPECT_FALSE(beam.RandomColors);
         }},
        {"a beam of colour 0 draws every streak in a new random colour with alpha 1",
         [&] {
             TParticleBeam beam(0, S, 0.5f, 4, spark, 0);
             ASSERT_TRUE(beam.RandomColors);
             beam.Update();
             // The colours after one update, kept by index to compare with those after the next.
             std::vector<D3DCOLOR> first;
             for (const TParticle& p : beam.Particles) first.push_back(p.Color);
             beam.Update();
             int changed = 0;
             for (std::size_t i = 0; i < beam.Particles.size(); ++i) {
                 const D3DCOLOR c = beam.Particles[i].Color;
                 if (c == 0) continue;  // above the column: dies next
                 EXPECT_EQ(AlphaOf(c), 255u);
                 changed += c != first[i];
             }
             // Skipped streaks do not count as changed, so more than half of the whole beam must
             // be both visible and recoloured.
             EXPECT_GT(changed, int(beam.Particles.size()) / 2);
         }},
        {"sparks below the system are launched up at 20 to 30 times the height",
         [&] {
             TParticleMagic sparks(0, S, 10, 0.3f, 0.5f, spark);
             TParticle& p = sparks.Particles[3];
             p.Position.y = S.y - 1;
             // At rest one unit below the system, the spark cannot get back up by its own motion;
             // the update has to put it there.
             p.Velocity = TD3DVector(0, 0, 0);
             sparks.Update();
             // Exactly at the system's height: the frame that launches the spark does not also
             // move it. With a height of 0.5 the launch speed lies between 10 and 15.
             EXPECT_EQ(p.Position.y, S.y);
             EXPECT_GE(p.Velocity.y, 20 * 0.5f);
             EXPECT_LE(p.Velocity.y, 30 * 0.5f);
         }},
        {"a later-half smoke puff at 1.25 x Range has size 0 and ends",
         [&] {
             TParticleSmoke smoke(0, S, TD3DVector(0, 1, 0), 10, 0.2f, 1.0f, spark, 0);
             // With smStop a puff that ends is removed, so its end shows in the count; with a
             // restart the count would stay at 10.
             smoke.StopMode = smStop;
             for (TParticle& p : smoke.Particles) p.Velocity = TD3DVector(0, 0, 0);
             smoke.Particles[8].Position = S + TD3DVector(0, 1.25f, 0);
             // Removing a particle can change the indices, so the mark tells which puff went,
             // while the count of 9 tells that just one did.
             smoke.Particles[8].Spin = 7;  // marks it
             smoke.Update();
             ASSERT_EQ(smoke.GetParticleCount(), 9);
             for (const TParticle& p : smoke.Particles) EXPECT_NE(p.Spin, 7);
         }},
        {"a cloud particle at the centre has size 0 and alpha 1, one at HalfWidth alpha 0 and "
         "starts again",
         [&] {
             // Two particles, half width 1 and half height 2. Size and alpha follow the distance
             // from the centre, so the two are placed at its extremes, 0 and 1.
             TParticleCloud cloud(0, S, 2, 1.0f, 2.0f, 1, 1, 0, spark, 0xFFFFFFFF, 2);
             cloud.Particles[0].Position = S;
             cloud.Particles[1].Position = S + TD3DVector(1, 0, 0);
             cloud.Update();
             EXPECT_EQ(cloud.Particles[0].Size[0], 0.0f);
             EXPECT_EQ(AlphaOf(cloud.Particles[0].Color), 255u);
             EXPECT_EQ(AlphaOf(cloud.Particles[1].Color), 0u);
             // The restart comes one update after the alpha has reached 0, hence the second call.
             cloud.Update();
             // The new place is within 0.2 of S on each axis, so at most 0.2 x sqrt(3), about
             // 0.35, away: the corner of that cube. Left at its old place, the particle would be
             // about 1 away.
             EXPECT_LE(VecLength(cloud.Particles[1].Position - S), 0.2f * std::sqrt(3.0f) + 1e-4f);
         }},
        {"a cloud particle above S.y + HalfHeight comes back with its vertical speed reversed",
         [&] {
             TParticleCloud cloud(0, S, 1, 3.0f, 2.0f, 1, 1, 0, spark, 0xFFFFFFFF, 2);
             TParticle& p = cloud.Particles[0];
             // One step of 0.02 takes it from 1.99 to 2.01 above S, past the half height of 2. It
             // is set back to exactly 2 and its speed of 1 becomes -1.
             p.Position = S + TD3DVector(0, 1.99f, 0);
             p.Velocity = TD3DVector(0, 1, 0);
             cloud.Update();
             EXPECT_EQ(p.Position.y, S.y + 2.0f);
             EXPECT_FLOAT_EQ(p.Velocity.y, -1.0f);
         }},
        {"a magic-cloud particle below S.y ends by the stop mode",
         [&] {
             // The same particle, 0.5 too low, under both modes: smReEmit keeps the count at 2 and
             // starts it again at S.y or higher, smStop removes it and leaves 1.
             for (std::uint8_t mode : {smReEmit, smStop}) {
                 TParticleMagicCloud cloud(0, S, 2, 1.0f, 2.0f, 1, 1, 0, spark, 0xFFFFFFFF, 2);
                 cloud.StopMode = mode;
                 cloud.Particles[0].Position = S - TD3DVector(0, 0.5f, 0);
                 cloud.Particles[0].Velocity = TD3DVector(0, 0, 0);
                 cloud.Update();
                 if (mode == smStop) {
                     EXPECT_EQ(cloud.GetParticleCount(), 1);
                 } else {
                     EXPECT_EQ(cloud.GetParticleCount(), 2);
                     EXPECT_GE(cloud.Particles[0].Position.y, S.y);
                 }
             }
         }},
        {"a swarm of scale 1 draws billboards of 0.01 and hums in its box",
         [&] {
             const TD3DVector far(40, 0, -25);
             TParticleMosquito swarm(0, far, 20, 0.5f, 1.5f, 1.0f, spark);
             swarm.Update();  // the first frame starts those below their cylinder anew
             int restarts = 0;
             for (int k = 0; k < 50; ++k) {
                 std::vector<TD3DVector> before;
                 for (const TParticle& p : swarm.Particles) before.push_back(p.Position);
                 swarm.Update();
                 for (std::size_t i = 0; i < before.size(); ++i) {
                     const TParticle& p = swarm.Particles[i];
                     EXPECT_LT(VecLength(p.Position - far), 2.0f);
                     // More than 0.09 in one frame would be over 4.5 units a second, so such a
                     // jump is counted as a restart rather than flight.
                     if (VecLength(p.Position - before[i]) > 0.09f) ++restarts;
                 }
             }
             // 20 insects over 50 frames make 1000 steps; fewer than 250 of them may be jumps. A
             // swarm started anew at each update would fail here.
             EXPECT_LT(restarts, 20 * 50 / 4);
             EXPECT_GT(swarm.Render(), 0);
             EXPECT_FLOAT_EQ(swarm.Billboard->GetScale().x, 0.01f);
             EXPECT_FLOAT_EQ(swarm.Billboard->GetScale().y, 0.01f);
         }},
        {"at 20 ms a laser cannon fires every 11 frames, a plasma cannon every 51",
         [&] {
             // The target box is far from the line of fire, so no shot ends by hitting it and
             // upsets the count.
             const TBoundingBox away = Box(TD3DVector(100, 100, 100), TD3DVector(101, 101, 101));
             TParticleLaserCanon laser(0, S, TD3DVector(0, 0, 2), D3DXVECTOR2(0.4f, 0.2f), spark,
                                       away, 0xFFFFFFFF);
             TParticlePlasmaCanon plasma(1, S, TD3DVector(0, 0, 2), D3DXVECTOR2(0.4f, 0.2f), spark,
                                         away, 0xFFFFFFFF);
             // The direction was given with length 2 and is kept with length 1.
             EXPECT_EQ(laser.ShotDirection, TD3DVector(0, 0, 1));
             for (TParticleLaserCanon* cannon : {static_cast<TParticleLaserCanon*>(&laser),
                                                 static_cast<TParticleLaserCanon*>(&plasma)}) {
                 // The 160 frames last 3.2 s. With a life of 5 s no shot dies of age meanwhile, so
                 // a rise in the count marks each new shot; a death in the same frame would hide
                 // it.
                 cannon->Settings.ParticleLife = 5;
                 std::vector<int> shots;
                 std::int32_t count = cannon->GetParticleCount();
                 ASSERT_EQ(count, 1);  // the first shot left at once
                 for (int k = 1; k <= 160; ++k) {
                     cannon->Update();
                     if (cannon->GetParticleCount() > count) shots.push_back(k);
                     count = cannon->GetParticleCount();
                 }
                 const int every = cannon == &laser ? 11 : 51;
                 // The plasma cannon fires at frames 51, 102 and 153, which is just the three
                 // required; a shorter run would fail here.
                 ASSERT_GE(shots.size(), 3u);
                 for (std::size_t i = 0; i < shots.size(); ++i)
                     EXPECT_EQ(shots[i], int(i + 1) * every);
             }
         }},
        {"a cannon whose shots all died keeps firing",
         [&] {
             const TBoundingBox away = Box(TD3DVector(100, 100, 100), TD3DVector(101, 101, 101));
             TParticleLaserCanon laser(0, S, TD3DVector(1, 0, 0), D3DXVECTOR2(0.4f, 0.2f), spark,
                                       away, 0xFFFFFFFF);
             laser.StopMode = smStop;
             laser.Settings.ParticleLife = 0.05f;
             // Five frames are 0.1 s, twice the life of 0.05 s, so the shot fired at the start is
             // gone.
             Run(laser, 5);
             EXPECT_EQ(laser.GetParticleCount(), 0);
             // Six more frames reach frame 11, when the laser fires next. The empty system has to
             // stay alive until then, although smStop does not replace its dead shots.
             Run(laser, 6);
             EXPECT_EQ(laser.GetParticleCount(), 1);
             EXPECT_FALSE(laser.IsDead());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedRandom().SetSeed(1);
        c.check();
    }
}

// Restarted particles live their whole life again: with a life of 2 s none
// is older than that, however long the effect runs.
TEST_F(ParticleKindTest, SmokeBeamAndSparksLiveTheirLifeAfterEachRestart) {
    // The smoke's range of 100 and the sparks' height of 40 are large, which gives the particles
    // room to grow old before they leave their region.
    TParticleSmoke smoke(0, S, TD3DVector(0, 1, 0), 10, 0.2f, 100.0f, spark, 0);
    TParticleBeam beam(1, S, 0.5f, 50, spark, 0x501010F0);
    TParticleMagic sparks(2, S, 10, 0.3f, 40.0f, spark);
    // The casts give the braced list one common type; without them the loop could not deduce it
    // from three different pointer types.
    for (TParticlesystem* ps :
         {static_cast<TParticlesystem*>(&smoke), static_cast<TParticlesystem*>(&beam),
          static_cast<TParticlesystem*>(&sparks)}) {
        // Applied to the object and not to the pointer, typeid names the actual kind, so a failure
        // tells which effect it belongs to.
        SCOPED_TRACE(typeid(*ps).name());
        ps->Settings.ParticleLife = 2;
        Run(*ps, 150);  // 3 s
        const auto count = ps->GetParticleCount();
        float oldest = 0;
        int young = 0;
        for (const TParticle& p : ps->Particles) {
            oldest = std::max(oldest, p.Age);
            // Counts the particles older than half a second, despite the variable's name.
            young += p.Age > 0.5f;
        }
        EXPECT_EQ(ps->GetParticleCount(), count);
        // The life of 2 s plus one frame of 0.02 s, by which an age may run past it before the
        // restart, and a little for rounding.
        EXPECT_LE(oldest, 2.0f + 0.021f);
        EXPECT_GT(young, 0);  // not started again at every update
    }
}

// The fire ball's smoke flecks are grey by their age: 50 at half a life of
// 1 s, 100 when the life is unlimited (the age does not advance).
TEST_F(ParticleKindTest, FireBallSmokeIsGreyByItsAge) {
    // Pairs of life and expected grey. 25 frames of 0.02 s make an age of 0.5 s, half of the first
    // life; a life of -1 is unlimited.
    for (auto [life, grey] : {std::pair{1.0f, 50u}, {-1.0f, 100u}}) {
        SCOPED_TRACE(life);
        TParticleFireBall ball(0, S, 25, 1.0f, 1.0f, 1, 1, 0, spark, 0xFFFFFF50, 1);
        ball.Settings.ParticleLife = life;
        Run(ball, 25);
        int smoke = 0;
        for (const TParticle& p : ball.Particles) {
            const std::uint32_t r = p.Color >> 16 & 0xFF, g = p.Color >> 8 & 0xFF,
                                b = p.Color & 0xFF;
            EXPECT_EQ(AlphaOf(p.Color), 255u);
            // Smoke is told from flame by its equal channels: the ball's own colour has more red
            // than blue. Black particles are left out too.
            if (r != g || g != b || r == 0) continue;
            ++smoke;
            EXPECT_EQ(r, grey);
            // With an unlimited life the age must be exactly 0; with a limited one its value is
            // left open here.
            EXPECT_EQ(p.Age, life < 0 ? 0.0f : p.Age);
        }
        // Without this the test would pass with no smoke at all, since the checks above run on
        // grey particles alone.
        EXPECT_GT(smoke, 3);
    }
}

// The sprinkler draws the first half of its drops as lines from memory in
// view space and keeps its world box around the drops.
TEST_F(ParticleKindTest, ASprinklerDrawsHalfItsDropsAsLines) {
    // The engine's own device is kept aside, to be put back at the end. In between, the engine
    // draws through the logging device that wraps it.
    IDirect3DDevice9* inner = engine->Device;
    auto* logged = new TStateLogDevice(inner);
    logged->LogDrawsFromMemory = true;
    engine->Device = logged;
    {
        // The block ends the sprinkler's life while the logging device is still in place, before
        // that device is released.
        TParticleSprinkler sprinkler(0, S, 50, 0);
        Run(sprinkler, 20);
        // Cleared after the updates, so the log holds the calls of the one Render below.
        CallLog().Clear();
        EXPECT_EQ(sprinkler.Render(), 50);
        int lines = 0;
        // Each entry stands for a call that draws one line, so 25 entries are 25 lines, half of
        // the 50 drops.
        for (const std::string& entry : CallLog().Entries) lines += entry == "DrawUP LINELIST 1";
        EXPECT_EQ(lines, 25);
        for (const TParticle& p : sprinkler.Particles) {
            EXPECT_TRUE(PointInBox(p.Position, sprinkler.WorldBox));
            // The box has to hold the previous positions as well as the current ones.
            EXPECT_TRUE(PointInBox(p.PrevPosition, sprinkler.WorldBox));
        }
        // The drops fly: the jet rises and leans towards +z.
        EXPECT_GT(sprinkler.WorldBox.Max.z, S.z + 0.005f);
        EXPECT_GT(sprinkler.WorldBox.Max.y, S.y + 0.005f);
    }
    // The engine gets its device back before the wrapper is released, so it never points to a
    // released one and shuts down with the device it started with.
    engine->Device = inner;
    logged->Release();
}


// In the board mirror's pass a flame below the board lies behind the mirror
// and gives no fragment there: it is left out of that pass alone (and only
// with the engine's shortcuts); a flame above the board is drawn in both.
TEST_F(ParticleKindTest, TheMirrorPassLeavesOutTheFlamesBehindTheMirror) {
    // The board is nearly level: its height falls from 0.108 at z = 2 to 0.105 at z = -2.
    const TD3DVector board[4] = {
        {-2, 0.108f, 2}, {2, 0.108f, 2}, {2, 0.105f, -2}, {-2, 0.105f, -2}};
    ASSERT_TRUE(engine->AddEnvMirror(board[0], board[1], board[2], board[3], ""));
    TD3DEnvMirror& mirror = *engine->EnvMirror;
    // From above the board's near side, looking at its centre.
    const TD3DVector eye(0, 3, -3), target(0, 0.1f, 0), d = target - eye;
    // The angles come from the line of sight d = (0, -2.9, 3): a pitch of atan2(2.9, 3), about 44
    // degrees down, and a yaw of 0.
    engine->SetCameraPlacement(
        engine->CurrentCamera, eye,
        D3DVECTOR{std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0},
        true);
    // The flag inMirror is the result expected with the shortcuts on; with them off, the flames
    // are drawn in the mirror's pass at all three places.
    struct Case {
        const char* name;
        TD3DVector at;
        bool inMirror;
    } cases[] = {
        {"above the board", {0.5f, 0.4f, 0.3f}, true},
        {"below the board, under the mirror", {0.5f, -1.5f, 0.3f}, false},
        {"beside the table, below the board", {6, -3, 1}, false},
    };
    for (const Case& c : cases)
        for (bool shortcuts : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (shortcuts ? "" : ", no shortcuts"));
            // The same setting goes to the engine and to ClearReflection below, so both work by
            // one rule in each run.
            engine->FrameShortcuts = shortcuts;
            TParticleFire fire(0, c.at, 12, 0.2f, 0.6f, D3DXVECTOR2(0.3f, 0.3f), 0xA0FFFF00, spark,
                               glow);
            // The flames are moved before the pass, which itself renders with the no-update option
            // set.
            Run(fire, 5);
            ASSERT_EQ(mirror.BeginReflection(), 0);
            mirror.ClearReflection(0, shortcuts);
            // The option names are bit numbers, hence the shifts. The options go back to 0 right
            // after the draw, or the scene's own draw below would still count as the mirror's
            // pass.
            engine->RenderOptions = (1u << RenderNoUpdate) | (1u << RenderMirrorPass);
            const std::int32_t inMirror = fire.Render();
            engine->RenderOptions = 0;
            mirror.EndReflection();
            // The condition is read as (inMirror or no shortcuts): then all 12 particles count
            // four each, 48 in total, otherwise 0.
            EXPECT_EQ(inMirror, c.inMirror || !shortcuts ? 12 * 4 : 0);
            // The scene's own pass draws it as before.
            EXPECT_EQ(fire.Render(), 12 * 4);
        }
}

}  // namespace
