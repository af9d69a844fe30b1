/*
 * Gives a figure test a complete small game: SetUp makes a program folder, a null-device engine
 * with physics, a flat board surface and the matching layout globals, and TearDown takes them
 * apart again. A test first calls the Write helpers it needs, since the model and sound files must
 * be in the folder before a figure loads them, then puts figures on the board with Add. Time
 * stands still unless a test moves it: Step updates the figures alone, PhysicsFrames also moves
 * the clock and the physics world. Much of the state is global, so both functions reset it for the
 * next test.
 */
#include "figure_fixture.h"

#include "game_fixture.h"

#include "engine3d/core/enginetimer.h"
#include "engine3d/core/mediaobjects.h"
#include "engine3d/core/physics.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/terrain.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/input3d.h"
#include "game/objects.h"
#include "game/physics.h"
#include "game/options.h"
#include "game/piecesets.h"
#include "game/state.h"
#include "platform/base/log.h"
#include "platform/media/nullmedia.h"
#include "tests/engine3d/support/md2writer.h"
#include "tests/engine3d/support/testfolder.h"
#include "tests/engine3d/support/xwriter.h"
#include "tests/platform/media/mediatestdata.h"

using namespace game;

namespace fs = std::filesystem;

void FigureTest::SetUpTestSuite() {
    MakeOffscreenApplication();
}

void FigureTest::SetUp() {
    RegisterLibraryClasses();
    media::ResetNullMedia();
    UsePlatformMedia();
    EngineClockTest::SetManual(true);
    EngineClockTest::SetManualSeconds(100.0);
    folder = MakeTestProgramFolder("game");
    fs::create_directories(folder / "Shader");
    fs::copy_file(fs::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
                  folder / "Shader" / "lights.fx");
    SetDebugSink([this](std::string_view text) { log.emplace_back(text); });

    GameOptions = TGameOptions{};
    GameOptions.GrafikMode = true;
    // No piece set is chosen for either colour, so a test decides itself which model a figure
    // gets.
    GameOptions.SetFigW = GameOptions.SetFigS = NoPieceSet;
    GameObjectsReady = true;
    PieceCursorMode = 0;
    HeldFigure = -1;
    window = std::make_unique<FakeMainWindow>();
    SetMainWindow(window.get());

    D3D9UseNullDevice(&settings);
    engine = new TEngine();
    engine->Init(nullptr);
    // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs, so it has
    // to cope with a half-made state.
    ASSERT_TRUE(engine->Initialised);
    engine->CreatePhysicsWorld();
    engine->ContactCallback = GameNearCallback;
    // The contact values every scene sets.
    ContactParams = TContactParams{0.4f, 0, 0, 0.6f, 0.1f, 0, 1.0f, 0, 0, 0.2f, 0.000001f, 0};
    engine->FrameTime = 0.02;

    // Eight squares of 0.54 are 4.32 wide, so starting at -2.16 puts the middle of the board at
    // the origin.
    BoardTerrain =
        engine->AddTerrain("", D3DVECTOR{-2.16f, 0, -2.16f}, 8, 8, 0.54f, 0.54f, 1, 1, false, 5);
    ASSERT_GE(BoardTerrain, 0);
    const TD3DTerrain* board = BoardSurface();
    BoardLayout = TBoardLayout{};
    // The layout's square is read back from the surface just made, so the two cannot drift apart
    // when the board's numbers change.
    BoardLayout.SquareRect = board->GetCellRect(TPos{0, 0});
    BoardLayout.Unit = 0.2f;
    BoardLayout.CellOffset = TPos{0, 0};
    BoardModel = -1;
    FigureScaleFactor = 1.0f;
    TableObject = TObjectInfo{};
    TableObject.Index = -1;
}

void FigureTest::TearDown() {
    // The figures go before the engine and its world, as the engine's
    // freeing notice has them go.
    Figures.clear();
    delete engine;
    engine = nullptr;
    GameEngine = nullptr;
    D3D9UseNullDevice(nullptr);
    SetMediaBackend(nullptr);
    media::ResetNullMedia();
    EngineClockTest::Reset();
    SetMainWindow(nullptr);
    window.reset();
    SetDebugSink(nullptr);
    BoardTerrain = -1;
    BoardModel = -1;
    BoardLayout = TBoardLayout{};
    GameObjectsReady = false;
    GameOptions = TGameOptions{};
}

