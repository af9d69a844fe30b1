// The landscapes and the space scene on the null-device engine with a
// physics world: a landscape that does not load leaves the plain board on
// which a move is played, the scenery's static boxes take the objects' own
// scales, the station's floor is the table slab and decides the main light,
// and two scenes loop their sounds.
#include <gtest/gtest.h>

#include <ode/ode.h>

#include <filesystem>
#include <string>

#include "figure_fixture.h"
#include "game_fixture.h"

#include "chess/player.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/sound.h"
#include "engine3d/objects/terrain.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/figure_lookup.h"
#include "game/input3d.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/media/nullmedia.h"
#include "tests/engine3d/support/testfolder.h"
#include "tests/platform/media/mediatestdata.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

class LandscapeTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        // The fade-out's time limit passes after a few frames.
        clock.Step = 1000;
        SetGameClock(&clock);
        engine->RemoveObject(9, BoardTerrain);
        BoardTerrain = -1;
    }
    void TearDown() override {
        SetGameClock(nullptr);
        TableBounds = TBoundingBox{};
        FigureTest::TearDown();
    }
    // Generated files into the test's own program folder.
    void CopyGenerated(const std::string& sub, std::initializer_list<const char*> names) {
        for (const char* n : names)
            fs::copy_file(fs::path(REDUDE_PROGRAM_DIR) / sub / n, folder / sub / n,
                          fs::copy_options::overwrite_existing);
    }
    TD3DObject* Object(const std::string& model, int nth = 0) {
        for (TD3DObject* o : engine->D3DObjects)
            if (o && o->ModelName == model && nth-- == 0) return o;
        return nullptr;
    }

    TStepClock clock;
};

}  // namespace

// Without amap2.bmp the scene gets the plain 8 x 8 surface at its board
// position, the landscape's cell offset goes back to (0, 0), and a move by
// the 3D input lands on the square it names.
TEST_F(LandscapeTest, WithoutItsLandscapeEnvironment4PlaysOnThePlainBoard) {
    fs::create_directories(folder / "Textures");
    CopyGenerated("Textures", {"h2.jpg"});
    WriteStaticModels();
    AddAllFigures();
    GameOptions.UseOpenLib = false;
    Players[0] = TPlayerInfo{"White"};
    Players[1] = TPlayerInfo{"Black"};
    BuildEnvironment(4, false);  // chosen: the scene's piece set 0 for both
    EXPECT_EQ(LogLines("MakeEnvironmentContents: no landscape amap2.bmp"), 1);
    const TD3DTerrain* surface = BoardSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Cells.size(), 8u);
    EXPECT_EQ(BoardLayout.CellOffset.X, 0);
    EXPECT_EQ(BoardLayout.CellOffset.Y, 0);
    // Square (0, 0) is the surface's first cell, 2.7 units wide round (-0.5, 2.3).
    EXPECT_NEAR(BoardLayout.SquareRect.MinX, -0.5f - 4 * 2.7f, 1e-3f);
    EXPECT_NEAR(BoardLayout.SquareRect.MaxY, 2.3f + 4 * 2.7f, 1e-3f);
    ResetGameState();
    window->RebuildFiguresFromBoard(true, true);
    const int pawn = FindFigureAt({4, 6}).Index;
    ASSERT_GE(pawn, 0);
    MouseState = TMouseState{};
    MouseState.LeftDown = true;
    for (const TBoardPos to : {TBoardPos{4, 6}, TBoardPos{4, 4}}) {
        TCollisionInfo hit;
        hit.Info.Kind = 9;
        hit.Info.Index = BoardTerrain;
        hit.CellU = float(to.X), hit.CellV = float(to.Y);
        hit.Distance = 10;
        OnPickResult({hit});
    }
    MouseState = TMouseState{};
    EXPECT_EQ(GamePlayer().GameBoard[std::size_t(TComputerPlayer::SquareNameToCell("E4"))], Pawn);
    EXPECT_EQ(SideIndex, 1);
    Step(400);
    const TFigur& f = *Figures[std::size_t(pawn)];
    EXPECT_EQ(f.GetBoardPos(), (TBoardPos{4, 4}));
    const TRect2D e4 = surface->GetCellRect(TPos{4, 4});
    EXPECT_GT(f.Position.x, e4.MinX);
    EXPECT_LT(f.Position.x, e4.MaxX);
    EXPECT_GT(f.Position.z, e4.MinY);
    EXPECT_LT(f.Position.z, e4.MaxY);
}

