// The figure factory, the piece-set change, the figure lookups, the game's
// sounds and the hover display, on the null-device engine.
#include <algorithm>
#include "chess/opening_library.h"
#include "chess/player.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/particles.h"
#include "figure_fixture.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/figure_models.h"
#include "game/frame.h"
#include "game/hooks.h"
#include "game/input3d.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"
#include "game_fixture.h"
#include "platform/media/nullmedia.h"
#include "tests/platform/media/mediatestdata.h"

using namespace game;

namespace {

float Distance(const D3DVECTOR& a, const D3DVECTOR& b) {
    const TD3DVector d = TD3DVector(a) - TD3DVector(b);
    return D3DXVec3Length(&d);
}

class FigureLookupTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        WriteStaticModels();
        WriteCreatureModels();
        AddAllFigures();
    }
    // The figure standing on a square.
    TFigur& At(int x, int y) { return *Figures.at(std::size_t(FindFigureAt({x, y}).Index)); }
    // Hover along a vertical ray over square (x, y).
    void HoverOver(int x, int y) {
        const TD3DVector c = SquareCentre(x, y);
        UpdateHover(c + TD3DVector(0, 10, 0), c - TD3DVector(0, 10, 0));
    }
    void Hold(TFigur& f) {
        HeldFigure = f.Index;
        PieceCursorMode = 1;
    }
};

}  // namespace

// AddFigure numbers the figures in order and hooks them to the game's
// handlers; FindFigureAt gives the last figure on a square, (6, -1, 0) on an
// empty one.
TEST_F(FigureLookupTest, FactoryAndLookups) {
    ASSERT_EQ(Figures.size(), 32u);
    for (std::size_t i = 0; i < Figures.size(); ++i) {
        EXPECT_EQ(Figures[i]->Index, int(i));
        EXPECT_NE(Figures[i]->OnArrive, nullptr);
        EXPECT_NE(Figures[i]->OnNear, nullptr);
    }
    const TFigureInfo king = FindFigureAt({4, 7});
    EXPECT_EQ(king.Kind, 5);
    EXPECT_EQ(king.Colour, 1);
    const TFigureInfo none = FindFigureAt({4, 4});
    EXPECT_EQ(none.Kind, 6);
    EXPECT_EQ(none.Index, -1);
    EXPECT_EQ(none.Colour, 0);
    // A capture not yet cleared: two figures on e4, the higher index wins.
    At(4, 6).SetBoardPos({4, 4});
    At(3, 1).SetBoardPos({4, 4});
    const TFigureInfo both = FindFigureAt({4, 4});
    EXPECT_EQ(both.Colour, 1);
    EXPECT_GT(both.Index, 16);
    EXPECT_EQ(GameHooks().FindFigureAt(4, 4), both.Index);
}

// The current set without force changes nothing; another set replaces the
// colour's models and takes the old model's effects away; an animated set
// with the animation button up and no physics for animated sets turns the
// physics off.
TEST_F(FigureLookupTest, ChangePieceSet) {
    ASSERT_TRUE(ChangePieceSet(5, 1, true));
    ASSERT_TRUE(ChangePieceSet(2, -1, true));
    TFigur& ogre = At(0, 7);
    ASSERT_EQ(Model(ogre)->Links.size(), 1u);
    const std::int32_t embers = Model(ogre)->Links[0].Index;
    std::vector<std::int32_t> models;
    for (auto& f : Figures) {
        std::uint8_t kind = 0;
        models.push_back(f->GetModel(kind));
    }
    EXPECT_FALSE(ChangePieceSet(5, 1, false));
    for (std::size_t i = 0; i < Figures.size(); ++i) {
        std::uint8_t kind = 0;
        EXPECT_EQ(Figures[i]->GetModel(kind), models[i]);
    }
    EXPECT_EQ(GameOptions.SetFigW, 5);

    GameOptions.PhysicsOn = true;
    GameOptions.UseODEAnim = true;
    ASSERT_TRUE(ChangePieceSet(6, -1, false));
    EXPECT_TRUE(GameOptions.PhysicsOn);
    GameOptions.UseODEAnim = false;
    window->SetButtonDown(TButton::AnimMD2, true);
    ASSERT_TRUE(ChangePieceSet(7, -1, false));
    EXPECT_TRUE(GameOptions.PhysicsOn);
    window->SetButtonDown(TButton::AnimMD2, false);
    ASSERT_TRUE(ChangePieceSet(8, -1, false));
    EXPECT_FALSE(GameOptions.PhysicsOn);
    EXPECT_EQ(GameOptions.SetFigS, 8);

    ASSERT_TRUE(ChangePieceSet(3, 1, false));
    EXPECT_EQ(engine->ParticleSystems[std::size_t(embers)], nullptr);
    EXPECT_EQ(ogre.GetModelKind(), MeshModel);
    EXPECT_EQ(engine->CountObjects(2), 16);
    EXPECT_EQ(engine->CountObjects(1), 16);
}

