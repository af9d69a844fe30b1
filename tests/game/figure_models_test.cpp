// The figures' models for each piece set and the creature settings, on the
// null-device engine.
#include <cmath>
#include <fstream>
#include <set>

#include "chess/player.h"
#include "engine3d/core/effectfile.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "figure_fixture.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/figure_models.h"
#include "game/options.h"
#include "game/piecesets.h"

using namespace game;

namespace {

class FigureModelTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        WriteStaticModels();
        WriteCreatureModels();
    }
    // Every figure of the start position with the sets of both colours.
    void UseSets(std::uint8_t white, std::uint8_t black) {
        if (Figures.empty()) AddAllFigures();
        ChangePieceSet(white, 1, true);
        ChangePieceSet(black, -1, true);
    }
    TQuakeModel* SharedMD2(const TFigur& f) const {
        TD3DMD2* md2 = f.MD2Object();
        return md2 ? md2->Model() : nullptr;
    }
};

// Creatures whose shared mesh is not cleaned, as the figure models list them.
const std::set<std::pair<int, int>> Uncleaned = {{5, 0},  {5, 5},  {6, 0},  {6, 5},  {7, 2},
                                                 {7, 3},  {7, 4},  {9, 2},  {9, 4},  {9, 5},
                                                 {10, 0}, {10, 1}, {10, 2}, {10, 4}, {10, 5}};

}  // namespace

// Static sets: a mesh object of the set's file at the table's scale, yaw pi
// for White and 0 for Black, group 0 and 1. Animated sets: an MD2 object at
// yaw -pi/2 and pi/2 with "PerPixelPointLighting", the listed models' mesh
// cleaning cleared.
TEST_F(FigureModelTest, EverySetMakesItsModelTurnedByColour) {
    ASSERT_EQ(Uncleaned.size(), 15u);
    for (int set = 0; set <= 10; ++set) {
        SCOPED_TRACE("set " + std::to_string(set));
        UseSets(std::uint8_t(set), std::uint8_t(set));
        for (const auto& owned : Figures) {
            const TFigur& f = *owned;
            const bool white = f.GetColor() == 1;
            SCOPED_TRACE("kind " + std::to_string(f.GetKind()) + (white ? " white" : " black"));
            EXPECT_EQ(f.GetPieceSet(), set);
            TRenderobject* model = Model(f);
            ASSERT_NE(model, nullptr);
            TObjectInfo info;
            model->GetObjectInfo(info);
            EXPECT_EQ(info.Category, white ? 0 : 1);
            EXPECT_EQ(f.ModelObjectId, info.Id);
            if (set < 5) {
                EXPECT_EQ(f.GetModelKind(), MeshModel);
                EXPECT_EQ(f.Rotation.y, white ? 3.1415927f : 0.0f);
                auto* mesh = static_cast<TD3DObject*>(model);
                TD3DVector initial;
                engine->XFiles[std::size_t(mesh->ModelIndex)]->GetScale(true, initial);
                const float s = set == 4 ? (f.GetKind() == 3 ? 0.26f : 0.25f)
                                         : StaticModelScale(std::uint8_t(set), f.GetKind());
                EXPECT_FLOAT_EQ(initial.x, s);
                EXPECT_EQ(mesh->ModelName, PieceModelFile(std::uint8_t(set), f.GetKind()));
            } else {
                EXPECT_EQ(f.GetModelKind(), MD2Model);
                EXPECT_EQ(f.Rotation.y, white ? -1.5707964f : 1.5707964f);
                ASSERT_EQ(model->Effects.size(), 1u);
                const TEffectFile* e = engine->Effects[std::size_t(model->Effects[0])];
                EXPECT_EQ(e->GetKind(), 2);
                EXPECT_EQ(e->GetFileName(), "PerPixelPointLighting");
                ASSERT_NE(SharedMD2(f), nullptr);
                EXPECT_EQ(SharedMD2(f)->CleanShadowMesh, !Uncleaned.count({set, f.GetKind()}));
            }
            EXPECT_EQ(f.RestRotation, f.Rotation);
            EXPECT_NEAR(model->RotationMatrix._11, std::cos(f.Rotation.y), 1e-6f);
        }
    }
}

