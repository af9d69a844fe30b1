// The game's engine and figure handlers on the null-device engine: the
// capture choreography, the arrival, the attack effects' notices, the low
// frame rate, the freeing of all objects and the device reset.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "chess/player.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/particleparams.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/particles.h"
#include "figure_fixture.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/handlers.h"
#include "game/input3d.h"
#include "game/lights.h"
#include "game/messages.h"
#include "game/options.h"
#include "game/state.h"

using namespace game;

namespace {

// What the capture steps did, in order.
std::vector<std::string> Steps;
int Attacker = -1, Victim = -1;
// The victim's death ends at this many 10-ms waits; -1 never.
int DeathEndsAfter = -1;
// Runs at every 10-ms wait with the wait's number.
void (*DuringDeathWait)(int) = nullptr;
int DeathWaits = 0;

game::TFigur& Fig(int i) {
    return *Figures.at(std::size_t(i));
}

void Record(const std::string& step) {
    if (Steps.empty() || Steps.back() != step) Steps.push_back(step);
}

TCaptureSteps RecordingSteps() {
    TCaptureSteps s;
    s.Attack = [](int f) {
        if (Fig(f).MoveRecord.Paused) Record("pause");
        Record("attack");
        // The attack plays animation 5, as the real effect does.
        Fig(f).CurrentAnim = 5;
    };
    s.Death = [](int) { Record("death"); };
    s.GraveBeam = [](int) { Record("grave beam"); };
    s.Capture = [](TBoardPos) {
        if (!Fig(Attacker).MoveRecord.Paused) Record("resume");
        Record("capture");
        return Victim;
    };
    s.Wait = [](int ms) {
        // The engine clock moves on as a real wait's frames would.
        EngineClockTest::AdvanceManual(ms / 1000.0);
        if (ms != 10) {
            if (Fig(Attacker).CurrentAnim == 0) Record("stand");
            Record("wait");
            return;
        }
        Record("death wait");
        ++DeathWaits;
        if (DuringDeathWait) DuringDeathWait(DeathWaits);
        if (DeathWaits == DeathEndsAfter) Fig(Victim).AnimEndCount = 1;
    };
    return s;
}

class HandlersTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        WriteStaticModels();
        WriteCreatureModels();
        AddAllFigures();
        Steps.clear();
        DeathEndsAfter = -1;
        DuringDeathWait = nullptr;
        DeathWaits = 0;
        CaptureSteps = RecordingSteps();
    }
    void TearDown() override {
        CaptureSteps = DefaultCaptureSteps();
        FigureTest::TearDown();
    }
    int At(int x, int y) { return FindFigureAt({x, y}).Index; }
    // White's queen from d1 on its way to the black pawn on d7.
    void Arrange(std::uint8_t whiteSet, std::uint8_t blackSet) {
        ASSERT_TRUE(ChangePieceSet(whiteSet, 1, true));
        ASSERT_TRUE(ChangePieceSet(blackSet, -1, true));
        Attacker = At(3, 7);
        Victim = At(3, 1);
        ASSERT_GE(Attacker, 0);
        ASSERT_GE(Victim, 0);
        Fig(Attacker).MoveToCell({3, 1}, true, -1);
        Fig(Attacker).CurrentAnim = 2;
    }
};

}  // namespace

// An animated victim: the attacker holds, attacks, waits, the victim dies
// and gets its beam, the attacker stands once the death has ended, waits,
// walks on, and the victim is carried away.
TEST_F(HandlersTest, CaptureOfAnAnimatedVictimInOrder) {
    GameOptions.Animated = true;
    Arrange(6, 5);
    DeathEndsAfter = 3;
    FigureNearTarget(Attacker, {3, 1});
    const std::vector<std::string> expected = {"pause",      "attack",     "wait",  "death",
                                               "grave beam", "death wait", "stand", "wait",
                                               "resume",     "capture"};
    EXPECT_EQ(Steps, expected);
    EXPECT_EQ(DeathWaits, 3);
    EXPECT_FALSE(Fig(Attacker).MoveRecord.Paused);
}

