// The scenes' per-frame effects on the null-device engine: the torch rooms'
// fires and light at the side to move, the flickering lights within their
// ranges, the meadow's day and night light, and the candle room's random
// events drawn from a seeded generator.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game_fixture.h"

#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/mediaobjects.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/particles.h"
#include "game/environment.h"
#include "game/lights.h"
#include "game/objects.h"
#include "game/options.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/media/nullmedia.h"
#include "tests/engine3d/support/md2writer.h"
#include "tests/engine3d/support/testfolder.h"
#include "tests/engine3d/support/xwriter.h"
#include "tests/platform/media/mediatestdata.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

class EnvEffectsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MakeOffscreenApplication(); }

    void SetUp() override {
        RegisterLibraryClasses();
        media::ResetNullMedia();
        UsePlatformMedia();
        EngineClockTest::SetManual(true);
        EngineClockTest::SetManualSeconds(100.0);
        clock.Step = 1000;
        SetGameClock(&clock);
        folder = MakeTestProgramFolder("game");
        GameOptions = TGameOptions{};
        GameOptions.GrafikMode = true;
        PerPixelLighting = true;
        window = std::make_unique<FakeMainWindow>();
        SetMainWindow(window.get());
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
        // The scene's light, as the game's objects make it.
        engine->AddLight("Light1");
        TableObject = TObjectInfo{};
        BoardTerrain = BoardModel = -1;
        GamePlayer().SideToMove = 1;
        SharedRandom().SetSeed(20261219);
    }

    void TearDown() override {
        delete engine;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
        SetGameClock(nullptr);
        SetMainWindow(nullptr);
        window.reset();
        BoardTerrain = BoardModel = -1;
        BoardLayout = TBoardLayout{};
        GameOptions = TGameOptions{};
        GamePlayer().SideToMove = 1;
        SpiderSound = EnvSound1 = EnvSound2 = EnvSound3 = EnvSound4 = EnvSound5 = -1;
        ProgramFolder = REDUDE_PROGRAM_DIR;
    }

    TLightSource& Listed(std::size_t slot) {
        return engine->LightSources.at(std::size_t(LightSourceIds[slot]));
    }

    TParticlesystem* Fire(std::size_t slot) {
        const std::int32_t i = FireIds[slot];
        return TEngine::IsValidSlot(&engine->ParticleSystems, i)
                   ? engine->ParticleSystems[std::size_t(i)]
                   : nullptr;
    }

    std::int32_t Sound(const std::string& name) {
        mediatest::WriteFile(folder / "Sound" / name, mediatest::ToneWave(0.05));
        return engine->AddSound(name, 0);
    }

    fs::path folder;
    D3D9NullSettings settings;
    TStepClock clock;
    TEngine* engine = nullptr;
    std::unique_ptr<FakeMainWindow> window;
};

void ExpectVector(const TD3DVector& got, const TD3DVector& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

void ExpectColour(const D3DCOLORVALUE& got, const D3DCOLORVALUE& want) {
    EXPECT_FLOAT_EQ(got.r, want.r);
    EXPECT_FLOAT_EQ(got.g, want.g);
    EXPECT_FLOAT_EQ(got.b, want.b);
    EXPECT_FLOAT_EQ(got.a, want.a);
}

}  // namespace