// Set 11 and kinds beyond the king make no model; the figure keeps its
// colour and kind. A figure index beyond the list does nothing.
TEST_F(FigureModelTest, NoSetOrNoKindMakesNoModel) {
    TFigur& f = Add(0, -1, {0, 1});
    EXPECT_TRUE(CreateFigureModel(0, 11, 0, -1));
    EXPECT_EQ(f.GetModelKind(), NoModel);
    EXPECT_EQ(f.GetColor(), -1);
    EXPECT_TRUE(CreateFigureModel(0, 2, 6, -1));
    EXPECT_EQ(f.GetModelKind(), NoModel);
    EXPECT_EQ(f.GetKind(), 6);
    EXPECT_FALSE(CreateFigureModel(1, 2, 0, 1));
    EXPECT_FALSE(CreateFigureModel(-1, 2, 0, 1));
    EXPECT_TRUE(engine->D3DObjects.empty());
}

// Set 10's mummy: its overrides, step window and rate, the rate divided by
// the root of the scene's figure factor at the time the settings are applied.
TEST_F(FigureModelTest, MummySettingsFollowTheSceneFactor) {
    TFigur& f = Add(2, -1, {2, 0});
    for (const float w : {1.0f, 5.5f}) {
        SCOPED_TRACE(w);
        FigureScaleFactor = w;
        ASSERT_TRUE(CreateFigureModel(f.Index, 10, 2, -1));
        EXPECT_FLOAT_EQ(f.AnimRate, 18.0f / std::sqrt(w));
        const TFigurAnim& death = f.AnimTable[4];
        EXPECT_EQ(death.StartFrame, 89);
        EXPECT_EQ(death.EndFrame, 139);
        EXPECT_EQ(death.Mode, 1);  // the entry's default
        EXPECT_FLOAT_EQ(death.Speed, 10.0f);
        EXPECT_EQ(f.AnimTable[2].StartFrame, 26);
        EXPECT_EQ(f.AnimTable[2].EndFrame, 42);
        EXPECT_EQ(f.AnimTable[2].Mode, 8);
        EXPECT_EQ(f.AnimTable[9].EndFrame, 139);
        EXPECT_EQ(f.StepFrame1, 41);
        EXPECT_EQ(f.StepFrame2, 43);
        EXPECT_EQ(f.MoveSoundMode, 2);
        EXPECT_FLOAT_EQ(Model(f)->Scale.x, 0.014f * w);
        std::uint8_t kind = NoModel;
        engine->RemoveObject(2, f.GetModel(kind));
        f.ClearModelRefs();
    }
    // Modes set by the table: set 8's looped attack, set 7's kings.
    TFigur& r5d5 = Add(0, 1, {0, 6});
    ASSERT_TRUE(CreateFigureModel(r5d5.Index, 8, 0, 1));
    EXPECT_EQ(r5d5.AnimTable[5].Mode, 8);
    EXPECT_EQ(r5d5.MoveSoundMode, 0);
    EXPECT_TRUE(r5d5.AttackSoundLoop);
    TFigur& sman = Add(5, 1, {4, 7});
    ASSERT_TRUE(CreateFigureModel(sman.Index, 7, 5, 1));
    EXPECT_EQ(sman.AnimTable[7].Mode, 2);
    EXPECT_EQ(sman.AnimTable[7].StartFrame, 24);  // frames unchanged
    EXPECT_EQ(sman.AnimTable[7].EndFrame, 33);
}

// A static set: no sounds, no effect, the slider's move speed. An animated
// one: a quarter of it.
TEST_F(FigureModelTest, MoveSpeedFactorStaticAndAnimated) {
    window->MoveSpeed = 40;
    WriteCreatureSounds();
    TFigur& f = Add(1, 1, {0, 7});
    ASSERT_TRUE(CreateFigureModel(f.Index, 2, 1, 1));
    EXPECT_FLOAT_EQ(f.MoveSpeedFactor, 40.0f);
    EXPECT_EQ(f.MoveSound, -1);
    EXPECT_EQ(f.AttackSound, -1);
    EXPECT_EQ(f.DeathSound, -1);
    EXPECT_FLOAT_EQ(f.AnimRate, 4.0f);
    EXPECT_TRUE(Model(f)->Links.empty());
    std::uint8_t kind = NoModel;
    engine->RemoveObject(1, f.GetModel(kind));
    f.ClearModelRefs();
    ASSERT_TRUE(CreateFigureModel(f.Index, 5, 1, 1));
    EXPECT_FLOAT_EQ(f.MoveSpeedFactor, 10.0f);
    EXPECT_GE(f.MoveSound, 0);
}