// The wait for the victim's death ends when its model goes, when Animated
// goes off, or after the death range at its speed plus a second; without
// Animated there are no waits at all.
TEST_F(HandlersTest, DeathWaitAlwaysEnds) {
    struct Case {
        bool animated;
        void (*during)(int);
        int maxWaits;
        const char* why;
    };
    const Case cases[] = {
        {true,
         [](int n) {
             if (n == 2) Fig(Victim).MD2Index = -1;
         },
         2, "the model is gone"},
        {true,
         [](int n) {
             if (n == 2) GameOptions.Animated = false;
         },
         2, "Animated went off"},
        {true, nullptr, 1000, "the death never ends"},
        {false, nullptr, 0, "not animated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Steps.clear();
        DeathWaits = 0;
        GameOptions.Animated = c.animated;
        DuringDeathWait = c.during;
        Arrange(6, 5);
        FigureNearTarget(Attacker, {3, 1});
        EXPECT_LE(DeathWaits, c.maxWaits);
        if (!c.during && c.animated) {
            EXPECT_EQ(LogLines("did not end in time"), 1);
        }
        ASSERT_FALSE(Steps.empty());
        EXPECT_EQ(Steps.back(), "capture");
        EXPECT_EQ(std::count(Steps.begin(), Steps.end(), "wait"), c.animated ? 2 : 0);
        for (auto& f : Figures) f->ResetToStart();
    }
}

// A static victim: carried away at once without physics, left to be knocked
// over with physics; nobody pauses.
TEST_F(HandlersTest, CaptureOfAStaticVictim) {
    struct Case {
        bool physics;
        std::vector<std::string> steps;
    };
    const Case cases[] = {{false, {"resume", "capture"}}, {true, {}}};
    for (const Case& c : cases) {
        Steps.clear();
        Arrange(6, 0);
        GameOptions.PhysicsOn = c.physics;
        FigureNearTarget(Attacker, {3, 1});
        EXPECT_EQ(Steps, c.steps) << "physics " << c.physics;
    }
    GameOptions.PhysicsOn = false;
}

// The low-frame-rate question as one table: what is switched off, whether
// the slot stays for the next report.
TEST_F(HandlersTest, LowFrameRate) {
    struct Case {
        bool shadows, mirror, panelOpen;
        std::deque<bool> answers;
        int reports;
        bool shadowsAfter, mirrorAfter, askAfter, installedAfter;
        int questions, mirrorClicks;
        const char* why;
    };
    const Case cases[] = {
        {true, true, false, {true}, 1, false, true, true, true, 1, 0, "Yes: shadows off only"},
        {true,
         true,
         false,
         {true, true},
         2,
         false,
         false,
         true,
         true,
         2,
         1,
         "the next report asks again and removes the mirror"},
        {false, true, false, {true}, 1, false, false, true, true, 1, 1, "mirror only"},
        {true, false, false, {false}, 1, true, false, false, false, 1, 0, "No: never again"},
        {false, false, false, {}, 1, false, false, false, false, 0, 0, "neither: no question"},
        {true, true, true, {true}, 1, true, true, true, true, 0, 0, "a panel is open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        window->Buttons[TButton::Schatten].Down = c.shadows;
        window->Buttons[TButton::MirrorBrett].Down = c.mirror;
        window->PanelOpen = c.panelOpen;
        window->YesNoAnswers = c.answers;
        window->YesNoQuestions.clear();
        window->MirrorBrettClicks = 0;
        GameOptions.AskLowFrameRate = true;
        engine->OnLowFrameRate = HandleLowFrameRate;
        for (int i = 0; i < c.reports; ++i)
            if (engine->OnLowFrameRate) engine->OnLowFrameRate(2.0f);
        EXPECT_EQ(window->Buttons[TButton::Schatten].Down, c.shadowsAfter);
        EXPECT_EQ(window->Buttons[TButton::MirrorBrett].Down, c.mirrorAfter);
        EXPECT_EQ(GameOptions.AskLowFrameRate, c.askAfter);
        EXPECT_EQ(engine->OnLowFrameRate != nullptr, c.installedAfter);
        EXPECT_EQ(int(window->YesNoQuestions.size()), c.questions);
        EXPECT_EQ(window->MirrorBrettClicks, c.mirrorClicks);
        if (c.questions > 0) {
            EXPECT_EQ(window->YesNoQuestions[0],
                      "Graphical performance is very slow on your system. Do you want to "
                      "deactivate some options to increase performance?");
        }
        if (c.shadows && !c.shadowsAfter) {
            EXPECT_FALSE(engine->ShadowsOn);
        }
    }
}

// Two figures on one square after an arrival: the one that did not move
// goes to its row after half a second; the mover's "p0" effects go.
TEST_F(HandlersTest, ArrivalEndsTheWaitAndClearsTheSquare) {
    const int mover = At(3, 7), other = At(3, 1);
    Fig(mover).SetBoardPos({3, 1});
    for (const char* name : {"p0", "trail"}) {
        TParticleSettings s;
        s.EmitRate = 1;
        s.ParticleLife = 1;
        Fig(mover).AddEffect(12, engine->AddParticleStd(s, 0, "", 0), TD3DVector(0, 0, 0), name,
                             false);
    }
    AnimatedFigure = std::int8_t(mover);
    MoveAnimating = true;
    int waits = 0;
    window->OnProcessMessages = [&] {
        ++waits;
        EngineClockTest::AdvanceManual(0.1);
    };
    FigureArrived(mover, {3, 1});
    EXPECT_FALSE(MoveAnimating);
    EXPECT_EQ(AnimatedFigure, -1);
    EXPECT_GE(waits, 5) << "half a second of frames";
    ASSERT_EQ(Fig(mover).Effects.size(), 1u);
    EXPECT_EQ(Fig(mover).Effects[0].Name, "trail");
    EXPECT_EQ(Fig(other).GetBoardPos(), (TBoardPos{-1, -1}));
    EXPECT_FALSE(Fig(other).GetOnBoard());
    EXPECT_EQ(Fig(mover).GetBoardPos(), (TBoardPos{3, 1}));
}

// The attack effect's notices: the impact burst of a bishop of set 5
// follows the figure on the hit square, or nothing when the square is
// empty; events 1 and 2 let the attacker walk on and end the reports.
TEST_F(HandlersTest, AttackEffectEvents) {
    ASSERT_TRUE(ChangePieceSet(5, 1, true));
    ASSERT_TRUE(ChangePieceSet(0, -1, true));
    const int bishop = At(2, 7), victim = At(3, 1);
    ASSERT_EQ(Fig(bishop).GetKind(), 2);
    auto launch = [&](std::int32_t target) {
        TParticleSettings s;
        s.EmitRate = 1;
        s.EmitDuration = 5;
        s.ParticleLife = 1;
        s.TargetId = target;
        const std::int32_t i = engine->AddParticleStd(s, 0, "", 0);
        EXPECT_GE(i, 0);
        engine->ParticleSystems[std::size_t(i)]->Tag = std::int16_t(bishop);
        return i;
    };
    auto lastBurst = [&]() -> TParticlesystem* {
        return engine->ParticleSystems.empty() ? nullptr : engine->ParticleSystems.back();
    };

    // Event 3 at the victim's model: the burst follows it.
    std::int32_t effect = launch(Fig(victim).ModelObjectId);
    const std::size_t before = engine->ParticleSystems.size();
    EXPECT_FALSE(AttackEffectEvent(3, effect, nullptr));
    ASSERT_EQ(engine->ParticleSystems.size(), before + 1);
    EXPECT_EQ(lastBurst()->Settings.SourceId, Fig(victim).ModelObjectId);

    // The victim's model on a square no figure stands on: the burst follows
    // nothing.
    Fig(victim).BoardCell = TBoardPos{-1, -1};
    EXPECT_FALSE(AttackEffectEvent(3, effect, nullptr));
    ASSERT_EQ(engine->ParticleSystems.size(), before + 2);
    EXPECT_EQ(lastBurst()->Settings.SourceId, 0);
    Fig(victim).BoardCell = TBoardPos{3, 1};

    // Event 1 with the move's record: the attacker walks on, the effect ends.
    Fig(bishop).PauseMove(true);
    Fig(bishop).SetOnBoard(false);
    TMove move;
    move.Target = SquareCentre(3, 1);
    EXPECT_TRUE(AttackEffectEvent(1, effect, &move));
    EXPECT_FALSE(Fig(bishop).MoveRecord.Paused);
    EXPECT_TRUE(Fig(bishop).GetOnBoard());
    TParticlesystem& e = *engine->ParticleSystems[std::size_t(effect)];
    EXPECT_EQ(e.MoveNotifyMask, 0);
    EXPECT_EQ(e.Settings.TargetId, -1);
    EXPECT_EQ(e.StopMode, smStop);
    // Other events and effects that do not exist are ignored.
    EXPECT_TRUE(AttackEffectEvent(7, effect, nullptr));
    EXPECT_TRUE(AttackEffectEvent(3, 999, nullptr));
}

// The engine's freeing notice comes first: the figures go while their
// models still exist; afterwards a new game runs.
TEST_F(HandlersTest, FreeGameFiguresBeforeTheEngineFrees) {
    ASSERT_TRUE(ChangePieceSet(5, 1, true));
    GamePlayer().TargetCells = {{1, 2}};
    static int modelsAtFree;
    modelsAtFree = -1;
    engine->OnFreeAll = [] {
        modelsAtFree = 0;
        for (auto* m : GameEngine->MD2Objects)
            if (m) ++modelsAtFree;
        FreeGameFigures();
    };
    engine->FreeAllObjects();
    EXPECT_EQ(modelsAtFree, 16);
    EXPECT_TRUE(Figures.empty());
    EXPECT_TRUE(GamePlayer().TargetCells.empty());
    GameOptions.UseOpenLib = false;
    NewGame();
    EXPECT_EQ(GamePlayer().GameBoard, StartBoard);
}

// A lost device comes back with the scene's light as SetupLights makes it:
// the engine's reset notice restores it.
TEST_F(HandlersTest, RestoreSceneLightsAfterDeviceLoss) {
    ASSERT_GE(engine->AddLight("main"), 0);
    engine->AddLightSource(D3DVECTOR{0, 6, 2}, D3DCOLORVALUE{1, 1, 1, 1},
                           D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 1}, D3DCOLORVALUE{1, 1, 1, 1}, 40.0f,
                           10.0f, 40.0f, 1);
    window->Brightness = 100;
    SetupLights();
    TD3DLight& light = *engine->Lights[0];
    const D3DLIGHT9 expected = light.Light;
    DWORD ambient = 0;
    ASSERT_EQ(engine->Device->GetRenderState(D3DRS_AMBIENT, &ambient), D3D_OK);
    ASSERT_GT(expected.Range, 0.0f);

    engine->OnDeviceReset = RestoreSceneLights;
    light.Light.Range = 1.0f;
    light.Enable(false);
    D3D9TestLoseDevice(engine->Device);
    D3D9TestMakeResettable(engine->Device);
    ASSERT_EQ(engine->ResetDevice(), S_OK);
    EXPECT_TRUE(light.Enabled);
    EXPECT_FLOAT_EQ(light.Light.Range, expected.Range);
    EXPECT_FLOAT_EQ(light.Light.Attenuation1, expected.Attenuation1);
    DWORD after = 0;
    ASSERT_EQ(engine->Device->GetRenderState(D3DRS_AMBIENT, &after), D3D_OK);
    EXPECT_EQ(after, ambient);
}