// In the torch rooms each turn lights the fires of the side to move, on that
// side's two bowls (scene 8, as its build lights White's) or pedestals
// (scene 9), and stops the other pair; the main light and the scene's first
// light follow.
TEST_F(EnvEffectsTest, TheTorchRoomsFiresAndLightFollowTheSideToMove) {
    struct Step {
        int Side;
        TD3DVector Fires[2];
        std::int32_t Flames;  // the fires' particle count
        TD3DVector Light;
        D3DCOLORVALUE Diffuse;        // light source 0's
        D3DCOLORVALUE DeviceDiffuse;  // the first light's, its ambient too
    };
    const D3DCOLORVALUE yellow = MakeColorValue(1, 1, 0.8f, 1),
                        blue = MakeColorValue(0.2f, 0.5f, 1, 1),
                        warm = MakeColorValue(1, 1, 0.75f, 1),
                        cold = MakeColorValue(0.75f, 1, 1, 1),
                        torch = MakeColorValue(1, 0.8f, 0.6f, 1);
    const struct {
        std::uint8_t Env;
        std::vector<Step> Steps;
    } cases[] = {
        // Scene 8 keeps the build's fires on White's pillars at first.
        {8,
         {{1, {{3.5f, 1.2f, -3.4f}, {-4.5f, 1.2f, -3.4f}}, 25, {-0.7f, 3, -1.5f}, yellow, warm},
          {-1, {{3.5f, 1.5f, 8}, {-4.5f, 1.5f, 8}}, 30, {-0.7f, 3, 3}, blue, cold},
          {1, {{3.5f, 1.5f, -3.2f}, {-4.5f, 1.5f, -3.2f}}, 30, {-0.7f, 3, -1.5f}, yellow, warm}}},
        // Scene 9 lights its first pair in the first frame; the engine counts
        // the flames (2.0 + 0.3 + 25); its first light keeps the main light's
        // colour that the build's light set-up gave it.
        {9,
         {{1, {{5.7f, 0.2f, -6.5f}, {-5.5f, 0.2f, -6.5f}}, 27, {0, 4, -7}, torch, torch},
          {-1, {{5.7f, 0.2f, 6.7f}, {-5.5f, 0.2f, 6.7f}}, 27, {0, 4, 7}, torch, torch},
          {1, {{5.7f, 0.2f, -6.5f}, {-5.5f, 0.2f, -6.5f}}, 27, {0, 4, -7}, torch, torch}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Env));
        GamePlayer().SideToMove = 1;
        BuildEnvironment(c.Env, true);
        const std::vector<std::int32_t> built(FireIds.begin(), FireIds.end());
        std::vector<TParticlesystem*> previous;
        for (const Step& s : c.Steps) {
            const bool first = &s == &c.Steps.front();
            SCOPED_TRACE(s.Side);
            GamePlayer().SideToMove = std::int16_t(s.Side);
            UpdateEnvironmentEffects();
            const std::size_t mine = s.Side == 1 ? 0 : 2, theirs = 2 - mine;
            for (std::size_t k = 0; k < 2; ++k) {
                ASSERT_NE(Fire(mine + k), nullptr);
                ExpectVector(Fire(mine + k)->Position, s.Fires[k]);
                EXPECT_EQ(Fire(mine + k)->GetParticleCount(), s.Flames);
                EXPECT_EQ(FireIds[theirs + k], -1);
            }
            // Scene 8's first turn keeps the fires its build lit.
            if (first && c.Env == 8) {
                EXPECT_EQ(FireIds[0], built[0]);
            }
            // The pair put out ends once its flames are gone.
            for (TParticlesystem* p : previous) EXPECT_EQ(p->StopMode, smStop);
            EXPECT_EQ(Fire(mine)->StopMode, smReEmit);
            // A second frame of the same turn lights nothing more.
            const auto ids = FireIds;
            const std::size_t systems = engine->ParticleSystems.size();
            UpdateEnvironmentEffects();
            EXPECT_EQ(FireIds, ids);
            EXPECT_EQ(engine->ParticleSystems.size(), systems);

            const TLightSource& main = engine->LightSources[0];
            ExpectVector(main.Position, s.Light);
            ExpectColour(main.Diffuse, s.Diffuse);
            const TD3DLight& light = *engine->Lights[0];
            ExpectColour(light.Diffuse, s.DeviceDiffuse);
            ExpectColour(light.Ambient, s.DeviceDiffuse);
            ExpectVector(light.Position, s.Light);
            EXPECT_FLOAT_EQ(light.Light.Range, Radius(engine->LightSources[0]));
            EXPECT_GE(Radius(engine->LightSources[0]), MinRadius(engine->LightSources[0]));
            previous = {Fire(mine), Fire(mine + 1)};
        }
    }
}

