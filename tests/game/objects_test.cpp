// The game's hook-up on the engine and the objects CreateGameObjects makes,
// with the null device and without one.
#include "figure_fixture.h"

#include <fstream>

#include "engine3d/objects/light.h"
#include "engine3d/objects/texts.h"
#include "game/figure.h"
#include "game/figure_lookup.h"
#include "game/handlers.h"
#include "game/input3d.h"
#include "game/lights.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/physics.h"
#include "game/state.h"
#include "tests/platform/media/mediatestdata.h"

using namespace game;

namespace {

const char* const SoundFiles[21] = {
    "move1.wav",  "move2.wav",   "move3.wav",      "check.wav",   "check2.wav", "check3.wav",
    "check4.wav", "check5.wav",  "button.wav",     "capture.wav", "lazer.wav",  "impact.wav",
    "plasma.wav", "umwandl.wav", "collision2.wav", "envhr1.wav",  "envhr2.wav", "envhr3.wav",
    "envhr4.wav", "envhr5.wav",  "spider.wav"};

std::int32_t* const SoundIndexes[21] = {
    &Move1Sound,  &Move2Sound,     &Move3Sound,     &Check1Sound,  &Check2Sound, &Check3Sound,
    &Check4Sound, &Check5Sound,    &ButtonSound,    &CaptureSound, &LaserSound,  &ImpactSound,
    &PlasmaSound, &PromotionSound, &CollisionSound, &EnvSound1,    &EnvSound2,   &EnvSound3,
    &EnvSound4,   &EnvSound5,      &SpiderSound};

class GameObjectsTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        for (std::int32_t* i : SoundIndexes) *i = 0;
        GameObjectsReady = false;
    }
    void TearDown() override {
        ReleaseFontBitmap();
        FigureTest::TearDown();
    }
    void WriteSounds(const char* missing) {
        std::filesystem::remove_all(folder / "Sound");
        for (const char* s : SoundFiles)
            if (!missing || std::string(s) != missing)
                mediatest::WriteFile(folder / "Sound" / s, mediatest::ToneWave(0.02));
    }
    // A new engine on a device with only these depth formats; Init true
    // or the engine is only created (no device).
    void NewEngine(std::vector<D3DFORMAT> depthFormats, bool init) {
        Figures.clear();
        delete engine;
        settings.depthFormats = std::move(depthFormats);
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->OnDeviceCreated = InstallEngineHandlers;
        if (init) engine->Init(nullptr);
    }
};

}  // namespace

// The engine calls the hook-up when its device exists: every handler, the
// pick kinds, and the near plane by the depth buffer's bits.
TEST_F(GameObjectsTest, EngineHandlersAndProjection) {
    struct Case {
        D3DFORMAT Depth;
        float Near;
    };
    const Case cases[] = {{D3DFMT_D24S8, 0.2f}, {D3DFMT_D16, 2.0f}};
    for (const Case& c : cases) {
        NewEngine({c.Depth}, true);
        ASSERT_TRUE(engine->Initialised);
        EXPECT_FLOAT_EQ(engine->NearPlane, c.Near) << c.Depth;
        EXPECT_FLOAT_EQ(engine->FarPlane, 150.0f);
        EXPECT_NEAR(engine->FieldOfView, 0.2617994f, 1e-6f);
        EXPECT_EQ(engine->PickKinds, (1u << 1) | (1u << 2) | (1u << 9));
        EXPECT_NE(engine->OnUpdate, nullptr);
        EXPECT_NE(engine->OnPickList, nullptr);
        EXPECT_NE(engine->OnFreeAll, nullptr);
        EXPECT_NE(engine->OnLowFrameRate, nullptr);
        EXPECT_NE(engine->OnDeviceReset, nullptr);
        EXPECT_EQ(engine->ContactCallback, &GameNearCallback);
    }
    // The freeing notice takes the figures.
    AddFigure(0, 1, {0, 6});
    engine->OnFreeAll();
    EXPECT_TRUE(Figures.empty());
    // A device reset sets the lights again.
    engine->AddLight("Light1");
    engine->OnDeviceReset();
    EXPECT_TRUE(engine->Lights[0]->Enabled);
}