// Random x 100, rounded: 33 plays move 1, 34 and 66 move 2, 67 move 3.
TEST_F(FigureLookupTest, RandomMoveSoundThresholds) {
    Move1Sound = 11;
    Move2Sound = 12;
    Move3Sound = 13;
    const std::pair<int, std::int32_t> cases[] = {{0, 11},  {33, 11}, {34, 12},
                                                  {66, 12}, {67, 13}, {100, 13}};
    for (const auto& [r, sound] : cases) EXPECT_EQ(RandomMoveSound(r), sound) << r;
    Move1Sound = Move2Sound = Move3Sound = 0;
}

// The game's sounds play through the engine; the move sounds only while
// White's set is static, the promotion hook through PromotionSound.
TEST_F(FigureLookupTest, GameSoundsPlayThroughTheEngine) {
    for (const char* name : {"move1.wav", "move2.wav", "move3.wav", "umwandl.wav"})
        mediatest::WriteFile(folder / "Sound" / name, mediatest::ToneWave(0.05));
    Move1Sound = engine->AddSound("move1.wav", 0);
    Move2Sound = engine->AddSound("move2.wav", 0);
    Move3Sound = engine->AddSound("move3.wav", 0);
    PromotionSound = engine->AddSound("umwandl.wav", 0);
    ASSERT_GE(PromotionSound, 0);
    auto plays = [] {
        int n = 0;
        for (const std::string& call : media::NullMediaCalls())
            if (call.find("buffer.play") != std::string::npos) ++n;
        return n;
    };
    media::ClearNullMediaCalls();
    GameOptions.SetFigW = 2;
    PlayMoveSound();
    PlayRandomMoveSound();
    GameHooks().PlayPromotionSound();
    EXPECT_EQ(plays(), 3);
    GameOptions.SetFigW = 6;
    GameOptions.SetFigS = 2;
    media::ClearNullMediaCalls();
    PlayMoveSound();
    PlayRandomMoveSound();
    EXPECT_EQ(plays(), 0);
    GameOptions.SoundOn = false;
    GameHooks().PlayPromotionSound();
    EXPECT_EQ(plays(), 0);
    Move1Sound = Move2Sound = Move3Sound = PromotionSound = 0;
}

// The held figure follows the ray over the board; over a figure of its own
// colour it rests on top; an enemy under it is lifted (no physics) and put
// back on its square when the held figure moves on.
TEST_F(FigureLookupTest, HeldFigureFollowsTheRayAndLiftsEnemies) {
    ChangePieceSet(2, 1, true);
    ChangePieceSet(2, -1, true);
    TFigur& held = At(4, 6);
    Hold(held);

    HoverOver(4, 4);
    EXPECT_LT(Distance(held.GetPosition(), SquareCentre(4, 4)), 1e-4f);

    TFigur& own = At(3, 6);
    HoverOver(3, 6);
    EXPECT_NEAR(held.GetPosition().y, own.GetWorldBox().MaxY + 0.1f, 1e-4f);
    EXPECT_NEAR(held.GetPosition().x, SquareCentre(3, 6).x, 1e-4f);

    TFigur& enemy = At(5, 1);
    const TD3DVector home = enemy.GetPosition();
    HoverOver(5, 1);
    EXPECT_TRUE(enemy.Lifted);
    EXPECT_LT(Distance(held.GetPosition(), SquareCentre(5, 1)), 1e-4f);
    EXPECT_NEAR(enemy.GetPosition().y, home.y + 1.1f * held.GetSize().y, 1e-4f);
    EXPECT_NEAR(Model(enemy)->Position.y, enemy.GetPosition().y, 1e-4f);

    HoverOver(4, 4);
    EXPECT_FALSE(enemy.Lifted);
    EXPECT_LT(Distance(enemy.GetPosition(), home), 1e-4f);
    EXPECT_EQ(enemy.GetBoardPos(), (TBoardPos{5, 1}));

    // Nothing without a held figure or before the game objects exist.
    PieceCursorMode = 0;
    HoverOver(2, 2);
    EXPECT_LT(Distance(held.GetPosition(), SquareCentre(4, 4)), 1e-4f);
}