// The flickering lights take new ranges within their bounds, now and then;
// scene 8's torches waver every frame.
TEST_F(EnvEffectsTest, TheScenesLightsFlickerWithinTheirRanges) {
    const struct {
        std::uint8_t Env;
        std::vector<std::size_t> Slots;
        float Low;  // the lowest range as a share of the maximum, 0: the minimum
        bool EveryFrame;
    } cases[] = {
        {3, {0, 1}, 0.95f, false},
        {5, {0, 1}, 0.95f, false},
        {8, {2, 3}, 0, true},
        {9, {0, 1, 2, 3}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Env));
        BuildEnvironment(c.Env, true);
        std::map<std::size_t, int> changes;
        for (int frame = 0; frame < 200; ++frame) {
            std::map<std::size_t, float> before;
            for (std::size_t s : c.Slots) before[s] = Radius(Listed(s));
            UpdateEnvironmentEffects();
            for (std::size_t s : c.Slots) {
                TLightSource& l = Listed(s);
                if (Radius(l) == before[s]) continue;
                ++changes[s];
                const float low = c.Low > 0 ? c.Low * BaseRadius(l) : MinRadius(l);
                EXPECT_GE(Radius(l), low * 0.9999f);
                EXPECT_LE(Radius(l), BaseRadius(l) * 1.0001f);
            }
            // Scene 5's main light follows the brightness, not below its minimum.
            if (c.Env == 5) {
                TLightSource& main = engine->LightSources[0];
                EXPECT_GE(Radius(main), MinRadius(main));
                EXPECT_LE(Radius(main), std::max(MinRadius(main), Brightness * BaseRadius(main)));
            }
        }
        for (std::size_t s : c.Slots) {
            EXPECT_GT(changes[s], 10) << "slot " << s;
            if (c.EveryFrame) {
                EXPECT_EQ(changes[s], 200) << "slot " << s;
            } else {
                EXPECT_LT(changes[s], 100) << "slot " << s;
            }
        }
    }
}