// With a device: the light, 32 figures in the game's order, the overlay
// frame (deferred to the overlay's first drawing), the sounds 0..20 in their order, and the objects ready. A missing
// sound gives -1 and the following ones move up.
TEST_F(GameObjectsTest, CreateGameObjectsWithADevice) {
    for (const char* missing : {static_cast<const char*>(nullptr), "check2.wav"}) {
        SCOPED_TRACE(missing ? missing : "all sounds");
        NewEngine({D3DFMT_D24S8}, true);
        WriteSounds(missing);
        GameObjectsReady = false;
        ASSERT_TRUE(CreateGameObjects());
        EXPECT_TRUE(GameObjectsReady);
        ASSERT_EQ(engine->Lights.size(), 1u);
        EXPECT_EQ(engine->Lights[0]->Name, "Light1");
        EXPECT_TRUE(Board2DOverlayBitmap.Empty());
        DrawBoard2DOverlay();
        EXPECT_EQ(Board2DOverlayBitmap.Width(), 510);
        EXPECT_EQ(Board2DOverlayBitmap.Height(), 510);
        ReleaseFontBitmap();

        struct Piece {
            std::uint8_t Kind;
            int X;
        };
        const Piece back[8] = {{3, 1}, {3, 6}, {2, 2}, {2, 5}, {4, 3}, {5, 4}, {1, 0}, {1, 7}};
        ASSERT_EQ(Figures.size(), 32u);
        for (int i = 0; i < 32; ++i) {
            const TFigur& f = *Figures[std::size_t(i)];
            const int colour = i < 16 ? -1 : 1;
            const int j = i % 16;
            const TBoardPos home = j < 8 ? TBoardPos{j, colour == 1 ? 6 : 1}
                                         : TBoardPos{back[j - 8].X, colour == 1 ? 7 : 0};
            EXPECT_EQ(f.GetColor(), colour) << i;
            EXPECT_EQ(f.StartKind, j < 8 ? 0 : back[j - 8].Kind) << i;
            EXPECT_EQ(f.HomeCell, home) << i;
        }

        int next = 0;
        for (int i = 0; i < 21; ++i) {
            if (missing && std::string(SoundFiles[i]) == missing) {
                EXPECT_EQ(*SoundIndexes[i], -1) << SoundFiles[i];
                continue;
            }
            EXPECT_EQ(*SoundIndexes[i], next++) << SoundFiles[i];
        }
        EXPECT_EQ(LogLines("no sound"), missing ? 1 : 0);
        log.clear();
    }
}

// Without a device: no figures, light, overlay frame or camera move; the
// sounds, the game reset, the physics switch and the ready flag all the same.
TEST_F(GameObjectsTest, CreateGameObjectsWithoutADevice) {
    NewEngine({D3DFMT_D24S8}, false);
    WriteSounds(nullptr);
    GameOptions.SetFigW = GameOptions.SetFigS = 0;
    GameOptions.UseODEStatic = true;
    GameOptions.PhysicsOn = false;
    const bool soundDevice = engine->Media.DirectSound != nullptr;
    ASSERT_TRUE(CreateGameObjects());
    EXPECT_TRUE(GameObjectsReady);
    EXPECT_TRUE(Figures.empty());
    EXPECT_TRUE(engine->Lights.empty());
    EXPECT_TRUE(Board2DOverlayBitmap.Empty());
    EXPECT_TRUE(GameOptions.PhysicsOn);
    EXPECT_EQ(SpiderSound, soundDevice ? 20 : 0);
}

// The mirror over the board: made when the button is down (its blend codes
// set), none and True when it is up; without a terrain False and the
// button released.
TEST_F(GameObjectsTest, BoardMirror) {
    window->SetButtonDown(TButton::MirrorBrett, true);
    const bool made = UpdateBoardMirror();
    if (made) {
        ASSERT_NE(engine->EnvMirror, nullptr);
        EXPECT_TRUE(window->ButtonDown(TButton::MirrorBrett));
    } else {
        EXPECT_FALSE(window->ButtonDown(TButton::MirrorBrett));
    }
    window->SetButtonDown(TButton::MirrorBrett, false);
    EXPECT_TRUE(UpdateBoardMirror());
    EXPECT_EQ(engine->EnvMirror, nullptr);
}

// The control panel goes and comes back at 166 pixels, the 2D board laid
// out each time.
TEST_F(GameObjectsTest, ToggleControlPanel) {
    ToggleControlPanel();
    EXPECT_EQ(window->ControlPanelW, 0);
    ToggleControlPanel();
    EXPECT_EQ(window->ControlPanelW, 166);
    EXPECT_EQ(window->Board2DLayouts, 2);
}

// The game's sound set is the asset manifest's, in its order.
TEST(GameSounds, AreTheManifestsInItsOrder) {
    std::ifstream in(std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "manifest" /
                     "sounds-game.txt");
    std::vector<std::string> manifest;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') manifest.push_back(line);
    std::vector<std::string> game;
    for (const char* s : SoundFiles) game.push_back(std::string("Sound/") + s);
    EXPECT_EQ(game, manifest);
}

// The board's coordinate texts stand 0.01 above the ground under them and
// show with the setting; a text over nothing keeps its height.
TEST_F(GameObjectsTest, BoardCoordinatesOnTheGround) {
    const std::int32_t over = engine->Add2DText("A", D3DVECTOR{0.27f, 5, 0.27f}, 0.2f, 0.2f, false,
                                                false, false, "A|a", false, 0, 255);
    const std::int32_t beside = engine->Add2DText("1", D3DVECTOR{30, 5, 0}, 0.2f, 0.2f, false,
                                                  false, false, "1|one", false, 0, 255);
    ASSERT_GE(over, 0);
    ASSERT_GE(beside, 0);
    GameOptions.ShowKO = true;
    UpdateBoardCoordinates();
    const TD2DText& a = *engine->Texts2D[std::size_t(over)];
    const TD2DText& b = *engine->Texts2D[std::size_t(beside)];
    EXPECT_NEAR(a.GetAnchor().y, 0.01f, 1e-5f);
    EXPECT_FLOAT_EQ(a.GetAnchor().x, 0.27f);
    EXPECT_FLOAT_EQ(a.GetAnchor().z, 0.27f);
    EXPECT_FLOAT_EQ(b.GetAnchor().y, 5.0f);
    EXPECT_TRUE(a.Visible);
    GameOptions.ShowKO = false;
    UpdateBoardCoordinates();
    EXPECT_FALSE(a.Visible);
    EXPECT_FALSE(b.Visible);
}