void FigureTest::WriteStaticModels(float height) {
    for (int set = 0; set <= 4; ++set)
        for (int kind = 0; kind <= 5; ++kind) {
            // Model units: the sets' scales make these a third of a square wide.
            const float half = 0.09f / StaticModelScale(std::uint8_t(set), std::uint8_t(kind));
            // Dividing by the model scale cancels it again when the game applies it: the default
            // 180 gives 180 * 0.002 = 0.36 world units for each static set.
            const float h =
                height * 0.002f / StaticModelScale(std::uint8_t(set), std::uint8_t(kind));
            const auto box = fixtures::XBox(TD3DVector(-half, 0, -half), TD3DVector(half, h, half),
                                            {fixtures::ColourMaterial(0xFFFFFFFF)});
            ASSERT_TRUE(fixtures::WriteBytes(
                (folder / "Data" / PieceModelFile(std::uint8_t(set), std::uint8_t(kind))).string(),
                fixtures::XMeshFile(box)));
        }
}

void FigureTest::WriteCreatureModels() {
    // A thin sheet of 34 key frames, 20 x 30 x 4 model units.
    fixtures::MD2File m;
    // The 34 frames are identical, so the model's box stays the same whichever animation frame is
    // shown.
    for (int f = 0; f < 34; ++f) {
        fixtures::MD2Frame frame;
        frame.Scale = {1, 1, 1};
        frame.Translate = {-10, -2, 0};
        frame.Vertices = {{0, 0, 0, 0}, {20, 0, 0, 0}, {0, 4, 30, 0}, {20, 4, 30, 0}};
        m.Frames.push_back(frame);
    }
    fixtures::MD2Command strip;
    strip.Strip = true;
    strip.Vertices = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}};
    m.Commands = {strip};
    for (int set = 5; set <= 10; ++set)
        for (int kind = 0; kind <= 5; ++kind)
            ASSERT_TRUE(fixtures::WriteBytes(
                (folder / "Data" / PieceModelFile(std::uint8_t(set), std::uint8_t(kind))).string(),
                fixtures::MD2Bytes(m)));
}

void FigureTest::WriteCreatureSounds() {
    for (int set = 5; set <= 10; ++set)
        for (int kind = 0; kind <= 5; ++kind) {
            // A creature may have no sound for an action; its name is then null and no file is
            // written.
            const TCreature* c = FindCreature(std::uint8_t(set), std::uint8_t(kind));
            for (const char* s : {c->MoveSound, c->AttackSound, c->DeathSound})
                if (s) mediatest::WriteFile(folder / "Sound" / s, mediatest::ToneWave(0.05));
        }
}

// EXPECT stands here because ASSERT cannot be used in a function that returns a value. If
// AddFigure gave a negative index, the cast makes it huge and at() throws, which ends the test.
TFigur& FigureTest::Add(std::uint8_t kind, int colour, TBoardPos home) {
    const int i = AddFigure(kind, colour, home);
    EXPECT_GE(i, 0);
    return *Figures.at(std::size_t(i));
}

void FigureTest::AddAllFigures() {
    static const std::uint8_t back[8] = {1, 3, 2, 4, 5, 2, 3, 1};
    for (const int colour : {-1, 1})
        for (int x = 0; x < 8; ++x) {
            // Colour 1 stands on rows 6 and 7, colour -1 on rows 1 and 0. The pawn of a file is
            // made before the piece behind it, and all of colour -1 comes first.
            Add(0, colour, TBoardPos{x, colour == 1 ? 6 : 1});
            Add(back[x], colour, TBoardPos{x, colour == 1 ? 7 : 0});
        }
}

void FigureTest::Step(int frames, double frameTime) {
    engine->FrameTime = frameTime;
    for (int i = 0; i < frames; ++i)
        for (auto& f : Figures)
            if (f) f->Update();
}

void FigureTest::PhysicsFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        // The clock moves before StepPhysics, so a full step has passed when the world looks at
        // it. The figures update last and see the bodies where this frame left them.
        EngineClockTest::AdvanceManual(PhysicsStepSize);
        engine->FrameTime = PhysicsStepSize;
        engine->StepPhysics();
        for (auto& f : Figures)
            if (f) f->Update();
    }
}

// Counts lines, not hits: a line that holds the text twice counts once.
int FigureTest::LogLines(const std::string& text) const {
    int n = 0;
    for (const std::string& line : log)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

TD3DVector FigureTest::SquareCentre(int x, int y) const {
    return BoardSurface()->GetCellPoint(TPos{x, y}, 1);
}