// The rocks, crystals, trunk, camp fire and tree of environment 4 are fixed
// boxes, each the model's box times the object's own scale; the other
// scenery has none.
TEST_F(LandscapeTest, Environment4sStaticBoxesTakeTheObjectsOwnScale) {
    ProgramFolder = REDUDE_PROGRAM_DIR;
    GameOptions.PhysicsOn = true;
    BuildEnvironment(4, true);
    ASSERT_GE(BoardTerrain, 0);
    EXPECT_EQ(BoardLayout.CellOffset.X, 12);
    EXPECT_EQ(BoardLayout.CellOffset.Y, 10);
    struct Case {
        const char* model;
        int nth;
        TD3DVector scale;  // of the object
    };
    const Case cases[] = {
        {"stone2.x", 0, {0.1f, 0.24f, 0.1f}},  {"ftree.x", 0, {1, 1, 1}},
        {"crystal.x", 2, {0.15f, 0.2f, 0.15f}}, {"berg2.x", 1, {0.2f, 1, 4}},
        {"felsen.x", 0, {2, 0.5f, 0.6f}},       {"campfire.x", 0, {0.6f, 0.6f, 0.6f}},
        {"baum.x", 0, {0.6f, 0.6f, 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        TD3DObject* o = Object(c.model, c.nth);
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->Physics.Geom, nullptr);
        EXPECT_EQ(o->Body, nullptr);
        EXPECT_TRUE(o->PhysicsDriven);
        dVector3 lengths;
        dGeomBoxGetLengths(o->Physics.Geom, lengths);
        const TBoundingBox& b = o->LocalBox;
        EXPECT_NEAR(lengths[0], (b.MaxX - b.MinX) * c.scale.x, 1e-3);
        EXPECT_NEAR(lengths[1], (b.MaxY - b.MinY) * c.scale.y, 1e-3);
        EXPECT_NEAR(lengths[2], (b.MaxZ - b.MinZ) * c.scale.z, 1e-3);
    }
    int boxes = 0;
    for (TD3DObject* o : engine->D3DObjects) boxes += o && o->Physics.Geom && !o->Body;
    EXPECT_EQ(boxes, 12);
    for (const char* m : {"stones3.x", "crate.x", "monstertree.x", "tree09.x", "tree03.x"})
        EXPECT_EQ(Object(m)->Physics.Geom, nullptr) << m;
}

// The station's floor is the table slab; when it takes its technique the
// main light is (0, 0.5, 0.8), else (0, 0.5, 1), and it gets its normal map
// only then. The ships and the base turn, without highlights.
TEST_F(LandscapeTest, TheStationsFloorIsTheTableAndDecidesTheMainLight) {
    fs::create_directories(folder / "Textures");
    CopyGenerated("Data", {"env3c.x", "ssail.md2", "stbase.md2"});
    CopyGenerated("Textures", {"floor2b.jpg", "ssail.jpg", "stbase.jpg"});
    const fs::path shader = folder / "Shader" / "lights.fx", kept = folder / "lights.fx";
    struct Case {
        bool technique;
        float blue;
    };
    // Refused first: the engine keeps the effects it once loaded.
    for (const Case c : {Case{false, 1.0f}, Case{true, 0.8f}}) {
        SCOPED_TRACE(c.technique);
        if (c.technique)
            fs::rename(kept, shader);
        else
            fs::rename(shader, kept);
        BuildEnvironment(7, true);
        const TD3DObject* floor = Object("env3c.x");
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(!floor->Effects.empty(), c.technique);
        EXPECT_EQ(floor->NormalMapIndex >= 0, c.technique);
        const TBoundingBox& t = TableBounds;
        EXPECT_EQ(t.MinY, floor->WorldBox.MinY);
        EXPECT_EQ(t.MaxY, floor->WorldBox.MaxY);
        EXPECT_EQ(t.MinX, floor->WorldBox.MinX);
        EXPECT_EQ(t.MaxZ, floor->WorldBox.MaxZ);
        EXPECT_LT(t.MaxY - t.MinY, 1.0f);
        const TLightSource& main = engine->LightSources[0];
        for (const D3DCOLORVALUE& col : {main.Diffuse, main.Ambient}) {
            EXPECT_EQ(col.r, 0);
            EXPECT_EQ(col.g, 0.5f);
            EXPECT_EQ(col.b, c.blue);
        }
        EXPECT_EQ(main.Specular.r, 1);
        const float turns[] = {1, 1, 0.2f};
        int ships = 0;
        for (const TD3DMD2* s : engine->MD2Objects) {
            if (!s) continue;
            ASSERT_LT(ships, 3);
            EXPECT_TRUE(s->Move.Rotating);
            EXPECT_EQ(s->Move.AngularVelocity.y, turns[ships]);
            EXPECT_FALSE(s->Specular);
            ++ships;
        }
        EXPECT_EQ(ships, 3);
    }
}

// The volcano plain and the station loop their sounds while sounds are on,
// and only load them while sounds are off.
TEST_F(LandscapeTest, TheVolcanoAndTheStationLoopTheirSounds) {
    struct Case {
        std::uint8_t env;
        const char* sound;
    };
    for (const Case c : {Case{6, "vulkan.wav"}, Case{7, "space.wav"}}) {
        mediatest::WriteFile(folder / "Sound" / c.sound, mediatest::ToneWave(0.05));
        for (const bool on : {true, false}) {
            SCOPED_TRACE(std::string(c.sound) + (on ? " on" : " off"));
            GameOptions.SoundOn = on;
            media::ClearNullMediaCalls();
            BuildEnvironment(c.env, true);
            ASSERT_GE(AmbientSoundId, 0);
            EXPECT_EQ(engine->Sounds[std::size_t(AmbientSoundId)]->GetName(), c.sound);
            int loops = 0;
            for (const std::string& call : media::NullMediaCalls())
                loops += call.find("buffer.play") != std::string::npos &&
                         call.find("loop") != std::string::npos;
            EXPECT_EQ(loops, on ? 1 : 0);
        }
    }
}