// White's piece set decides for both colours, as the game has it: with a
// static White set an animated Black figure follows the mouse; with an
// animated White set a static Black figure does not.
TEST_F(FigureLookupTest, WhitesSetDecidesForBothColours) {
    GameOptions.Animated = true;
    ChangePieceSet(2, 1, true);
    ChangePieceSet(5, -1, true);
    TFigur& creature = At(3, 1);
    ASSERT_EQ(creature.GetModelKind(), MD2Model);
    Hold(creature);
    HoverOver(3, 3);
    EXPECT_LT(Distance(creature.GetPosition(), SquareCentre(3, 3)), 1e-4f);

    ChangePieceSet(5, 1, true);
    ChangePieceSet(2, -1, true);
    TFigur& pawn = At(3, 1);
    ASSERT_EQ(pawn.GetModelKind(), MeshModel);
    Hold(pawn);
    const TD3DVector before = pawn.GetPosition();
    HoverOver(3, 3);
    EXPECT_EQ(pawn.GetPosition(), before);
    // In the set-up mode every figure follows.
    window->SetButtonDown(TButton::SetPos, true);
    HoverOver(3, 3);
    EXPECT_LT(Distance(pawn.GetPosition(), SquareCentre(3, 3)), 1e-4f);
}

namespace {

class FigurelessGameTest : public FigureTest {};

}  // namespace

// No model file at all: every figure stays a logical piece without a model
// (one log line each), and a game in the 3D view still reaches mate.
TEST_F(FigurelessGameTest, MissingModelsLeaveLogicalPiecesAndTheGameGoesOn) {
    WriteOpeningLibrary(folder, {{}});
    OpeningLibrary() = TOpeningLibrary(folder.string());
    GameOptions.UseOpenLib = false;
    Players[0] = TPlayerInfo{"White"};
    Players[1] = TPlayerInfo{"Black"};
    ASSERT_TRUE(CreateGameObjects());
    ASSERT_EQ(Figures.size(), 32u);
    ASSERT_TRUE(ChangePieceSet(2, 1, true));
    ASSERT_TRUE(ChangePieceSet(5, -1, true));
    EXPECT_EQ(LogLines("no model"), 32);
    EXPECT_EQ(LogLines("no model bauer2.x"), 8);
    EXPECT_EQ(LogLines("no model goblin.md2"), 8);
    // Each missing file is named to the user once.
    for (const char* file : {"bauer2.x", "goblin.md2"})
        EXPECT_EQ(std::count_if(window->Messages.begin(), window->Messages.end(),
                                [&](const std::string& m) { return m.find(file) != std::string::npos; }),
                  1)
            << file;
    for (const auto& f : Figures) {
        EXPECT_EQ(f->GetModelKind(), NoModel);
        EXPECT_EQ(f->ModelObjectId, -1);
        EXPECT_EQ(f->GetPieceSet(), f->GetColor() == 1 ? 2 : 5);
    }
    NewGame();
    for (const char* move : {"f2f3", "e7e5", "g2g4", "d8h4"}) {
        ASSERT_TRUE(window->Board2DMoveTry(move)) << move;
        UpdateGameFrame();
    }
    EXPECT_TRUE(GamePlayer().MatedFlag);
    Figures.clear();
    GamePlayer().Hooks = &NullGameHooks();
    OpeningLibrary().Hooks = &NullGameHooks();
    GameObjectsReady = false;
}
