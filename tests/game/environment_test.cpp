// The environment builder on the null-device engine: what a build makes and
// records, what the next build removes, the board's layout and the camera
// box, the main light of every environment, and builds with the generated
// assets and with an empty program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "game_fixture.h"

#include "engine3d/core/enginetimer.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/physics.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/terrain.h"
#include "engine3d/objects/texts.h"
#include "game/environment.h"
#include "game/lights.h"
#include "game/objects.h"
#include "game/options.h"
#include "platform/base/log.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/testfolder.h"

using namespace game;

namespace {

class EnvironmentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MakeOffscreenApplication(); }

    void SetUp() override {
        RegisterLibraryClasses();
        EngineClockTest::SetManual(true);
        EngineClockTest::SetManualSeconds(100.0);
        // The fade-out's time limit passes after a few frames.
        clock.Step = 1000;
        SetGameClock(&clock);
        ProgramFolder = REDUDE_PROGRAM_DIR;
        SetDebugSink([this](std::string_view text) { log.emplace_back(text); });
        GameOptions = TGameOptions{};
        GameOptions.GrafikMode = true;
        window = std::make_unique<FakeMainWindow>();
        SetMainWindow(window.get());
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
        TableObject = TObjectInfo{};
        BoardTerrain = BoardModel = -1;
    }

    void TearDown() override {
        RegisterLibraryClasses();
        delete engine;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
        SetGameClock(nullptr);
        SetMainWindow(nullptr);
        window.reset();
        SetDebugSink(nullptr);
        BoardTerrain = BoardModel = -1;
        BoardLayout = TBoardLayout{};
        GameOptions = TGameOptions{};
    }

    // The recorded objects as kinds with their counts, in order of creation.
    std::string Recorded() const {
        std::string s;
        std::uint8_t kind = 255;
        int run = 0;
        auto flush = [&] {
            if (run) s += (s.empty() ? "" : " ") + std::to_string(kind) + "x" + std::to_string(run);
        };
        for (const TLoggedObject& o : engine->LoggedObjects) {
            if (o.Kind != kind) flush(), kind = o.Kind, run = 0;
            ++run;
        }
        flush();
        return s;
    }

    int Occupied() const {
        int n = 0;
        for (auto* o : engine->D3DObjects) n += o != nullptr;
        for (auto* o : engine->Terrains) n += o != nullptr;
        for (auto* o : engine->Texts2D) n += o != nullptr;
        return n;
    }

    int LogLines(const std::string& text) const {
        int n = 0;
        for (const auto& l : log) n += l.find(text) != std::string::npos;
        return n;
    }

    D3D9NullSettings settings;
    TStepClock clock;
    TEngine* engine = nullptr;
    std::unique_ptr<FakeMainWindow> window;
    std::vector<std::string> log;
};

// RecordObjects is switched off by every build, so the recording is kept in
// LoggedObjects; kinds 1 mesh, 9 terrain, 6 2D text.
TEST_F(EnvironmentTest, BuildRecordsWhatItMakesAndTheNextBuildRemovesIt) {
    struct Case {
        std::uint8_t env;
        const char* recorded;
        bool table;
    };
    const Case cases[] = {
        {0, "1x1 9x1 6x32", false},
        {1, "1x20 9x1 6x32", true},  // with the room's 18 pieces
        {11, "1x1 9x1 6x32", false},
    };
    // An object made outside the build stays.
    const std::int32_t own = engine->AddCube(TD3DVector(0, 0, 0), TD3DVector(0, 0, 0),
                                             TD3DVector(1, 1, 1), 0xFFFFFFFF, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.env));
        const int framesBefore = engine->FrameCount;
        BuildEnvironment(c.env, true);
        EXPECT_EQ(Recorded(), c.recorded);
        EXPECT_FALSE(engine->RecordObjects);
        EXPECT_EQ(Occupied(), int(engine->LoggedObjects.size()));
        EXPECT_EQ(engine->LightSources.size(), c.env == 1 ? 3u : 1u);
        EXPECT_EQ(engine->LightSources[0].LightType, 1);
        EXPECT_GT(engine->FrameCount, framesBefore);  // the fade-out drew frames
        EXPECT_NE(engine->FadeSprite, nullptr);       // the fade-in runs
        EXPECT_EQ(GameOptions.Environment, c.env);
        EXPECT_EQ(TableObject.Id != 0, c.table);
        EXPECT_GE(BoardTerrain, 0);
        EXPECT_GE(BoardModel, 0);
        EXPECT_EQ(window->Brightness, c.env == 1 ? 100 : 170);
        EXPECT_TRUE(engine->SimpleObjects[std::size_t(own)]);
    }
    // The same scene again: nothing doubled.
    BuildEnvironment(1, true);
    BuildEnvironment(1, true);
    EXPECT_EQ(Recorded(), "1x20 9x1 6x32");
    EXPECT_EQ(Occupied(), 53);
}