// Exactly the five creatures of the effects table carry a particle system
// linked to their model; the standard ones with the table's values.
TEST_F(FigureModelTest, FiveCreaturesCarryALinkedEffect) {
    const std::set<std::pair<int, int>> carriers = {{5, 1}, {5, 4}, {5, 5}, {9, 1}, {9, 5}};
    GameOptions.Scale = 1.44f;
    for (int set = 0; set <= 10; ++set)
        for (int kind = 0; kind <= 5; ++kind) {
            SCOPED_TRACE(std::to_string(set) + " " + std::to_string(kind));
            Figures.clear();
            TFigur& f = Add(std::uint8_t(kind), 1, {3, 4});
            const std::size_t before = engine->CountObjects(12);
            ASSERT_TRUE(CreateFigureModel(0, std::uint8_t(set), std::uint8_t(kind), 1));
            const bool carries = carriers.count({set, kind}) > 0;
            ASSERT_EQ(Model(f)->Links.size(), carries ? 1u : 0u);
            EXPECT_EQ(std::size_t(engine->CountObjects(12)), before + (carries ? 1 : 0));
            if (!carries) continue;
            const TObjectInfo& link = Model(f)->Links[0];
            EXPECT_EQ(link.Kind, 12);
            TParticlesystem* system = engine->ParticleSystems[std::size_t(link.Index)];
            if (set == 5 && kind == 4) {  // the hydra's blue smoke, sizes in S
                EXPECT_EQ(system->Flags, 3);
                EXPECT_FLOAT_EQ(system->Settings.StartSize[0], 0.5f * 1.44f);
                EXPECT_FLOAT_EQ(system->Settings.EndSize[1], 2.0f * 1.44f);
                EXPECT_FLOAT_EQ(system->Settings.ParticleLife, 2.0f * 1.2f);
                EXPECT_EQ(system->Settings.MaxParticles, 25);
                EXPECT_FLOAT_EQ(system->Settings.Acceleration.y, -0.8f);
            }
            if (set == 5 && kind == 1) {  // the ogre's embers rise with S
                EXPECT_FLOAT_EQ(system->Settings.Acceleration.y, 0.05f * 1.44f);
            }
            // Applying the settings again replaces the effect.
            ApplyPieceSettings(0, std::uint8_t(set), std::uint8_t(kind));
            EXPECT_EQ(Model(f)->Links.size(), 1u);
            EXPECT_EQ(std::size_t(engine->CountObjects(12)), before + 1);
        }
}

// The engine shares sounds by name: a white and a black figure of one set
// play the same sound objects.
TEST_F(FigureModelTest, WhiteAndBlackShareSoundIndices) {
    WriteCreatureSounds();
    UseSets(9, 9);
    for (std::size_t i = 0; i < 16; ++i) {
        const TFigur& black = *Figures[i];
        const TFigur& white = *Figures[i + 16];
        ASSERT_EQ(black.GetKind(), white.GetKind());
        EXPECT_GE(white.MoveSound, 0);
        EXPECT_EQ(black.MoveSound, white.MoveSound);
        EXPECT_EQ(black.AttackSound, white.AttackSound);
        EXPECT_EQ(black.DeathSound, white.DeathSound);
    }
    // The king of set 9 has no death sound.
    EXPECT_EQ(Figures[9]->GetKind(), 5);
    EXPECT_EQ(Figures[9]->DeathSound, -1);
}

// A model file that does not load is named to the user once and in the log
// each time; the pieces of the other kinds still get theirs.
TEST_F(FigureModelTest, AModelThatDoesNotLoadIsNamedOnceAndLogged) {
    const std::string broken = PieceModelFile(3, 2);
    std::ofstream(folder / "Data" / broken, std::ios::binary | std::ios::trunc) << "xof 0303txt 0032\n{{{";
    window->Messages.clear();
    UseSets(3, 3);
    int named = 0;
    for (const std::string& m : window->Messages)
        if (m.find(broken) != std::string::npos) ++named;
    EXPECT_EQ(named, 1);
    EXPECT_GE(LogLines(broken), 2);  // that kind of both colours
    for (const auto& owned : Figures)
        if (owned->GetKind() != 2) { EXPECT_NE(Model(*owned), nullptr) << int(owned->GetKind()); }
}