// The meadow's light by the brightness bar: the sun above half, the bluish
// night light at half or below, each set once.
TEST_F(EnvEffectsTest, TheMeadowsLightFollowsTheBrightness) {
    const struct {
        int Bar;
        int Ambient;
        float Base, Min;
        D3DCOLORVALUE Diffuse, Ambient2;
    } cases[] = {
        {150, 80, 80, 30, MakeColorValue(1.3f * 0.75f, 1.3f * 0.75f, 1.3f * 0.75f, 1),
         MakeColorValue(0.5f, 0.5f, 0.5f, 1)},
        {100, 100, 100, 50, MakeColorValue(0.7f, 0.7f, 1, 1), MakeColorValue(0.4f, 0.4f, 1, 1)},
        {40, 100, 100, 50, MakeColorValue(0.7f, 0.7f, 1, 1), MakeColorValue(0.4f, 0.4f, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bar);
        BuildEnvironment(4, true);
        window->SetBrightnessPosition(c.Bar);
        SetupLights();
        UpdateEnvironmentEffects();
        TLightSource& sun = engine->LightSources[0];
        EXPECT_EQ(AmbientLevel, c.Ambient);
        EXPECT_EQ(AmbientMinimum, 50);
        ExpectVector(sun.Position, TD3DVector(-10, 3.6f, 11.7f));
        EXPECT_FLOAT_EQ(BaseRadius(sun), c.Base);
        EXPECT_FLOAT_EQ(MinRadius(sun), c.Min);
        ExpectColour(sun.Diffuse, c.Diffuse);
        ExpectColour(sun.Ambient, c.Ambient2);
        // The lights were set up again: the range follows the new maximum.
        EXPECT_FLOAT_EQ(Radius(sun), std::max(c.Min, c.Base * Brightness));
        // Once switched, a frame leaves the light alone.
        sun.Position = TD3DVector(1, 2, 3);
        UpdateEnvironmentEffects();
        ExpectVector(sun.Position, TD3DVector(1, 2, 3));
    }
}

// The candle room's events: each active one fires after its minimum pause
// and at the latest after its minimum and random pause, the spider with a
// forward-backward dance of one of its two frame ranges and its sound; the
// inactive ones never; the same seed draws the same evening.
TEST_F(EnvEffectsTest, TheCandleRoomsEventsFireWithinTheirPauses) {
    ASSERT_TRUE(fixtures::WriteBytes((folder / "Data" / "spinne.md2").string(),
                                     fixtures::MD2Bytes(fixtures::MD2Sheet(2, 2, 12))));
    SpiderSound = Sound("spider.wav");
    EnvSound1 = Sound("env1.wav");
    EnvSound2 = Sound("env2.wav");
    EnvSound3 = Sound("env3.wav");
    EnvSound4 = Sound("env4.wav");
    EnvSound5 = Sound("env5.wav");
    const std::int32_t quiet = Sound("quiet.wav");
    ASSERT_GE(EnvSound5, 0);
    constexpr double Step = 0.5, Evening = 3000;
    const auto evening = [&](std::uint32_t seed) {
        for (TTimedEvent& t : TimedEvents) t = TTimedEvent{false, quiet, 19, 0, 0, 0};
        EngineClockTest::SetManualSeconds(100.0);
        BuildEnvironment(10, true);
        EXPECT_TRUE(TEngine::IsValidSlot(&engine->MD2Objects, TimedEvents[0].Index));
        SharedRandom().SetSeed(seed);
        media::ClearNullMediaCalls();
        std::vector<std::vector<double>> fired(TimedEvents.size());
        int dances = 0;
        for (double now = 100.0 + Step; now <= 100.0 + Evening; now += Step) {
            EngineClockTest::SetManualSeconds(now);
            TD3DMD2& spider = *engine->MD2Objects[std::size_t(TimedEvents[0].Index)];
            spider.AnimMode = 0;
            UpdateEnvironmentEffects();
            for (std::size_t i = 0; i < TimedEvents.size(); ++i)
                if (TimedEvents[i].LastTime == now) fired[i].push_back(now);
            if (spider.AnimMode == 9) {
                ++dances;
                EXPECT_EQ(fired[0].back(), now);
                EXPECT_FLOAT_EQ(spider.Speed, 5.0f);
                EXPECT_GE(spider.RepeatCount, 2);
                EXPECT_LE(spider.RepeatCount, 7);
                const bool front = spider.StartFrame == 0 && spider.EndFrame == 3;
                const bool back = spider.StartFrame == 7 && spider.EndFrame == 10;
                EXPECT_TRUE(front || back) << spider.StartFrame << ".." << spider.EndFrame;
            }
        }
        EXPECT_EQ(dances, int(fired[0].size()));
        int plays = 0;
        for (const std::string& call : media::NullMediaCalls())
            plays += call.find("buffer.play") != std::string::npos;
        int fires = 0;
        for (std::size_t i = 0; i <= 5; ++i) fires += int(fired[i].size());
        EXPECT_EQ(plays, fires);
        return fired;
    };
    const auto first = evening(7);
    for (std::size_t i = 0; i < TimedEvents.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 5) {
            EXPECT_TRUE(first[i].empty());
            continue;
        }
        const double min = i == 0 ? 60 : 30, random = i == 0 ? 300 : 250;
        ASSERT_GE(first[i].size(), 3u);
        double last = 100.0;
        for (double t : first[i]) {
            EXPECT_GT(t - last, min);
            EXPECT_LE(t - last, min + random + Step);
            last = t;
        }
    }
    EXPECT_EQ(evening(7), first);
    EXPECT_NE(evening(8), first);
}