TEST_F(EnvironmentTest, WithoutADeviceOnlyTheSceneVariablesAreSet) {
    delete engine;
    engine = nullptr;
    GameEngine = nullptr;
    BoardLayout.Unit = 3;
    FigureScaleFactor = 2;
    CheckSound = -7;
    BuildEnvironment(9, false);
    EXPECT_EQ(GameOptions.Environment, 9);
    EXPECT_FLOAT_EQ(BoardLayout.Unit, 0.2f);
    EXPECT_FLOAT_EQ(FigureScaleFactor, 1.0f);
    EXPECT_FLOAT_EQ(GroundLevel, -6.4f);
    EXPECT_EQ(CheckSound, Check3Sound);
    EXPECT_EQ(BoardTerrain, -1);
    EXPECT_EQ(GameOptions.TexBrett, 10);  // the scene's design applied
}

TEST_F(EnvironmentTest, BoardLayoutAndCameraBoxRoundTheBoardCentre) {
    for (const std::uint8_t env : {std::uint8_t(0), std::uint8_t(11)}) {
        SCOPED_TRACE(int(env));
        BuildEnvironment(env, true);
        const TRect2D& r = BoardLayout.SquareRect;
        // Square (0, 0), a8: 0.54 wide at the far left corner of the board
        // centred on (-0.5, 3.0).
        EXPECT_NEAR(r.MinX, -2.66f, 1e-4f);
        EXPECT_NEAR(r.MaxX, -2.12f, 1e-4f);
        EXPECT_NEAR(r.MaxY, 5.16f, 1e-4f);
        EXPECT_NEAR(r.MinY, 4.62f, 1e-4f);
        EXPECT_FLOAT_EQ(BoardLayout.Unit, 0.2f);
        EXPECT_FLOAT_EQ(BoardLayout.LabelScale, 1.0f);
        EXPECT_EQ(BoardLayout.CellOffset.X, 0);
        EXPECT_EQ(BoardLayout.CellOffset.Y, 0);
        const float cx = -0.5f, cz = 3.0f;
        EXPECT_NEAR(WorldBox.MinX, cx - 28.87f, 0.01f);
        EXPECT_NEAR(WorldBox.MaxX, cx + 28.87f, 0.01f);
        EXPECT_NEAR(WorldBox.MinZ, cz - 28.87f, 0.01f);
        EXPECT_NEAR(WorldBox.MaxZ, cz + 25.0f, 0.01f);
        EXPECT_FLOAT_EQ(WorldBox.MinY, 0.2f);
        EXPECT_FLOAT_EQ(WorldBox.MaxY, 40.0f);
        const TKamera& cam = *engine->Cameras[std::size_t(engine->CurrentCamera)];
        EXPECT_NEAR(cam.TargetPoint.x, cx, 1e-4f);
        EXPECT_NEAR(cam.TargetPoint.z, cz, 1e-4f);
        EXPECT_FLOAT_EQ(engine->FarPlane, 150.0f);
        // The labels: A at the near edge under file a, 1 left of rank 1.
        const TD2DText& a = *engine->Texts2D[0];
        EXPECT_EQ(a.Text, "A");
        EXPECT_NEAR(a.Position.x, -2.39f, 1e-4f);
        EXPECT_NEAR(a.Position.z, 0.84f - 0.09f, 1e-4f);
        EXPECT_FLOAT_EQ(a.SizeX, 0.05f);
    }
}

// Entry 0 of the light list: position, diffuse, ambient, specular, and the
// two radii in InnerAngle and OuterAngle; the ambient levels.
TEST_F(EnvironmentTest, EachSceneSetsItsMainLight) {
    struct Case {
        std::uint8_t env;
        TD3DVector position;
        D3DCOLORVALUE diffuse, ambient, specular;
        float base, min;
        int level, minimum;
    };
    const D3DCOLORVALUE w{1, 1, 1, 1};
    const D3DCOLORVALUE torch{1, 0.8f, 0.6f, 1}, torchA{0.3f, 0.1f, 0, 1}, torchS{1, 1, 0.75f, 1};
    const TD3DVector kept(7, 7, 7);
    const Case cases[] = {
        {1, {-1, 5, 0.5f}, w, w, w, 20, 10, 80, 30},
        {2, {0, 5, 2}, w, w, w, 20, 10, 120, 80},
        {3, {13, 10, -1}, {1, 0.8f, 0.7f, 1}, {1, 0.8f, 0.7f, 1}, w, 15, 10, 80, 60},
        {4, {-20, 100, 65}, w, {1, 1, 0.95f, 1}, w, 80, 30, 0, 0},
        {5,
         {3, 10, 2},
         {0.8f, 0.8f, 0.5f, 1},
         {0.8f, 0.8f, 0.5f, 1},
         {1, 1, 0.7f, 1},
         10,
         9.5f,
         50,
         30},
        {6, {8, 50, -20}, w, w, w, 120, 60, 80, 50},
        // The station's floor takes its technique: the floor's colour.
        {7, {0, 10, 0}, {0, 0.5f, 0.8f, 1}, {0, 0.5f, 0.8f, 1}, w, 50, 12, 150, 50},
        {8, kept, torch, torchA, torchS, 19, 10, 40, 20},  // without per-pixel lighting
        {9, kept, torch, torchA, torchS, 30, 15, 30, 10},
        {10, {-1, 10, 9.4f}, {0.7f, 0.7f, 1, 1}, {0.4f, 0.2f, 0.2f, 1}, w, 30, 10, 30, 10},
        {11, {-1, 5, 0.5f}, w, w, w, 13, 8, 150, 80},
    };
    auto same = [](const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    PerPixelLighting = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.env));
        engine->LightSources.assign(1, TLightSource{});
        engine->LightSources[0].Position = kept;
        BuildEnvironment(c.env, true);
        const TLightSource& l = engine->LightSources[0];
        EXPECT_TRUE(l.Enabled);
        EXPECT_EQ(l.Position.x, c.position.x);
        EXPECT_EQ(l.Position.y, c.position.y);
        EXPECT_EQ(l.Position.z, c.position.z);
        EXPECT_TRUE(same(l.Diffuse, c.diffuse));
        EXPECT_TRUE(same(l.Ambient, c.ambient));
        EXPECT_TRUE(same(l.Specular, c.specular));
        EXPECT_EQ(l.InnerAngle, c.base);
        EXPECT_EQ(l.OuterAngle, c.min);
        EXPECT_EQ(AmbientLevel, c.level);
        EXPECT_EQ(AmbientMinimum, c.minimum);
    }
    // Environment 0 keeps the light the scene before it left.
    BuildEnvironment(0, true);
    EXPECT_EQ(engine->LightSources[0].InnerAngle, 13);
    EXPECT_EQ(AmbientLevel, 100);
    EXPECT_EQ(AmbientMinimum, 50);
}

// Every scene with the generated files, and with none at all: a missing
// file gives one log line and no object.
TEST_F(EnvironmentTest, EveryEnvironmentBuildsWithTheAssetsAndWithoutThem) {
    for (int env = 0; env <= 10; ++env) {
        SCOPED_TRACE(env);
        EXPECT_NO_THROW(BuildEnvironment(std::uint8_t(env), env % 2 == 0));
        EXPECT_GE(BoardTerrain, 0);
        EXPECT_EQ(LogLines("BuildEnvironment: no"), 0);
    }
    fixtures::ProgramFolderScope empty;
    for (int env = 0; env <= 10; ++env) {
        SCOPED_TRACE(env);
        log.clear();
        EXPECT_NO_THROW(BuildEnvironment(std::uint8_t(env), env % 2 == 0));
        EXPECT_EQ(BoardTerrain, -1);
        EXPECT_EQ(BoardModel, -1);
        EXPECT_EQ(TableObject.Id, 0);
        EXPECT_EQ(LogLines("BuildEnvironment: no board surface h2.jpg"), 1);
        const bool model = env != 4 && env != 6 && env != 7 && env != 9;
        EXPECT_EQ(LogLines("BuildEnvironment: no board model"), model ? 1 : 0);
        const bool table = env == 1 || env == 2 || env == 3 || env == 5 || env == 8;
        EXPECT_EQ(LogLines("BuildEnvironment: no model"), table ? 1 : 0);
        for (auto* o : engine->D3DObjects) EXPECT_EQ(o, nullptr);
        for (auto* o : engine->Terrains) EXPECT_EQ(o, nullptr);
        // The labels, beside the scene's fires and images.
        int labels = 0;
        for (const TLoggedObject& o : engine->LoggedObjects) labels += o.Kind == 6;
        EXPECT_EQ(labels, 32);
    }
}

TEST_F(EnvironmentTest, AFailingStepEndsTheBuildWithRecordingOff) {
    ObjectClasses().Text2D = [](const std::string&, const D3DVECTOR&, float, float, bool, bool,
                                std::uint8_t,
                                std::uint8_t) -> TD2DText* { throw std::runtime_error("no text"); };
    GameOptions.TexBrett = 3;
    EXPECT_THROW(BuildEnvironment(1, false), std::runtime_error);
    EXPECT_FALSE(engine->RecordObjects);
    EXPECT_EQ(GameOptions.TexBrett, 3);  // the scene's design was not applied
    EXPECT_EQ(Recorded(), "1x20 9x1");
}

}  // namespace
